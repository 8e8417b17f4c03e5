// Properties of the numeric constant encoder on arbitrary text. Every token
// has a known type and its payload; the only error is an overflow that shows
// the characters taken. Constants written without a D exponent are checked
// against a reference built from the double's bits: the type the way the
// constant is written decides, and the mantissa bits cut off, never rounded.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "listpack/character.h"
#include "listpack/error.h"
#include "listpack/number.h"
#include "fuzz/properties.h"

namespace fuzz {

namespace {

using token_bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t small_integer_type = 0x01;
constexpr std::uint8_t integer_type = 0x12;
constexpr std::uint8_t single_type = 0x15;
constexpr std::uint8_t double_type = 0x18;
constexpr std::size_t many_digits = 8;  // from here on a constant is double
constexpr double overflow_magnitude = 0x1p127;
constexpr double underflow_magnitude = 0x1p-128;
constexpr long ampersand_max = 65535;

struct payload_row {
  std::uint8_t first, last;
  std::size_t payload;
};
constexpr payload_row payloads[] = {
    {0x01, 0x0A, 0}, {0x0D, 0x0F, 2}, {0x12, 0x12, 2}, {0x15, 0x15, 5}, {0x18, 0x18, 8},
};

bool known_type(std::uint8_t type, std::size_t& payload) {
  for (const auto& row : payloads) {
    if (type < row.first || type > row.last) continue;
    payload = row.payload;
    return true;
  }
  return false;
}

bool digit(char16_t c) { return c >= u'0' && c <= u'9'; }

std::string narrow(const std::u16string& text, std::size_t from, std::size_t length) {
  std::string out;
  for (std::size_t q = from; q < from + length && q < text.size() && text[q] < 0x80; ++q)
    out.push_back(static_cast<char>(text[q]));
  return out;
}

// The token of a value in the floating form, from the bits of the double:
// exponent byte, sign with the first 7 fraction bits, then 24 more bits
// (single) or the other 45 and three zero bits (double).
token_bytes floating_reference(double value, std::uint8_t type) {
  const std::size_t payload = type == single_type ? 5 : 8;
  token_bytes token(1 + payload, 0);
  token[0] = type;
  if (std::fabs(value) < underflow_magnitude) return token;
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const int exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
  const std::uint64_t fraction = (bits & ((std::uint64_t{1} << 52) - 1)) << 3;  // 55 bits
  token[1] = static_cast<std::uint8_t>(exponent + 129);
  token[2] = static_cast<std::uint8_t>(((bits >> 63) << 7) | (fraction >> 48));
  for (std::size_t k = 3; k <= payload; ++k) token[k] = static_cast<std::uint8_t>(fraction >> (48 - 8 * (k - 2)));
  return token;
}

token_bytes integer_reference(long value) {
  if (value >= 0 && value <= 9) return {static_cast<std::uint8_t>(small_integer_type + value)};
  const auto word = static_cast<std::uint16_t>(value);
  return {integer_type, static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)};
}

// What the encoder must give for an ampersand constant or a plain decimal
// one (no D exponent, no hexadecimal form): the characters taken, whether
// they overflow, and the token. False when the text is of neither kind.
struct reference {
  std::size_t taken = 0;
  bool overflow = false;
  token_bytes token;
};

bool ampersand_reference(const std::u16string& text, reference& out) {
  constexpr char letters[] = "OoBbHh";
  constexpr int bases[] = {8, 2, 16};
  constexpr std::uint8_t types[] = {0x0D, 0x0E, 0x0F};
  const char* at = text.size() > 1 && text[1] < 0x80 ? std::strchr(letters, static_cast<char>(text[1])) : nullptr;
  if (at == nullptr) {
    out.taken = 0;  // a lone ampersand, or another letter
    return true;
  }
  const auto form = static_cast<std::size_t>(at - letters) / 2;
  const std::string digits = narrow(text, 2, text.size());
  char* end = nullptr;
  const long value = std::strtol(digits.c_str(), &end, bases[form]);
  out.taken = 2 + static_cast<std::size_t>(end - digits.c_str());
  out.overflow = value < 0 || value > ampersand_max;
  out.token = {types[form], static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>((value >> 8) & 0xFF)};
  return true;
}

bool decimal_reference(const std::u16string& text, reference& out) {
  if (text.size() > 1 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) return false;
  std::size_t q = 0, digits = 0;
  bool point = false, exponent = false;
  for (; q < text.size() && (digit(text[q]) || (text[q] == u'.' && !point)); ++q) {
    if (text[q] == u'.') point = true;
    else ++digits;
  }
  if (digits == 0) {
    out.taken = 0;  // a point without digits
    return true;
  }
  if (q < text.size() && (text[q] == u'E' || text[q] == u'e')) {
    std::size_t e = q + 1;
    if (e < text.size() && (text[e] == u'+' || text[e] == u'-')) ++e;
    if (e < text.size() && digit(text[e])) {
      while (e < text.size() && digit(text[e])) ++e;
      q = e;
      exponent = true;
    }
  }
  const char16_t next = q < text.size() ? text[q] : 0;
  if (next == u'D' || next == u'd') return false;

  const double value = std::strtod(narrow(text, 0, q).c_str(), nullptr);
  out.taken = q;
  out.overflow = !(std::fabs(value) < overflow_magnitude);
  if (out.overflow) return true;
  const bool in_long_range = value > -2147483649.0 && value < 2147483648.0;
  const long whole = in_long_range ? static_cast<long>(value) : 0;
  const bool fits_integer = in_long_range && whole >= -32768 && whole <= 32767;
  std::uint8_t type = single_type;
  bool integer = false;
  if (next == u'#') {
    ++out.taken;
    type = double_type;
  } else if (next == u'!') {
    ++out.taken;
  } else if (digits >= many_digits) {
    type = double_type;
  } else if (next == u'%') {
    ++out.taken;
    integer = fits_integer;
  } else {
    integer = in_long_range && value == static_cast<double>(whole) && !point && !exponent && fits_integer;
  }
  out.token = integer ? integer_reference(whole) : floating_reference(value, type);
  return true;
}

}  // namespace

std::string check_number_encoding(const std::uint8_t* data, std::size_t size) {
  std::u16string text = units_from_bytes(data, size);
  text = text.substr(0, text.find(u'\0'));
  std::vector<char16_t> line(text.begin(), text.end());
  line.push_back(0);  // exactly sized, so that a read past the zero shows

  reference expected;
  const bool has_reference =
      !text.empty() && (text[0] == u'&' ? ampersand_reference(text, expected)
                                        : (digit(text[0]) || text[0] == u'.') && decimal_reference(text, expected));
  std::uint8_t token[listpack::number_token_size] = {};
  std::size_t taken = 0;
  try {
    taken = listpack::encode_number(line.data(), token);
  } catch (const listpack::conversion_error& error) {
    if (error.head != "over flow: " || error.tail != "\n") return "overflow with another message";
    if (error.text.empty() || text.compare(0, error.text.size(), error.text) != 0)
      return "overflow message does not show the constant";
    if (has_reference && (!expected.overflow || error.text.size() != expected.taken))
      return "overflow where the reference has none, or at another length";
    return "";
  }
  if (taken > text.size()) return "constant longer than the line";
  if (has_reference && expected.overflow) return "no overflow where the reference has one";
  if (has_reference && taken != expected.taken) return "characters taken differ from the reference";
  if (taken == 0) return "";

  std::size_t payload = 0;
  if (!known_type(token[0], payload)) return "unknown type byte";
  if ((token[0] >= 0x0D && token[0] <= 0x0F) != (text[0] == u'&')) return "ampersand type without ampersand";
  if (token[0] == integer_type) {
    const auto value = static_cast<std::int16_t>(token[1] | (token[2] << 8));
    if (value >= 0 && value <= 9) return "16-bit integer token for a small integer";
  }
  if ((token[0] == single_type || token[0] == double_type) && token[1] == 0)
    for (std::size_t k = 2; k <= payload; ++k)
      if (token[k] != 0) return "zero exponent with mantissa bits";
  if (token[0] == double_type && (token[8] & 0x07) != 0) return "double mantissa beyond 52 bits";
  if (has_reference && !std::equal(expected.token.begin(), expected.token.end(), token))
    return "token differs from the reference";

  std::uint8_t again[listpack::number_token_size] = {};
  if (listpack::encode_number(line.data(), again) != taken || !std::equal(token, token + 1 + payload, again))
    return "second encoding differs";
  return "";
}

}  // namespace fuzz
