/*
 * These tests turn byte strings into lines through the reader and check what comes back: where
 * lines end, how each encoding decodes, where a long line is cut and which error stops the
 * reading. Most go through one helper, which puts the bytes in a temporary file and reads until
 * the reader reports the end. The rest call the codec or the input file directly. Failures are
 * checked by the error's head text, with an added failure after the call that has to throw.
 */
#include "listpack/error.h"
#include "listpack/text_input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/run_program.h"

namespace listpack {
namespace {

// Every line that a reader in `codeset` gives for the input `bytes`.
std::vector<line_text> read_lines(const std::string& bytes, const std::string& codeset = "UTF-8") {
  std::FILE* file = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  // Output and input on one stream need a repositioning between them, and the reader has to start
  // at the first byte.
  std::rewind(file);
  text_codec codec(codeset);
  listing_reader reader(file, "in.bas", codec);
  std::vector<line_text> lines;
  line_text line;
  try {
    while (reader.read_line(line)) lines.push_back(line);
  } catch (...) {
    // A FILE pointer closes nothing by itself, so the error path closes it too before passing the
    // exception on to the tests that expect it.
    std::fclose(file);
    throw;
  }
  std::fclose(file);
  return lines;
}

struct line_end_case {
  std::string bytes;
  std::vector<line_text> lines;
};

// Only one CR belongs to a line end, so "\r\r\n" keeps the first. A final 0x1A goes before the CR
// is looked at, so "10 A\r\x1a" loses both, but of two 0x1A only the last goes. Input left empty
// by this gives no further line, as the CR after "10 A\n" shows.
TEST(listing_reader, splits_lines_and_mends_foreign_line_ends) {
  // clang-format off
  const line_end_case cases[] = {
      {"", {}},
      {"10 A\n20 B\n", {u"10 A\n", u"20 B\n"}},
      {"10 A\n20 B", {u"10 A\n", u"20 B"}},
      {"10 A\r\n\r\n20 B\r\n", {u"10 A\n", u"\n", u"20 B\n"}},
      {"10 A\r", {u"10 A"}},
      {"10 A\n\r", {u"10 A\n"}},
      {"10 A\r\r\n", {u"10 A\r\n"}},
      {"10 A\rB\n", {u"10 A\rB\n"}},
      {"10 A\r\n\x1a", {u"10 A\n"}},
      {"10 A\x1a", {u"10 A"}},
      {"10 A\r\x1a", {u"10 A"}},
      {"10 A\x1a\x1a", {u"10 A\x1a"}},
      {"10 A\x1a\n20 B\n", {u"10 A\x1a\n", u"20 B\n"}},
      {"\xEF\xBB\xBF" "10 A\n", {u"10 A\n"}},
      {"\xEF\xBB\xBF", {}},
      {"10 A\n\xEF\xBB\xBF" "20\n", {u"10 A\n", u"\uFEFF20\n"}},
  };
  // clang-format on
  for (const line_end_case& c : cases) EXPECT_EQ(read_lines(c.bytes), c.lines) << c.bytes;
}

TEST(listing_reader, decodes_each_encoding_into_utf16_units) {
  const std::vector<line_text> kana{u"カナ\n"};
  EXPECT_EQ(read_lines("\xE3\x82\xAB\xE3\x83\x8A\n", "UTF-8"), kana);
  EXPECT_EQ(read_lines("\xA5\xAB\xA5\xCA\n", "EUC-JP"), kana);
  EXPECT_EQ(read_lines("\x83\x4A\x83\x69\n", "CP932"), kana);
  EXPECT_EQ(read_lines("\x83\x4A\x83\x69\n", "SHIFT_JIS"), kana);
  // Outside the Basic Multilingual Plane: a surrogate pair.
  EXPECT_EQ(read_lines("\xF0\x9F\x98\x80\n"), std::vector<line_text>{u"\xD83D\xDE00\n"});
}

TEST(listing_reader, keeps_the_first_1023_characters_of_a_longer_line) {
  const std::string a1022(1022, 'A');
  // The newline counts towards the limit: 1022 letters and a newline make exactly 1023 and stay
  // whole, while one more letter pushes the newline out.
  EXPECT_EQ(read_lines(a1022 + "\n"), std::vector{line_text(1022, u'A') + u"\n"});
  EXPECT_EQ(read_lines(a1022 + "B\n"), std::vector{line_text(1022, u'A') + u"B"});
  // The dropped rest is still consumed, so the next read starts at "10" and not inside the long
  // line.
  EXPECT_EQ(read_lines(std::string(100000, 'A') + "\n10\n"), (std::vector{line_text(1023, u'A'), line_text(u"10\n")}));
  std::string kana;
  for (int i = 0; i < 3000; ++i) kana += "\xE3\x81\x82";  // あ, three bytes each
  // The limit counts characters, not bytes: 1023 of these kana take 3069 of the 9000 bytes, and
  // the cut must not fall inside one.
  EXPECT_EQ(read_lines(kana), std::vector{line_text(1023, u'あ')});
}

TEST(listing_reader, refuses_a_line_it_cannot_decode_by_its_number) {
  const struct {
    std::string bytes;
    std::string codeset;
    std::string message;
  } cases[] = {
      {"10 A\n\n20 \xFF\n", "UTF-8", "cannot decode line 3\n"},
      {"10 \xE3\x82\n", "UTF-8", "cannot decode line 1\n"},  // cut before the line end
      {"10 \xE3\x82", "UTF-8", "cannot decode line 1\n"},    // cut by the end of input
      {std::string("10 A\n20 \0B\n", 10), "UTF-8", "cannot decode line 2\n"},
      {"\xA5\n\n", "EUC-JP", "cannot decode line 1\n"},
      {"10\n\x81\x20\n", "CP932", "cannot decode line 2\n"},
      {"\xFF" + std::string(10000, 'A') + "\n", "UTF-8", "cannot decode line 1\n"},
  };
  for (const auto& c : cases) {
    try {
      read_lines(c.bytes, c.codeset);
      ADD_FAILURE() << "no error for " << c.bytes;
    } catch (const conversion_error& error) {
      EXPECT_EQ(error.head, c.message);
    }
  }
}

TEST(listing_reader, reports_a_read_error_with_the_operand) {
  temp_dir dir;
  std::FILE* file = std::fopen(dir.dir().c_str(), "rb");  // a directory opens, but reads fail
  ASSERT_NE(file, nullptr);
  text_codec codec("UTF-8");
  // The name differs from the path opened, so the message can only have come from the reader's
  // argument.
  listing_reader reader(file, "some/dir", codec);
  line_text line;
  try {
    reader.read_line(line);
    ADD_FAILURE() << "no error";
  } catch (const conversion_error& error) {
    EXPECT_EQ(error.head, "cannot read some/dir\n");
  }
  std::fclose(file);
}

TEST(input_file, names_the_operand_it_cannot_open) {
  try {
    input_file input("no/such/listing.bas");
    ADD_FAILURE() << "opened";
  } catch (const conversion_error& error) {
    EXPECT_EQ(error.head, "cannot open no/such/listing.bas\n");
  }
}

TEST(text_codec, encodes_for_messages_with_question_marks_for_missing_characters) {
  text_codec utf8("UTF-8");
  EXPECT_EQ(utf8.encode(u"10 カ\U0001F600\n"), "10 \xE3\x82\xAB\xF0\x9F\x98\x80\n");
  // The literal is in two parts because a hex escape takes every hex digit after it, and the "b"
  // would become part of the first one.
  EXPECT_EQ(utf8.encode(u"a\xD800"
                        "b\xDC00"),
            "a?b?");  // lone surrogates
  text_codec euc("EUC-JP");
  // A surrogate pair is one missing character and gives one '?', not two.
  EXPECT_EQ(euc.encode(u"カ\U0001F600x\x20AC"), "\xA5\xAB?x?");
  text_codec sjis("CP932");
  EXPECT_EQ(sjis.encode(u"カ한\n"), "\x83\x4A?\n");
}

TEST(text_codec, refuses_an_encoding_that_iconv_lacks) {
  EXPECT_FALSE(can_open_codeset("NO-SUCH-ENCODING"));
  EXPECT_TRUE(can_open_codeset("EUC-JP"));
  try {
    text_codec codec("NO-SUCH-ENCODING");
    ADD_FAILURE() << "opened";
  } catch (const conversion_error& error) {
    EXPECT_EQ(error.head, "cannot set locale\n");
  }
}

}  // namespace
}  // namespace listpack
