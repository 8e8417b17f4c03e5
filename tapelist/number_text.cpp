// Constant text for number tokens. Integer forms are written as they are;
// the floating forms take the fewest significant digits that read back to
// the same bits, positional or with an exponent, whichever is shorter, and a
// type suffix only where the text alone would give another type. Every
// candidate is checked with the encoder itself.
#include "tapelist/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

#include "listpack/error.h"
#include "listpack/number.h"

namespace tapelist {

namespace {

using listpack::number_token_size;

using listpack::binary_type;
using listpack::double_type;
using listpack::hex_type;
using listpack::integer_type;
using listpack::line_reference_type;
using listpack::octal_type;
using listpack::single_type;
using listpack::small_integer_first_type;
using listpack::small_integer_last_type;

constexpr std::uint8_t sign_bit = 0x80;
constexpr int exponent_bias = 129;
constexpr int single_fraction_bits = 31;
constexpr int double_fraction_bits = 55;
constexpr int double_spare_bits = 3;  // below a double's 52 fraction bits
constexpr int max_significant_digits = 17;

struct ampersand_form {
  std::uint8_t type;
  const char* prefix;
  int base;
};

constexpr ampersand_form ampersand_forms[] = {
    {octal_type, "&O", 8},
    {binary_type, "&B", 2},
    {hex_type, "&H", 16},
};

std::u16string widen(std::string_view text) { return {text.begin(), text.end()}; }

unsigned word_of(const std::uint8_t* at) { return at[0] | at[1] << 8; }

std::u16string in_base(unsigned value, int base) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, value, base).ptr;
  for (char* c = digits; c != end; ++c)
    if (*c >= 'a' && *c <= 'f') *c = static_cast<char>(*c - 'a' + 'A');
  return widen(std::string_view(digits, end - digits));
}

// Whether the encoder reads `text` whole and gives exactly `token`.
bool encodes_to(const std::u16string& text, const std::uint8_t* token) {
  std::uint8_t again[number_token_size] = {};
  try {
    if (listpack::encode_number(text.c_str(), again) != text.size()) return false;
  } catch (const listpack::conversion_error&) {
    return false;
  }
  const std::size_t size = 1 + listpack::number_payload_size(token[0]);
  return std::equal(token, token + size, again);
}

// Significant digits without trailing zeros, and the decimal exponent of
// the first digit.
struct decimal {
  std::string digits;
  int exponent;
};

decimal to_decimal(std::string_view scientific) {
  const std::size_t e = scientific.find('e');
  decimal d{std::string(), 0};
  for (char c : scientific.substr(0, e))
    if (c != '.') d.digits += c;
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  std::string_view exponent = scientific.substr(e + 1);
  if (!exponent.empty() && exponent.front() == '+') exponent.remove_prefix(1);
  std::from_chars(exponent.data(), exponent.data() + exponent.size(), d.exponent);
  return d;
}

decimal rounded(double value, int significant) {
  char text[64];
  auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, significant - 1).ptr;
  return to_decimal(std::string_view(text, end - text));
}

decimal shortest(double value) {
  char text[64];
  auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
  return to_decimal(std::string_view(text, end - text));
}

// 1234.5, 12300, .00012: a leading zero would count as a digit.
std::string positional(const decimal& d) {
  const int n = static_cast<int>(d.digits.size());
  if (d.exponent < 0) return std::string(1, '.').append(-d.exponent - 1, '0').append(d.digits);
  if (d.exponent + 1 >= n) return d.digits + std::string(d.exponent + 1 - n, '0');
  return d.digits.substr(0, d.exponent + 1).append(".").append(d.digits.substr(d.exponent + 1));
}

std::string with_exponent(const decimal& d) {
  std::string text = d.digits.substr(0, 1);
  if (d.digits.size() > 1) text.append(".").append(d.digits.substr(1));
  return text + "E" + std::to_string(d.exponent);
}

// The shortest spelling of `d` that encodes to `token`, or empty: with or
// without an exponent, and with the type suffix only when the digits alone
// give another type.
std::u16string best_spelling(const decimal& d, const std::uint8_t* token, const char* suffix) {
  const std::string plain = positional(d);
  const std::string exponent = with_exponent(d);
  std::vector<std::string> spellings = {plain, exponent, plain + suffix, exponent + suffix};
  std::stable_sort(spellings.begin(), spellings.end(),
                   [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
  for (const std::string& text : spellings) {
    std::u16string wide = widen(text);
    if (encodes_to(wide, token)) return wide;
  }
  return {};
}

std::u16string floating_text(const std::uint8_t* token) {
  const bool is_double = token[0] == double_type;
  const std::size_t payload = listpack::number_payload_size(token[0]);
  const char* suffix = is_double ? "#" : "!";
  if (token[1] == 0) {
    for (std::size_t i = 2; i <= payload; ++i)
      if (token[i] != 0) return {};
    return best_spelling({"0", 0}, token, suffix);
  }
  if (token[2] & sign_bit) return {};
  std::uint64_t mantissa = token[2] | sign_bit;  // the leading 1 restored
  for (std::size_t i = 3; i <= payload; ++i) mantissa = mantissa << 8 | token[i];
  const int fraction_bits = is_double ? double_fraction_bits : single_fraction_bits;
  const int scale = token[1] - exponent_bias - fraction_bits;
  if (is_double) {
    // The double keeps every bit: the shortest text of that double it is.
    if (mantissa & ((1u << double_spare_bits) - 1)) return {};
    return best_spelling(shortest(std::ldexp(static_cast<double>(mantissa), scale)), token, suffix);
  }
  // Every double from the token's value up to the next single value keeps
  // its bits: the fewest digits that land there, rounded from the middle.
  const double middle = std::ldexp(static_cast<double>(2 * mantissa + 1), scale - 1);
  for (int significant = 1; significant < max_significant_digits; ++significant) {
    const decimal d = rounded(middle, significant);
    if (encodes_to(widen(with_exponent(d) + suffix), token)) return best_spelling(d, token, suffix);
  }
  return best_spelling(shortest(std::ldexp(static_cast<double>(mantissa), scale)), token, suffix);
}

}  // namespace

std::u16string number_text(const std::uint8_t* token) {
  const std::uint8_t type = token[0];
  if (type >= small_integer_first_type && type <= small_integer_last_type)
    return std::u16string(1, static_cast<char16_t>(u'0' + type - small_integer_first_type));
  if (type == line_reference_type) return in_base(word_of(token + 1), 10);
  for (const auto& form : ampersand_forms) {
    if (form.type != type) continue;
    std::u16string text = widen(form.prefix) + in_base(word_of(token + 1), form.base);
    return encodes_to(text, token) ? text : std::u16string();
  }
  if (type == integer_type) {
    std::u16string text = in_base(word_of(token + 1), 10);
    return encodes_to(text, token) ? text : std::u16string();
  }
  if (type == single_type || type == double_type) return floating_text(token);
  return {};
}

const std::u16string& number_texts::text(const std::uint8_t* token, std::size_t size) {
  std::string key(reinterpret_cast<const char*>(token), size);
  auto found = known_.find(key);
  if (found == known_.end()) found = known_.emplace(std::move(key), number_text(token)).first;
  return found->second;
}

}  // namespace tapelist
