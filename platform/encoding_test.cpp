/*
 * Checks UTF-8 output against fixed bytes, then encodes and decodes the 16-bit code points as a
 * round trip.
 */
#include "platform/encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(text_converter, utf8_encoding_writes_every_kind_of_code_unit) {
  platform::text_converter utf8("UTF-8");
  const struct {
    std::u16string text;
    // U+00A5 gives C2 A5: 0xC0 | 0xA5 >> 6, then 0x80 | 0x25.
    std::string bytes;
  } cases[] = {
      {u"A~", "A~"},
      {u"\u00A5\u07FF", "\xC2\xA5\xDF\xBF"},
      {u"\u0800\u30AB\uFFFF", "\xE0\xA0\x80\xE3\x82\xAB\xEF\xBF\xBF"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {std::u16string{u'a', char16_t{0xD800}, u'b'}, "a?b"},  // a lone surrogate
      {std::u16string{char16_t{0xDC00}, char16_t{0xD800}}, "??"},
      {std::u16string(1, char16_t{0xD83D}), "?"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8.encode(c.text), c.bytes);
}

// Whatever writes UTF-8, the decoder must read every character back.
TEST(text_converter, utf8_encoding_reads_back_for_the_whole_plane) {
  for (const char* name : {"UTF-8", "utf8"}) {
    platform::text_converter utf8(name);
    std::u16string all;
    // The counter is 32 bits wide because a char16_t would wrap at 0xFFFF and never end the loop.
    // Surrogates are left out: alone they encode to '?' and cannot read back.
    for (char32_t c = 1; c <= 0xFFFF; ++c)
      if (c < 0xD800 || c > 0xDFFF) all += static_cast<char16_t>(c);
    std::u16string back;
    ASSERT_TRUE(utf8.decode(utf8.encode(all), back)) << name;
    EXPECT_EQ(back, all) << name;
  }
}

}  // namespace
