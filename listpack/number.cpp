// Numeric constants of a line turned into number tokens: &O/&B/&H constants
// read as integers, every other constant read as a double and then stored as
// a small integer, a 16-bit integer or in the single or double floating form.
#include "listpack/number.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "listpack/char_class.h"
#include "listpack/error.h"
#include "listpack/float_parse.h"
#include "listpack/tape_image.h"

namespace listpack {

namespace {

constexpr long small_integer_last = 9;
constexpr long integer_min = -32768;
constexpr long integer_max = 32767;
constexpr long ampersand_max = 65535;

// Bounds of the 32-bit integer that a value truncates to.
constexpr double long_range_below = -2147483649.0;
constexpr double long_range_above = 2147483648.0;

// The floating form spans exponents -128 to 126.
constexpr double underflow_magnitude = 0x1p-128;
constexpr double overflow_magnitude = 0x1p127;
constexpr int exponent_bias = 129;
constexpr double first_mantissa_scale = 128;  // 1.xxx becomes 1xxxxxxx.xxx
constexpr double mantissa_byte_scale = 256;
constexpr std::uint8_t sign_bit = 0x80;

constexpr int decimal_base = 10;
constexpr std::size_t stack_copy_size = 128;  // longer number runs go to the heap

struct ampersand_form {
  character letter;
  int base;
  std::uint8_t type;
};

constexpr ampersand_form ampersand_forms[] = {
    {u'O', 8, 0x0D},
    {u'B', 2, 0x0E},
    {u'H', 16, 0x0F},
};

struct payload_row {
  std::uint8_t first_type;
  std::uint8_t last_type;
  std::size_t payload;
};

constexpr payload_row payload_table[] = {
    {0x01, 0x0A, 0},  // small integers 0 to 9
    {0x0B, 0x0B, 2},  // line-number reference
    {0x0D, 0x0F, 2},  // &O, &B, &H
    {0x12, 0x12, 2},  // 16-bit integer
    {0x15, 0x15, 5},  // single precision
    {0x18, 0x18, 8},  // double precision
};

enum class number_form { integer, single_precision, double_precision };

conversion_error overflow(const character* text, std::size_t taken) {
  return conversion_error{"over flow: ", line_text(text, taken), "\n"};
}

// Characters that can hold a decimal conversion: leading white space, then
// ASCII up to the next white space. A number never reaches past them, so the
// narrow copy converts exactly as the wide text would.
std::size_t number_run_length(const character* text) {
  std::size_t q = 0;
  while (is_space(text[q])) ++q;
  while (text[q] != 0 && text[q] < 0x80 && !is_space(text[q])) ++q;
  return q;
}

// Reads a double as wcstod does in the classic locale, decimal and
// hexadecimal forms alike. Returns the number of characters taken.
std::size_t read_double(const character* text, double& value) {
  const std::size_t run = number_run_length(text);
  char stack_copy[stack_copy_size];
  std::string heap_copy;
  char* narrow = stack_copy;
  if (run >= stack_copy_size) {
    heap_copy.resize(run + 1);
    narrow = heap_copy.data();
  }
  for (std::size_t q = 0; q < run; ++q) narrow[q] = static_cast<char>(text[q]);
  narrow[run] = '\0';
  return parse_double(std::string_view(narrow, run), value);
}

void write_integer(long value, std::uint8_t* token) {
  if (value >= 0 && value <= small_integer_last) {
    token[0] = static_cast<std::uint8_t>(small_integer_first_type + value);
    return;
  }
  token[0] = integer_type;
  put_word(token + 1, static_cast<std::uint16_t>(value));  // two's complement
}

// Exponent byte, sign and leading mantissa bits, cut off (never rounded).
void write_floating(double value, std::uint8_t type, std::uint8_t* token) {
  const std::size_t mantissa_bytes = type - integer_type;
  token[0] = type;
  std::fill(token + 1, token + 3 + mantissa_bytes, 0);
  const double magnitude = std::fabs(value);
  if (magnitude < underflow_magnitude) return;

  // ilogb is exact, also just below a power of two where a logarithm rounds up.
  const int exponent = std::ilogb(magnitude);
  token[1] = static_cast<std::uint8_t>(exponent + exponent_bias);
  double m = std::ldexp(magnitude, -exponent) * first_mantissa_scale;
  token[2] = static_cast<std::uint8_t>(std::floor(m) - first_mantissa_scale);
  if (value < 0) token[2] |= sign_bit;
  for (std::size_t k = 0; k < mantissa_bytes; ++k) {
    m = (m - std::floor(m)) * mantissa_byte_scale;
    token[3 + k] = static_cast<std::uint8_t>(std::floor(m));
  }
}

std::size_t encode_ampersand(const character* text, std::uint8_t* token) {
  const character letter = to_upper(text[1]);
  for (const auto& form : ampersand_forms) {
    if (form.letter != letter) continue;
    long value = 0;
    const std::size_t taken = 2 + read_long(text + 2, form.base, value);
    if (value < 0 || value > ampersand_max) throw overflow(text, taken);
    token[0] = form.type;
    put_word(token + 1, static_cast<unsigned>(value));
    return taken;
  }
  return 0;
}

// What the characters of a decimal constant before any "E" say: how many
// digits it has and whether it has a point.
struct mantissa_shape {
  std::size_t digits = 0;
  bool point = false;
  bool e_exponent = false;
};

mantissa_shape shape_of(const character* text, std::size_t taken) {
  mantissa_shape shape;
  for (std::size_t q = 0; q < taken && !shape.e_exponent; ++q) {
    if (text[q] == u'E' || text[q] == u'e') shape.e_exponent = true;
    else if (is_digit(text[q])) ++shape.digits;
    else if (text[q] == u'.') shape.point = true;
  }
  return shape;
}

// A "D" right after the number always starts a D exponent, digits or not.
// Returns the characters it takes, 0 when there is none.
std::size_t apply_d_exponent(const character* text, double& value) {
  if (to_upper(text[0]) != u'D') return 0;
  long power = 0;
  const std::size_t taken = 1 + read_long(text + 1, decimal_base, power);
  if (value != 0) value *= std::pow(10.0, static_cast<double>(power));
  return taken;
}

// The stored form: a type suffix decides, then the digit count, then whether
// the value is a whole number in range written without point or exponent.
// Takes the suffix into `taken`.
number_form choose_form(const character* text, std::size_t& taken, double value, const mantissa_shape& shape,
                        bool d_exponent) {
  const bool in_long_range = value > long_range_below && value < long_range_above;
  const long whole = in_long_range ? static_cast<long>(value) : 0;
  const bool fits_integer = in_long_range && whole >= integer_min && whole <= integer_max;
  const character next = text[taken];
  if (next == u'#') {
    ++taken;
    return number_form::double_precision;
  }
  if (next == u'!') {
    ++taken;
    return number_form::single_precision;
  }
  const number_form floating = d_exponent ? number_form::double_precision : number_form::single_precision;
  if (shape.digits >= 8) return number_form::double_precision;
  if (next == u'%') {
    ++taken;
    return fits_integer ? number_form::integer : floating;
  }
  if (!d_exponent && in_long_range && value == static_cast<double>(whole) && !shape.point && !shape.e_exponent)
    return fits_integer ? number_form::integer : number_form::single_precision;
  return floating;
}

std::size_t encode_decimal(const character* text, std::uint8_t* token) {
  double value = 0;
  std::size_t taken = read_double(text, value);
  if (taken == 0) return 0;
  const mantissa_shape shape = shape_of(text, taken);
  const std::size_t d_taken = apply_d_exponent(text + taken, value);
  taken += d_taken;

  // Written so that an infinite or undefined (inf times zero) value fails too.
  if (!(std::fabs(value) < overflow_magnitude)) throw overflow(text, taken);

  const number_form form = choose_form(text, taken, value, shape, d_taken != 0);
  if (form == number_form::integer) write_integer(static_cast<long>(value), token);
  else write_floating(value, form == number_form::double_precision ? double_type : single_type, token);
  return taken;
}

}  // namespace

std::size_t encode_number(const character* text, std::uint8_t token[number_token_size]) {
  return text[0] == u'&' ? encode_ampersand(text, token) : encode_decimal(text, token);
}

std::size_t number_payload_size(std::uint8_t type_byte) {
  for (const auto& row : payload_table)
    if (type_byte >= row.first_type && type_byte <= row.last_type) return row.payload;
  return 0;
}

}  // namespace listpack
