/*
 * These tests convert typed titles to machine bytes and check the bytes, the warnings and the
 * errors. A helper runs the conversion with a fresh codec and warning list and gathers the results
 * as plain strings, so that a case can be compared in a line or two. Cases that must throw call
 * the conversion directly, to look at the fields of the error. For ASCII the comparison goes
 * further, to the name field of a finished image.
 */
#include "listpack/title.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listpack/error.h"

namespace listpack {
namespace {

struct converted {
  tape_title title{""};
  std::string bytes;
  std::vector<std::string> warnings;
};

// Every conversion made here is also checked for two things that hold whatever the title: the
// result is marked as machine codes, and no warning names a file, since a title does not come from
// one.
converted convert(const std::string& typed, bool replace_unknown = false, const std::string& codeset = "UTF-8") {
  text_codec codec(codeset);
  diagnostics::warning_list warnings;
  converted result{machine_title(typed, codec, replace_unknown, warnings), "", {}};
  EXPECT_TRUE(result.title.machine_codes);
  result.bytes = result.title.bytes;
  for (const diagnostics::warning& w : warnings.items()) {
    EXPECT_TRUE(w.where.file.empty());
    result.warnings.push_back(w.text);
  }
  return result;
}

// The name field that an image gets from `title`.
std::string name_field(const tape_title& title) {
  tape_image image;
  image.finish(title);
  // Built from a pointer and a length, so the whole field is compared, with whatever fills it
  // after the name and any zero bytes.
  return {reinterpret_cast<const char*>(image.data()) + tape_layout::name_field_offset, tape_layout::name_field_size};
}

// A sound mark has no shifted form, so it ends a hiragana run: the first kana of the fourth case
// is 0x10 0x99 0x11 and then the mark 0xBE outside. The next hiragana has to open a run again.
TEST(machine_title, stores_kana_and_symbols_by_their_machine_codes) {
  const struct {
    const char* typed;
    std::string bytes;
    // clang-format off
  } cases[] = {
      {"ゲーム", "\x99\xBE\x90\xB1"},              // a voiced kana as base and sound mark
      {"ｹﾞｰﾑ", "\x99\xBE\x90\xB1"},                 // half-width, the mark typed apart
      {"パ", "\xAA\xBF"},                           // semi-voiced
      {"げーむ", "\x10\x99\x11\xBE\x90\x10\xB1\x11"},  // hiragana in runs, as literal text
      {"Ａbc", "ABC"},                              // letters upper-cased, not shifted
      {"→¥円π", "\xC0\x5C\x7C\xFF"},
      {"「ア」", "\x82\x91\x83"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const converted result = convert(c.typed);
    EXPECT_EQ(result.bytes, c.bytes);
    EXPECT_TRUE(result.warnings.empty());
  }
}

// The same three kana in two other encodings must give the bytes they give in UTF-8, since the
// codes are chosen after decoding.
TEST(machine_title, is_read_in_the_codec_given) {
  EXPECT_EQ(convert("\xA5\xB2\xA1\xBC\xA5\xE0", false, "EUC-JP").bytes, "\x99\xBE\x90\xB1");
  EXPECT_EQ(convert("\x83\x51\x81\x5B\x83\x80", false, "CP932").bytes, "\x99\xBE\x90\xB1");
  text_codec codec("UTF-8");
  diagnostics::warning_list warnings;
  try {
    machine_title("AB\xFF", codec, false, warnings);
    ADD_FAILURE() << "decoded";
  } catch (const decode_error& error) {
    EXPECT_EQ(error.head, "cannot decode the title\n");
    EXPECT_EQ(error.line, 0u);
    // The bad byte is at offset 2, and columns count from 1. The line stays 0, its initial value,
    // because a title has no line number.
    EXPECT_EQ(error.column, 3u);
    EXPECT_EQ(error.byte, 0xFFu);
  }
}

TEST(machine_title, ascii_gives_the_bytes_a_typed_title_gives) {
  for (const std::string typed : {"hello", "Game_2 {x}|~`", "a\tb", "abcdefghijklmnopqrstu", "-", ""}) {
    SCOPED_TRACE(typed);
    // The right side turns the typed string straight into a title, without the conversion. The 21
    // letters show that both ways cut alike.
    EXPECT_EQ(name_field(convert(typed).title), name_field(typed));
  }
}

// The size tested against 16 includes the byte that closes an open run. Fourteen hiragana take 1 +
// 14 + 1 = 16 and fit; the fifteenth makes 17. The size in the warning is that of the whole title,
// so fifteen letters and one hiragana give 15 + 3 = 18 though only 15 are stored.
TEST(machine_title, is_cut_at_16_bytes_between_whole_characters) {
  const struct {
    const char* typed;
    std::string bytes;
    std::string warning;
    // clang-format off
  } cases[] = {
      {"アイウエオカキクケコサシスセソタチ", "\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9D\x9E\x9F\xA0",
       "the title takes 17 bytes in machine characters; its first 16 characters, 16 bytes, are "
       "stored"},
      // The sound mark of the sixteenth character would not fit: the kana goes with it,
      // composed or typed apart.
      {"アイウエオカキクケコサシスセソガ", "\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9D\x9E\x9F",
       "the title takes 17 bytes in machine characters; its first 15 characters, 15 bytes, are "
       "stored"},
      {"アイウエオカキクケコサシスセソカ゛", "\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9D\x9E\x9F",
       "the title takes 17 bytes in machine characters; its first 15 characters, 15 bytes, are "
       "stored"},
      // A shifted run is closed inside the 16 bytes.
      {"あいうえおかきくけこさしすせそ",
       "\x10\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9D\x9E\x11",
       "the title takes 17 bytes in machine characters; its first 14 characters, 16 bytes, are "
       "stored"},
      {"ABCDEFGHIJKLMNOあ", "ABCDEFGHIJKLMNO",
       "the title takes 18 bytes in machine characters; its first 15 characters, 15 bytes, are "
       "stored"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const converted result = convert(c.typed);
    EXPECT_EQ(result.bytes, c.bytes);
    EXPECT_EQ(result.warnings, std::vector<std::string>{c.warning});
  }
  // Exactly 16 bytes is no cut and gives no warning.
  EXPECT_EQ(convert("ABCDEFGHIJKLMNOP").warnings, std::vector<std::string>{});
}

// Each title is converted twice, first refusing the character and then replacing it. The error
// holds the character as typed, and a surrogate pair is kept whole and replaced by a single '?'.
TEST(machine_title, a_character_the_machine_lacks_is_refused_or_replaced) {
  const struct {
    const char* typed;
    std::u16string unknown;
    std::string message;
    std::string replaced;
  } cases[] = {
      {"A漢B", u"漢", "no machine character for U+6F22 in the title\n", "A?B"},
      {"ゔ", u"ゔ", "no machine character for U+3094 in the title\n", "?"},
      {"\xF0\x9F\x98\x80!", u"\U0001F600", "no machine character for U+1F600 in the title\n", "?!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    text_codec codec("UTF-8");
    diagnostics::warning_list warnings;
    try {
      machine_title(c.typed, codec, false, warnings);
      ADD_FAILURE() << "converted";
    } catch (const unknown_character_error& error) {
      EXPECT_EQ(error.head, c.message);
      EXPECT_EQ(error.unknown, c.unknown);
      EXPECT_EQ(error.line, 0u);
    }
    const converted result = convert(c.typed, true);
    EXPECT_EQ(result.bytes, c.replaced);
    // The warning has the wording of the error without its final newline, so it is derived from
    // the message and the two cannot drift apart in the table.
    const std::string warning = c.message.substr(0, c.message.size() - 1) + "; stored as '?'";
    EXPECT_EQ(result.warnings, std::vector<std::string>{warning});
  }
}

// An empty title is accepted with a warning, not refused. No character is left out, so no warning
// about a cut follows.
TEST(machine_title, an_empty_title_is_named) {
  const converted result = convert("");
  EXPECT_EQ(result.bytes, "");
  EXPECT_EQ(result.warnings, std::vector<std::string>{"the title is empty"});
}

}  // namespace
}  // namespace listpack
