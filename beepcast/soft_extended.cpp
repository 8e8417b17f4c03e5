// The colder half of the software extended arithmetic: quotients, the sums
// and products that the inline paths leave, and conversions to double at
// the edges of its range.
#include "beepcast/soft_extended.h"

#include <bit>
#include <utility>

namespace beepcast {

// The value bits * 2^(exponent - 127), bits non-zero (a low bit may stand
// for any non-zero remainder below it), rounded to 64 significant bits.
soft_extended soft_extended::round_to_64_bits(bool negative, std::int32_t exponent, uint128 bits) {
  const int shift = bits.countl_zero();
  bits = bits << shift;
  return rounded(negative, exponent - shift, bits.high, bits.low);
}

// Any sum; the inline path leaves it those with equal exponents, with
// exponents far apart or one apart across opposite signs, and those with
// zeros and infinities.
soft_extended soft_extended::add(soft_extended a, soft_extended b) {
  constexpr int headroom = 62;  // bits below each significand: room to align and borrow
  if (!a.is_finite_nonzero() || !b.is_finite_nonzero()) {
    if (!a.is_finite_nonzero() && !a.is_zero()) return a;  // infinity, whatever b is
    if (!b.is_finite_nonzero() && !b.is_zero()) return b;
    if (a.is_zero() && b.is_zero()) return zero(a.negative_ && b.negative_);
    return a.is_zero() ? b : a;
  }
  if (a.magnitude_below(b)) std::swap(a, b);
  auto distance = static_cast<std::uint32_t>(a.exponent_ - b.exponent_);
  // Below a quarter of a's last unit, b cannot move the rounded result,
  // not even down across a power of two, where the units halve.
  if (distance > 65) return a;
  const uint128 larger = uint128::from(a.significand_) << headroom;
  const uint128 full = uint128::from(b.significand_) << headroom;
  uint128 smaller = full >> static_cast<int>(distance);
  if ((smaller << static_cast<int>(distance)) != full)
    smaller = smaller | uint128::from(1);  // lost bits live on as a sticky bit
  const uint128 bits = a.negative_ == b.negative_ ? larger + smaller : larger - smaller;
  if (bits == uint128{}) return zero(false);  // x + (-x) is +0 when rounding to nearest
  return round_to_64_bits(a.negative_, a.exponent_ + (127 - 63 - headroom), bits);
}

soft_extended soft_extended::multiply_special(soft_extended a, soft_extended b) {
  bool negative = a.negative_ != b.negative_;
  if (a.exponent_ == infinity_exponent || b.exponent_ == infinity_exponent) return infinity(negative);
  return zero(negative);
}

soft_extended operator/(soft_extended a, soft_extended b) {
  bool negative = a.negative_ != b.negative_;
  if (a.exponent_ == soft_extended::infinity_exponent || b.is_zero())
    return soft_extended::infinity(negative);  // x / 0 is an infinity of the quotient's sign
  if (a.is_zero() || b.exponent_ == soft_extended::infinity_exponent) return soft_extended::zero(negative);
  // Scale the dividend so that the quotient has exactly 64 bits, then round
  // on the remainder: twice the remainder against the divisor. A quotient
  // of two 64-bit significands is never exactly halfway between two
  // 64-bit values, so there is no tie to break.
  bool dividend_smaller = a.significand_ < b.significand_;
  const uint128 dividend = uint128::from(a.significand_) << (dividend_smaller ? 64 : 63);
  std::int32_t exponent = a.exponent_ - b.exponent_ - (dividend_smaller ? 1 : 0);
  const auto [quotient, remainder] = divide(dividend, b.significand_);
  // Only above or below half matters: stand in for the remainder with a
  // fraction on the same side.
  std::uint64_t rest = remainder > b.significand_ - remainder ? ~std::uint64_t{0} : 0;
  return soft_extended::rounded(negative, exponent, quotient, rest);
}

// Zeros, infinities, values beyond the double range and values that land on
// the subnormal grid of 2^-1074.
double soft_extended::to_double_special() const {
  constexpr int max_double_exponent = 1023;
  constexpr int lowest_bit_exponent = -1074;
  std::uint64_t sign = std::uint64_t{negative_} << 63;
  constexpr std::uint64_t infinity_bits = std::uint64_t{0x7FF} << 52;
  if (exponent_ > max_double_exponent) return std::bit_cast<double>(sign | infinity_bits);
  if (is_zero()) return std::bit_cast<double>(sign);
  // The value in units of 2^-1074 is significand >> shift, shift >= 12.
  std::int64_t shift = std::int64_t{63} - (exponent_ - lowest_bit_exponent);
  if (shift > 64) return std::bit_cast<double>(sign);  // below half the least subnormal
  std::uint64_t units = shift == 64 ? 0 : significand_ >> shift;
  std::uint64_t rest = shift == 64 ? significand_ : significand_ & ((std::uint64_t{1} << shift) - 1);
  std::uint64_t half = std::uint64_t{1} << (shift - 1);
  // Rounding up past the largest subnormal gives the least normal's bits.
  if (rest > half || (rest == half && (units & 1) != 0)) ++units;
  return std::bit_cast<double>(sign | units);
}

}  // namespace beepcast
