// The colder half of the software extended arithmetic: products, quotients,
// and sums and conversions that meet a zero, an infinity or the edges of the
// double range. The hot paths are inline in the header.
#include "soft_extended.h"

namespace beepcast {

soft_extended soft_extended::add_special(soft_extended a, soft_extended b) {
  if (!a.is_finite_nonzero() && !a.is_zero()) return a;  // infinity, whatever b is
  if (!b.is_finite_nonzero() && !b.is_zero()) return b;
  if (a.is_zero() && b.is_zero()) return zero(a.negative_ && b.negative_);
  return a.is_zero() ? b : a;
}

soft_extended operator*(soft_extended a, soft_extended b) {
  using wide = soft_extended::wide;
  bool negative = a.negative_ != b.negative_;
  if (a.exponent_ == soft_extended::infinity_exponent ||
      b.exponent_ == soft_extended::infinity_exponent)
    return soft_extended::infinity(negative);
  if (a.is_zero() || b.is_zero()) return soft_extended::zero(negative);
  // The 128-bit product is exact; its top bit is bit 126 or 127.
  wide product = wide{a.significand_} * b.significand_;
  return soft_extended::round_to_64_bits(negative, a.exponent_ + b.exponent_ + 1, product);
}

soft_extended operator/(soft_extended a, soft_extended b) {
  using wide = soft_extended::wide;
  bool negative = a.negative_ != b.negative_;
  if (a.exponent_ == soft_extended::infinity_exponent || b.is_zero())
    return soft_extended::infinity(negative);  // x / 0 is an infinity of the quotient's sign
  if (a.is_zero() || b.exponent_ == soft_extended::infinity_exponent)
    return soft_extended::zero(negative);
  // Scale the dividend so that the quotient has exactly 64 bits, then round
  // on the remainder: twice the remainder against the divisor. A quotient
  // of two 64-bit significands is never exactly halfway between two
  // 64-bit values, so there is no tie to break.
  bool dividend_smaller = a.significand_ < b.significand_;
  wide dividend = wide{a.significand_} << (dividend_smaller ? 64 : 63);
  std::int32_t exponent = a.exponent_ - b.exponent_ - (dividend_smaller ? 1 : 0);
  auto quotient = static_cast<std::uint64_t>(dividend / b.significand_);
  auto remainder = static_cast<std::uint64_t>(dividend - wide{quotient} * b.significand_);
  if (remainder > b.significand_ - remainder) {  // 2r > d, without overflow
    if (++quotient == 0) {
      quotient = soft_extended::top_bit;
      ++exponent;
    }
  }
  if (exponent > soft_extended::max_exponent) return soft_extended::infinity(negative);
  if (exponent < soft_extended::min_exponent) return soft_extended::zero(negative);
  return {negative, exponent, quotient};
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
