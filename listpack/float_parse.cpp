// strtod's grammar on top of std::from_chars, which is exact and never looks
// at the locale.
#include "listpack/float_parse.h"

#include <charconv>
#include <cmath>

namespace listpack {

namespace {

constexpr long exponent_saturation = 1000000;  // far beyond any double
constexpr int bits_per_hex_digit = 4;

bool is_c_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }

// "0x" followed by a hexadecimal digit, or by a point and one.
bool starts_hexadecimal(const char* first, const char* last) {
  if (last - first < 3 || first[0] != '0' || (first[1] | 0x20) != 'x') return false;
  if (is_hex_digit(first[2])) return true;
  return first[2] == '.' && last - first >= 4 && is_hex_digit(first[3]);
}

// Whether the digits in [first, last), with their exponent, make a number
// above one in magnitude: a result out of range is then too large, else
// too small. `order` is the power of ten (of two) just above the digits.
bool above_one(const char* first, const char* last, bool hexadecimal) {
  const char exponent_letter = hexadecimal ? 'p' : 'e';
  long order = 0;
  bool point = false;
  bool significant = false;
  const char* at = first;
  for (; at != last && (*at | 0x20) != exponent_letter; ++at) {
    if (*at == '.') {
      point = true;
    } else if (*at != '0' || significant) {
      significant = true;
      if (!point) ++order;
    } else if (point) {
      --order;  // a zero before the first significant digit
    }
  }
  if (hexadecimal) order *= bits_per_hex_digit;
  long exponent = 0;
  if (at != last) {
    ++at;
    const bool negative = at != last && *at == '-';
    if (at != last && (*at == '-' || *at == '+')) ++at;
    for (; at != last && is_decimal_digit(*at); ++at)
      if (exponent < exponent_saturation) exponent = exponent * 10 + (*at - '0');
    if (negative) exponent = -exponent;
  }
  return order + exponent > 0;
}

}  // namespace

std::size_t parse_double(std::string_view text, double& value) {
  value = 0;
  const char* const start = text.data();
  const char* const last = start + text.size();
  const char* first = start;
  while (first != last && is_c_space(*first)) ++first;
  bool negative = false;
  if (first != last && (*first == '+' || *first == '-')) negative = *first++ == '-';
  if (first == last || *first == '+' || *first == '-') return 0;

  const bool hexadecimal = starts_hexadecimal(first, last);
  if (hexadecimal) first += 2;
  double magnitude = 0;
  const auto [end, error] =
      std::from_chars(first, last, magnitude, hexadecimal ? std::chars_format::hex : std::chars_format::general);
  if (error == std::errc::invalid_argument) return 0;
  if (error == std::errc::result_out_of_range) magnitude = above_one(first, end, hexadecimal) ? HUGE_VAL : 0.0;
  value = negative ? -magnitude : magnitude;
  return static_cast<std::size_t>(end - start);
}

}  // namespace listpack
