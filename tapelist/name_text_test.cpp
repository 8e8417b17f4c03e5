#include "tapelist/name_text.h"

#include <gtest/gtest.h>

#include <string>

#include "tapelist/title_operand.h"

namespace {

using namespace tapelist;

// The name as beepread shows it: the text of each piece, '?' for each byte
// without a character.
std::string shown(name_reader& reader, std::string_view name) {
  std::string text;
  for (const name_piece& p : reader.read(name).pieces)
    text += p.text.empty() ? std::string(p.bytes.size(), '?') : p.text;
  return text;
}

TEST(name_reader, tells_how_a_name_was_written_and_reads_it_so) {
  struct row {
    std::string name;
    name_form form;
    std::string text;
  };
  const row rows[] = {
      {"HELLO 2", name_form::ascii, "HELLO 2"},
      {"A{B_", name_form::ascii, "A{B_"},
      {"", name_form::ascii, ""},
      // Typed in UTF-8, as listpack stores a title by default; cut at 16
      // bytes inside a character only when the name fills them.
      {"\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0", name_form::typed_utf8, "?????????"},
      {"ABCDEFGHIJKLMN\xE3\x82", name_form::typed_utf8, "ABCDEFGHIJKLMN??"},
      {"ABCDEFGHIJKLM\xE3\x82", name_form::machine, "ABCDEFGHIJKLM?「"},
      // Machine characters: a kana and its sound mark as one voiced kana,
      // shifted runs as hiragana and lower case, the rest without one.
      {"\x99\xBE\x90\xB1 2", name_form::machine, "ゲーム 2"},
      {"\xAC\xBF\x96\xBF", name_form::machine, "プカ゜"},
      {"\xBE\x10\x96\x91\x11\x10\x41\x11", name_form::machine, "゛かあa"},
      {"GAME\r", name_form::machine, "GAME?"},
      {"\x10\x11\x5F\x7B", name_form::machine, "??←秒"},
  };
  name_reader reader("UTF-8");
  for (const row& r : rows) {
    EXPECT_EQ(reader.read(r.name).form, r.form) << r.name;
    EXPECT_EQ(shown(reader, r.name), r.text) << r.name;
  }
}

TEST(name_reader, writes_the_characters_its_encoding_carries) {
  name_reader shift_jis("CP932");
  EXPECT_EQ(shown(shift_jis, "\x99\xBE\x90"), "\x83\x51\x81\x5B");
  name_reader latin("ISO-8859-1");
  EXPECT_EQ(shown(latin, "\x99\xBE\xF6"), "??\xD7");
}

// A name field: the name, spaces up to its end.
std::string field_of(std::string_view name) {
  std::string field(17, ' ');
  name.copy(field.data(), name.size());
  return field;
}

TEST(title, gives_the_title_that_listpack_turns_into_the_same_name_field) {
  struct row {
    std::string field;
    std::string title;
    title_mode mode;
    std::string problem;  // the first, if any
  };
  // clang-format off
  const row rows[] = {
      {field_of("HELLO"), "HELLO", title_mode::as_typed, ""},
      {field_of(""), "", title_mode::as_typed, ""},
      {field_of(" A B"), " A B", title_mode::as_typed, ""},
      {field_of("-"), "-", title_mode::as_typed, ""},
      {field_of("\x99\xBE\x90\xB1 2"), "ゲーム 2", title_mode::machine, ""},
      {field_of("\xE3\x82\xB2"), "\xE3\x82\xB2", title_mode::as_typed, ""},
      // No character for a byte, or lower case that --machine-title would
      // upper-case: the bytes as they are.
      {field_of("GAME\r"), "GAME\r", title_mode::as_typed, ""},
      {field_of("\x10\x41\x11"), "\x10\x41\x11", title_mode::as_typed, ""},
      {field_of("\x10\x96\x11\x90\x10\x91\x11"), "かーあ", title_mode::machine, ""},
      {field_of("\x10\x96\x11\x10\x91\x11"), "\x10\x96\x11\x10\x91\x11", title_mode::as_typed, ""},
      {field_of("\x10\x96\x11\xBE\x10\x8F\x9A\x93\x11"), "がっこう", title_mode::machine, ""},
      {field_of("hello"), "hello", title_mode::as_typed,
       "the name holds lower-case letters, which listpack upper-cases"},
      {field_of("-X"), "-X", title_mode::as_typed,
       "the title begins with '-', which listpack takes for an option"},
      {field_of(std::string("A\0B", 3)), std::string("A\0B", 3), title_mode::as_typed,
       "the name holds a NUL byte, which no command line carries"},
      {"HELLO           \r", "HELLO", title_mode::as_typed,
       "the name field ends in 0x0D, where listpack always stores a space"},
  };
  // clang-format on
  name_reader reader("UTF-8");
  for (const row& r : rows) {
    const title_choice choice = title_of(r.field, reader);
    EXPECT_EQ(choice.operand, r.title) << r.field;
    EXPECT_EQ(choice.mode, r.mode) << r.field;
    EXPECT_EQ(choice.problems.empty() ? "" : choice.problems.front(), r.problem) << r.field;
  }
}

}  // namespace
