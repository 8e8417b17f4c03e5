// Character classes of the listing, independent of the machine's locales:
// letters and upper-casing from the generated Unicode tables, ASCII digits,
// and an integer reader that takes what the C library's wcstol takes.
#include "listpack/char_class.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "listpack/unicode_tables.h"

namespace listpack {

namespace {

int digit_value(character c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'z') return c - u'a' + 10;
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  return -1;  // no digit in any base
}

}  // namespace

bool is_letter(character c) {
  if (c < ascii_limit) return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
  const auto& ranges = unicode::letter_ranges;
  auto it = std::upper_bound(ranges.begin(), ranges.end(), c,
                             [](character v, const unicode::letter_range& r) { return v < r.first; });
  return it != ranges.begin() && c <= std::prev(it)->last;
}

character to_upper(character c) {
  if (c < ascii_limit) return (c >= u'a' && c <= u'z') ? static_cast<character>(c - u'a' + u'A') : c;
  const auto& pairs = unicode::upper_pairs;
  auto it = std::lower_bound(pairs.begin(), pairs.end(), c,
                             [](const unicode::case_pair& p, character v) { return p.lower < v; });
  return (it != pairs.end() && it->lower == c) ? it->upper : c;
}

bool is_digit(character c) { return c >= u'0' && c <= u'9'; }

bool is_hex_digit(character c) { return is_digit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

bool is_space(character c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r'; }

std::size_t read_long(const character* text, int base, long& value) {
  constexpr std::int64_t max = std::numeric_limits<std::int32_t>::max();
  constexpr std::int64_t min = std::numeric_limits<std::int32_t>::min();
  std::size_t q = 0;
  while (is_space(text[q])) ++q;
  bool negative = false;
  if (text[q] == u'+' || text[q] == u'-') negative = text[q++] == u'-';
  // A 0x prefix counts in base 16 only when a hex digit follows it.
  if (base == 16 && text[q] == u'0' && (text[q + 1] == u'x' || text[q + 1] == u'X') && digit_value(text[q + 2]) >= 0 &&
      digit_value(text[q + 2]) < 16)
    q += 2;
  std::size_t digits_start = q;
  std::int64_t magnitude = 0;  // saturates just above the 32-bit range
  for (int d; (d = digit_value(text[q])) >= 0 && d < base; ++q)
    magnitude = std::min<std::int64_t>(magnitude * base + d, max + 1);
  if (q == digits_start) {
    value = 0;
    return 0;
  }
  std::int64_t signed_value = negative ? -magnitude : magnitude;
  value = static_cast<long>(std::clamp(signed_value, min, max));
  return q;
}

}  // namespace listpack
