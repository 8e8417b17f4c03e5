#include "listpack/char_class.h"

#include <gtest/gtest.h>

#include <string>

namespace listpack {
namespace {

TEST(char_class, letters_are_unicode_cased_letters_only) {
  // clang-format off
  struct { character c; bool letter; } cases[] = {
      {u'A', true},   {u'z', true},    {u'0', false},  {u'_', false},
      {u'\u00C0', true},  // À, Lu
      {u'\u00DF', true},  // ß, Ll
      {u'\u01C5', true},  // ǅ, Lt
      {u'\u00AA', false}, // ª, Lo
      {u'\u03C0', true},  // π, Ll
      {u'\uFF21', true},  // Ａ, full-width Lu
      {u'\u30A2', false}, // ア, Lo
      {u'\u3042', false}, // あ, Lo
      {u'\u4E0A', false}, // 上, Lo
      {u'\u00D7', false}, // ×, Sm
  };
  // clang-format on
  for (auto [c, letter] : cases) EXPECT_EQ(is_letter(c), letter) << std::hex << int(c);
}

TEST(char_class, simple_uppercase_mapping) {
  // clang-format off
  struct { character c, upper; } cases[] = {
      {u'a', u'A'},          {u'A', u'A'},          {u'1', u'1'},
      {u'\u00E0', u'\u00C0'},  // à
      {u'\u00DF', u'\u00DF'},  // ß has no single-character uppercase
      {u'\u0131', u'I'},       // dotless i
      {u'\u017F', u'S'},       // long s
      {u'\u01C6', u'\u01C4'},  // ǆ
      {u'\u01C5', u'\u01C4'},  // ǅ (titlecase) to Ǆ
      {u'\u03C0', u'\u03A0'},  // π
      {u'\u1F80', u'\u1F88'},  // ᾀ to ᾈ, through the titlecase form
      {u'\u1F88', u'\u1F88'},  // ᾈ stays
      {u'\uFF41', u'\uFF21'},  // ａ to Ａ
      {u'\u3042', u'\u3042'},  // あ
  };
  // clang-format on
  for (auto [c, upper] : cases) EXPECT_EQ(to_upper(c), upper) << std::hex << int(c);
}

TEST(char_class, digits_and_space_are_ascii_only) {
  EXPECT_TRUE(is_digit(u'7'));
  EXPECT_FALSE(is_digit(u'\uFF17'));  // full-width 7
  EXPECT_FALSE(is_digit(u'\u0667'));  // Arabic-Indic 7
  EXPECT_TRUE(is_hex_digit(u'f'));
  EXPECT_TRUE(is_hex_digit(u'C'));
  EXPECT_FALSE(is_hex_digit(u'g'));
  EXPECT_FALSE(is_hex_digit(u'\uFF21'));
  for (character c : std::u16string(u" \t\n\v\f\r")) EXPECT_TRUE(is_space(c));
  EXPECT_FALSE(is_space(u'\u3000'));
  EXPECT_FALSE(is_space(u'\u00A0'));
}

TEST(char_class, read_long_takes_what_wcstol_takes) {
  struct {
    const char16_t* text;
    int base;
    std::size_t count;
    long value;
  } cases[] = {
      {u"10 PRINT", 10, 2, 10},
      {u"  +42x", 10, 5, 42},
      {u"-1", 10, 2, -1},
      {u"65535", 10, 5, 65535},
      {u"PRINT", 10, 0, 0},
      {u"-", 10, 0, 0},
      {u" ", 10, 0, 0},
      {u"99999999999999999999", 10, 20, 2147483647},
      {u"-99999999999999999999", 10, 21, -2147483648L},
      {u"777", 8, 3, 0777},
      {u"78", 8, 1, 7},
      {u"1012", 2, 3, 5},
      {u"ff", 16, 2, 255},
      {u" 1F", 16, 3, 31},
      {u"0x1F", 16, 4, 31},
      {u"0xG", 16, 1, 0},
      {u"\uFF11", 10, 0, 0},  // full-width digits are folded before this
  };
  for (const auto& c : cases) {
    long value = -12345;
    EXPECT_EQ(read_long(c.text, c.base, value), c.count) << "case of length " << std::u16string(c.text).size();
    EXPECT_EQ(value, c.value);
  }
}

}  // namespace
}  // namespace listpack
