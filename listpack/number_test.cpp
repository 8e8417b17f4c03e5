/*
 * Checks encode_number and number_payload_size against tokens written out byte by byte. A table of
 * inputs goes through encode, which cuts the fixed buffer down to the bytes that belong to the
 * token, so a wrong type byte can also show as a wrong length. Further tests cover text after the
 * constant, long digit runs, values out of range and the locale, which is process-wide state that
 * its test puts back.
 */
#include "listpack/error.h"
#include "listpack/number.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace listpack {
namespace {

using bytes = std::vector<std::uint8_t>;

struct encoded {
  // Characters taken from the text, not the length of the token: "1.5" takes 3 but gives 6 bytes.
  std::size_t count;
  bytes token;  // type byte and payload
};

// The payload size comes from the type byte just written: 0x15 has 5, so 6 of the 9 buffer bytes
// are kept. With count 0 no type byte was written, so the function returns before looking at
// token[0].
encoded encode(const line_text& text) {
  std::uint8_t token[number_token_size] = {};
  const std::size_t count = encode_number(text.c_str(), token);
  if (count == 0) return {0, {}};
  return {count, bytes(token, token + 1 + number_payload_size(token[0]))};
}

std::string narrow(const line_text& text) { return std::string(text.begin(), text.end()); }

struct number_case {
  line_text text;
  std::size_t count;
  bytes token;
};

// Integer payloads are stored low byte first, so 255 gives FF 00. In a floating token the exponent
// byte is the power of two plus 129: 1.5 has exponent 0, so 0x81, and its next byte is 1.5 * 128 -
// 128 = 64, or 0x40. The row 12345678% pins the order of choices in choose_form: eight digits
// force the double form before '%' is looked at, so the suffix stays untaken and the count is 8.
// In 1DIM the D is taken as an exponent without digits.
const number_case number_cases[] = {
    // small integers and 16-bit integers
    {u"0", 1, {0x01}},
    {u"7", 1, {0x08}},
    {u"10", 2, {0x12, 0x0A, 0x00}},
    {u"255", 3, {0x12, 0xFF, 0x00}},
    {u"32767", 5, {0x12, 0xFF, 0x7F}},
    // whole numbers past the integer form, and eight digits or more
    {u"32768", 5, {0x15, 0x90, 0x00, 0x00, 0x00, 0x00}},
    {u"65535", 5, {0x15, 0x90, 0x7F, 0xFF, 0x00, 0x00}},
    {u"1234567", 7, {0x15, 0x95, 0x16, 0xB4, 0x38, 0x00}},
    {u"12345678", 8, {0x18, 0x98, 0x3C, 0x61, 0x4E, 0x00, 0x00, 0x00, 0x00}},
    {u"123456789", 9, {0x18, 0x9B, 0x6B, 0x79, 0xA2, 0xA0, 0x00, 0x00, 0x00}},
    {u"00000001", 8, {0x18, 0x81, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    // fractions
    {u"1.5", 3, {0x15, 0x81, 0x40, 0x00, 0x00, 0x00}},
    {u".5", 2, {0x15, 0x80, 0x00, 0x00, 0x00, 0x00}},
    {u"0.1", 3, {0x15, 0x7D, 0x4C, 0xCC, 0xCC, 0xCC}},
    {u"0.1#", 4, {0x18, 0x7D, 0x4C, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xD0}},
    {u"123.456", 7, {0x15, 0x87, 0x76, 0xE9, 0x78, 0xD4}},
    {u"1.2.3", 3, {0x15, 0x81, 0x19, 0x99, 0x99, 0x99}},
    // E exponents, underflow to zero and the largest magnitudes
    {u"1E2", 3, {0x15, 0x87, 0x48, 0x00, 0x00, 0x00}},
    {u"1E2%", 4, {0x12, 0x64, 0x00}},
    {u"1E10", 4, {0x15, 0xA2, 0x15, 0x02, 0xF9, 0x00}},
    {u"1E10%", 5, {0x15, 0xA2, 0x15, 0x02, 0xF9, 0x00}},
    {u"3E-39", 5, {0x15, 0x01, 0x02, 0xAB, 0x1E, 0x27}},
    {u"2.9E-39", 7, {0x15, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {u"1E38", 4, {0x15, 0xFF, 0x16, 0x76, 0x99, 0x50}},
    {u"3.14159265358979", 16, {0x18, 0x82, 0x49, 0x0F, 0xDA, 0xA2, 0x21, 0x68, 0x88}},
    // type suffixes
    {u"100!", 4, {0x15, 0x87, 0x48, 0x00, 0x00, 0x00}},
    {u"5#", 2, {0x18, 0x83, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {u"1.9%", 4, {0x02}},
    {u"40000%", 6, {0x15, 0x90, 0x1C, 0x40, 0x00, 0x00}},
    {u"12345678%", 8, {0x18, 0x98, 0x3C, 0x61, 0x4E, 0x00, 0x00, 0x00, 0x00}},
    {u"12345678!", 9, {0x15, 0x98, 0x3C, 0x61, 0x4E, 0x00}},
    {u"1%%", 2, {0x02}},
    // D exponents
    {u"1D3", 3, {0x18, 0x8A, 0x7A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {u"5D-1", 4, {0x18, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {u"1D ", 2, {0x18, 0x81, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {u"1DIM", 2, {0x18, 0x81, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {u"1d2", 3, {0x18, 0x87, 0x48, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {u"1E2D3", 5, {0x18, 0x91, 0x43, 0x50, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {u"1D2%", 4, {0x12, 0x64, 0x00}},
    {u"1D2!", 4, {0x15, 0x87, 0x48, 0x00, 0x00, 0x00}},
    {u"0D5", 3, {0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {u"0D400", 5, {0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {u"1D-400", 6, {0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    // a few units in the last place below a power of two
    {u"7.999999999999999", 17, {0x18, 0x83, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF8}},
    {u"1.9999999999999998", 18, {0x18, 0x81, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF8}},
    {u"0.9999999999999999", 18, {0x18, 0x80, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF8}},
    {u"0.9999999999999999!", 19, {0x15, 0x80, 0x7F, 0xFF, 0xFF, 0xFF}},
    {u"1.70141183460469E38", 19, {0x18, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xA0}},
    // hexadecimal floating forms of the decimal conversion
    {u"0X1F", 4, {0x12, 0x1F, 0x00}},
    {u"0x1.8p1", 7, {0x15, 0x82, 0x40, 0x00, 0x00, 0x00}},
    // ampersand constants
    {u"&HFF", 4, {0x0F, 0xFF, 0x00}},
    {u"&hff", 4, {0x0F, 0xFF, 0x00}},
    {u"&B101", 5, {0x0E, 0x05, 0x00}},
    {u"&O777", 5, {0x0D, 0xFF, 0x01}},
    {u"&o17", 4, {0x0D, 0x0F, 0x00}},
    {u"&HFFFF", 6, {0x0F, 0xFF, 0xFF}},
    {u"&H 1F", 5, {0x0F, 0x1F, 0x00}},
    {u"&H0x1F", 6, {0x0F, 0x1F, 0x00}},
    {u"&H ", 2, {0x0F, 0x00, 0x00}},
    {u"&B102", 4, {0x0E, 0x02, 0x00}},
    // no constant here
    {u"&X1", 0, {}},
    {u"&", 0, {}},
    {u". ", 0, {}},
};

TEST(encode_number, token_and_count_for_each_form) {
  for (const auto& c : number_cases) {
    const encoded result = encode(c.text);
    EXPECT_EQ(result.count, c.count) << narrow(c.text);
    if (c.count != 0) {
      EXPECT_EQ(result.token, c.token) << narrow(c.text);
    }
  }
}

TEST(encode_number, characters_after_the_constant_are_left_alone) {
  // An E later in the line, as in THEN, is not an exponent.
  const encoded then = encode(u"10 THEN 20");
  // shape_of looks at the two taken characters only, so the value counts as a plain whole number
  // and gets the 16-bit form; an E seen further on would turn it into single precision.
  EXPECT_EQ(then.count, 2u);
  EXPECT_EQ(then.token, (bytes{0x12, 0x0A, 0x00}));
  // Non-ASCII text right after the number ends it.
  const encoded kana = encode(u"12\u30A2");
  EXPECT_EQ(kana.count, 2u);
  EXPECT_EQ(kana.token, (bytes{0x12, 0x0C, 0x00}));
}

TEST(encode_number, long_digit_runs_convert_whole) {
  // 300 digits: longer than any short copy of the text. (Appended: g++ 12
  // warns falsely of a copy out of bounds for literal + string.)
  const line_text text = line_text(u"0.").append(297, u'0').append(u"1E298:");
  // The run passes 128 characters and so takes the heap copy in read_double. The 1 stands at the
  // 298th decimal place and E298 brings it back to 1; a copy cut short would read 0.
  const encoded result = encode(text);
  EXPECT_EQ(result.count, text.size() - 1);
  EXPECT_EQ(result.token, (bytes{0x18, 0x81, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

TEST(encode_number, too_large_values_report_the_characters_taken) {
  struct overflow_case {
    line_text text;
    // What the error must quote. The range check comes before choose_form takes a suffix, so 1E39#
    // is reported without its '#'.
    std::string shown;
  };
  // 1E999 reads as infinity, and D-999999 multiplies it by zero, which gives an undefined value;
  // the negated comparison in encode_decimal catches both. &H10000 is 65536, one past the largest
  // value, and &H-1 fails for being negative.
  const overflow_case cases[] = {
      {u"1E39", "1E39"},
      {u"1D39", "1D39"},
      {u"1E39#", "1E39"},
      {u"1D39!:", "1D39"},
      {u"17014118346046923173168730371588410572800", "17014118346046923173168730371588410572800"},
      {u"1E999 ", "1E999"},
      {u"1E999D-999999", "1E999D-999999"},
      {u"&H10000", "&H10000"},
      {u"&h 10000:", "&h 10000"},
      {u"&H-1", "&H-1"},
      {u"&O77777777777777", "&O77777777777777"},
  };
  for (const auto& c : cases) {
    std::uint8_t token[number_token_size];
    try {
      encode_number(c.text.c_str(), token);
      ADD_FAILURE() << "no overflow for " << narrow(c.text);
    } catch (const conversion_error& error) {
      EXPECT_EQ(error.head, "over flow: ");
      EXPECT_EQ(narrow(error.text), c.shown);
      EXPECT_EQ(error.tail, "\n");
    }
  }
}

TEST(encode_number, decimal_point_ignores_the_environment_locale) {
  // A null name only queries the locale. The result is copied because a later setlocale call may
  // overwrite the string it points to.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  bool switched = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
    if (std::setlocale(LC_ALL, name)) {
      switched = true;
      break;
    }
  if (!switched) GTEST_SKIP() << "no locale with a decimal comma installed";
  const encoded result = encode(u"1.5");
  // Restored before the checks, as the locale holds for the whole process. A conversion that
  // expected a comma would have stopped after the 1 and given count 1.
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(result.count, 3u);
  EXPECT_EQ(result.token, (bytes{0x15, 0x81, 0x40, 0x00, 0x00, 0x00}));
}

TEST(number_payload_size, bytes_after_each_type_byte) {
  const std::pair<std::uint8_t, std::size_t> cases[] = {
      {0x01, 0}, {0x0A, 0}, {0x0B, 2}, {0x0D, 2}, {0x0E, 2}, {0x0F, 2}, {0x12, 2}, {0x15, 5}, {0x18, 8},
  };
  // int{type} makes a failure print the number; a std::uint8_t would be streamed as a character.
  for (const auto& [type, size] : cases) EXPECT_EQ(number_payload_size(type), size) << int{type};
}

}  // namespace
}  // namespace listpack
