// Why these shortcuts give the extended-precision results.
//
// A double is m x 2^k with a 53-bit m; the extended format keeps 64 bits,
// so between two neighbouring doubles of one binade it has 2^11 - 1 values,
// and a double is always even at soft_extended precision (its last 11 bits are
// 0), which decides every tie toward it.
//
// index_of: the double product p and the extended product e are the exact
// product x rounded to nearest. A whole number N that e reaches but p does
// not, or one between them, would lie nearer to x than p does, yet N is a
// double: so unless p is itself a whole number, p and e truncate alike.
// Where it is (rarely, though every frame's own time comes close), rate x m
// is formed as an exact integer of at most 85 bits, rounded to 64 bits,
// ties to even, and shifted by k.
//
// time_of: the quotient x = n / rate is never a midpoint of two doubles,
// nor of two extended values: a fraction whose numerator has 32 bits is
// only a binary fraction of at most 32 bits. Let m x 2^k be x rounded once
// to a double, and r = n x 2^-k - m x rate the exact remainder, below
// rate / 2 in magnitude and so exact modulo 2^64. Rounding to 64 bits first
// changes the result only where it lands on the midpoint m +- 1/2, that is
// where 2^12 |r| > (2^11 - 1) rate; the tie then goes to the even
// neighbour. Where m is the lowest significand of its binade and x lies
// below it, the spacing halves, and the extended arithmetic decides.
//
// end_at_or_above: with hi + lo the exact sum (hi the nearest double), the
// extended sum lies in [hi - ulp/2, hi] when lo <= 0, so hi is the least
// double not below it. When lo > 0 it lies in [hi, hi + ulp/2] and is hi
// itself exactly when lo is at most half an extended spacing above hi,
// ulp / 2^12; otherwise the next double up is the least one above it.
#include "beepcast/sample_grid.h"

#include <bit>
#include <limits>

#include "beepcast/uint128.h"

namespace beepcast {

namespace {

constexpr int fraction_bits = 52;
constexpr std::uint64_t fraction_mask = (std::uint64_t{1} << fraction_bits) - 1;
constexpr std::uint64_t hidden_bit = std::uint64_t{1} << fraction_bits;
constexpr int exponent_bias = 1023 + fraction_bits;  // of the significand's lowest bit
constexpr int extended_digits = 64;
constexpr int extra_digits = extended_digits - (fraction_bits + 1);  // 11

// A positive normal double as significand x 2^exponent.
struct unpacked {
  std::uint64_t significand;
  int exponent;
};

unpacked unpack(double d) {
  auto bits = std::bit_cast<std::uint64_t>(d);
  return {(bits & fraction_mask) | hidden_bit, static_cast<int>(bits >> fraction_bits) - exponent_bias};
}

// significand x 2^exponent for significand in [2^52, 2^53].
double pack(std::uint64_t significand, int exponent) {
  auto biased = static_cast<std::uint64_t>(exponent + exponent_bias);
  return std::bit_cast<double>((biased << fraction_bits) + (significand - hidden_bit));
}

// Bits 64 and up of value rounded off, to nearest, ties to even; returns
// the number of bits dropped.
int round_to_64_bits(uint128& value) {
  if (value.high == 0) return 0;
  const int dropped = 64 - std::countl_zero(value.high);
  const uint128 one = uint128::from(1);
  const uint128 rest = value & ((one << dropped) - one);
  const uint128 half = one << (dropped - 1);
  value = value >> dropped;
  if (rest > half || (rest == half && (value.low & 1) != 0)) value = value + one;
  return dropped;
}

}  // namespace

std::uint64_t sample_grid::index_in_full(double t) const {
  constexpr std::uint64_t saturated = std::numeric_limits<std::uint64_t>::max();
  if (!(t >= std::numeric_limits<double>::min())) return 0;  // 0, or so small the product is too
  if (t > std::numeric_limits<double>::max()) return saturated;
  unpacked time = unpack(t);
  uint128 product = multiply(time.significand, rate_);
  int exponent = time.exponent + round_to_64_bits(product);
  if (exponent >= 0) return saturated;  // 2^52 or more
  if (exponent <= -128) return 0;
  const uint128 whole = product >> -exponent;
  return whole.high != 0 ? saturated : whole.low;
}

double sample_grid::time_of(std::uint32_t n) const {
  if (n == 0) return 0;
  // The quotient rounded once, and its remainder, exact modulo 2^64 and
  // below rate / 2 in magnitude.
  unpacked once = unpack(static_cast<double>(n) / rate_as_double_);
  int shift = -once.exponent;  // 21 to 85: the quotient lies in [2^-32, 2^32)
  std::uint64_t scaled = shift < 64 ? std::uint64_t{n} << shift : 0;
  auto r = static_cast<std::int64_t>(scaled - once.significand * rate_);
  std::uint64_t m = once.significand;
  std::int64_t magnitude = r < 0 ? -r : r;
  if (2 * magnitude > static_cast<std::int64_t>(rate_) || (m == hidden_bit && r < 0)) return time_in_full(n);
  // The 64-bit rounding lands on a midpoint: the tie goes to the even side.
  constexpr std::int64_t steps = std::int64_t{1} << extra_digits;  // extended values per double
  if (2 * steps * magnitude > (steps - 1) * static_cast<std::int64_t>(rate_) && (m & 1) != 0) m = r < 0 ? m - 1 : m + 1;
  return pack(m, once.exponent);
}

double sample_grid::time_in_full(std::uint32_t n) const {
  return (soft_extended::from_uint32(n) / soft_extended::from_uint32(rate_)).to_double();
}

}  // namespace beepcast
