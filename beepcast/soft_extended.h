// Arithmetic with a 64-bit significand (the x87 extended format's precision
// and rounding), written out in integers so that every machine works out
// every pulse length alike: the precision in which the signal is defined.
//
// Every operation is exact and then rounded once to 64 significant bits,
// to nearest with ties to even, as x87 arithmetic does at that precision.
// Exponents run over a far wider range than the x87 format's: values with
// 2^-16777216 <= |x| < 2^16777217 are kept exactly, so every result that
// lies in the x87 normal range (2^-16382 <= |x| < 2^16384) equals the x87
// result bit for bit; beyond the wide range a result becomes an infinity or
// a zero of its sign. There are signed zeros and infinities but no NaN: the
// invalid forms (inf - inf, 0 * inf, 0 / 0, inf / inf) never arise in the
// pulse timing, and here give the first operand (sums) or an infinity
// (products and quotients) instead.
//
// The sum, the product, the comparisons and the conversions from and to
// double run for every sample frame or pulse, so their common cases are
// inline.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>
#include <utility>

#include "beepcast/uint128.h"

namespace beepcast {

class soft_extended {
 public:
  soft_extended() = default;
  static soft_extended from_double(double d);
  static soft_extended from_uint32(std::uint32_t u);
  static soft_extended from_int32(std::int32_t i);

  friend soft_extended operator+(soft_extended a, soft_extended b);
  friend soft_extended operator*(soft_extended a, soft_extended b);
  friend soft_extended operator/(soft_extended a, soft_extended b);
  friend bool operator<(soft_extended a, soft_extended b);
  friend bool operator>(soft_extended a, soft_extended b) { return b < a; }
  friend bool operator==(soft_extended a, soft_extended b);

  double to_double() const;
  // Truncated toward zero; values beyond the 32-bit range saturate.
  std::int32_t to_int32() const;

 private:
  static constexpr std::int32_t max_exponent = 1 << 24;
  static constexpr std::int32_t min_exponent = -max_exponent;
  // Zeros and infinities sit below and above every finite exponent, so that
  // magnitudes order by (exponent, significand) alone.
  static constexpr std::int32_t zero_exponent = min_exponent - 1;
  static constexpr std::int32_t infinity_exponent = max_exponent + 1;
  static constexpr std::uint64_t top_bit = std::uint64_t{1} << 63;

  soft_extended(bool negative, std::int32_t exponent, std::uint64_t significand)
      : negative_(negative), exponent_(exponent), significand_(significand) {}
  static soft_extended zero(bool negative) { return {negative, zero_exponent, 0}; }
  static soft_extended infinity(bool negative) { return {negative, infinity_exponent, top_bit}; }

  bool is_zero() const { return exponent_ == zero_exponent; }
  bool is_finite_nonzero() const {
    return static_cast<std::uint32_t>(exponent_ - min_exponent) <=
           static_cast<std::uint32_t>(max_exponent - min_exponent);
  }
  bool magnitude_below(soft_extended other) const {
    return exponent_ < other.exponent_ || (exponent_ == other.exponent_ && significand_ < other.significand_);
  }

  static soft_extended rounded(bool negative, std::int32_t exponent, std::uint64_t significand, std::uint64_t rest);
  static soft_extended round_to_64_bits(bool negative, std::int32_t exponent, uint128 bits);
  static soft_extended add_near(soft_extended larger, soft_extended smaller, std::uint32_t distance);
  static soft_extended subtract_near(soft_extended larger, soft_extended smaller, std::uint32_t distance);
  static soft_extended add(soft_extended a, soft_extended b);
  static soft_extended multiply_special(soft_extended a, soft_extended b);
  double to_double_special() const;

  friend struct soft_extended_probe;  // the unit tests read the exact value

  bool negative_ = false;
  std::int32_t exponent_ = zero_exponent;  // value = significand * 2^(exponent - 63)
  std::uint64_t significand_ = 0;          // top bit set unless the value is zero
};

inline soft_extended soft_extended::from_double(double d) {
  constexpr int fraction_bits = 52;
  constexpr std::uint64_t fraction_mask = (std::uint64_t{1} << fraction_bits) - 1;
  constexpr int exponent_mask = 0x7FF;
  constexpr int exponent_bias = 1023;
  constexpr int subnormal_exponent = 1 - exponent_bias - fraction_bits;  // of the lowest bit

  auto bits = std::bit_cast<std::uint64_t>(d);
  bool negative = (bits >> 63) != 0;
  int biased = static_cast<int>(bits >> fraction_bits) & exponent_mask;
  std::uint64_t fraction = bits & fraction_mask;
  if (biased != 0 && biased != exponent_mask)
    return {negative, biased - exponent_bias, (fraction | (std::uint64_t{1} << fraction_bits)) << 11};
  if (biased == exponent_mask) return infinity(negative);  // NaN has no place here
  if (fraction == 0) return zero(negative);
  int shift = std::countl_zero(fraction);  // subnormal: normalise
  return {negative, subnormal_exponent + 63 - shift, fraction << shift};
}

inline soft_extended soft_extended::from_uint32(std::uint32_t u) {
  if (u == 0) return zero(false);
  int shift = std::countl_zero(std::uint64_t{u});
  return {false, 63 - shift, std::uint64_t{u} << shift};
}

inline soft_extended soft_extended::from_int32(std::int32_t i) {
  soft_extended magnitude = from_uint32(i < 0 ? 0u - static_cast<std::uint32_t>(i) : static_cast<std::uint32_t>(i));
  magnitude.negative_ = i < 0;
  return magnitude;
}

// The value significand + rest / 2^64, in units of 2^(exponent - 63),
// rounded to nearest, ties to even; the significand's top bit is set.
inline soft_extended soft_extended::rounded(bool negative, std::int32_t exponent, std::uint64_t significand,
                                            std::uint64_t rest) {
  if (rest > top_bit || (rest == top_bit && (significand & 1) != 0)) {
    if (++significand == 0) {  // carried out of the top: 1.111...1 became 10.000...0
      significand = top_bit;
      ++exponent;
    }
  }
  if (exponent > max_exponent) return infinity(negative);
  if (exponent < min_exponent) return zero(negative);
  return {negative, exponent, significand};
}

// Two values of one sign whose exponents differ by 1 to 63, as when a
// sample period is added to the running time: the bits of the smaller that
// fall below the larger's last bit decide the rounding.
inline soft_extended soft_extended::add_near(soft_extended larger, soft_extended smaller, std::uint32_t distance) {
  std::uint64_t significand = larger.significand_ + (smaller.significand_ >> distance);
  std::uint64_t rest = smaller.significand_ << (64 - distance);
  std::int32_t exponent = larger.exponent_;
  if (significand < larger.significand_) {  // carried into a 65th bit
    // The lowest bit of rest is 0 while distance < 64, so nothing falls off.
    rest = (significand << 63) | (rest >> 1);
    significand = (significand >> 1) | top_bit;
    ++exponent;
  }
  return rounded(larger.negative_, exponent, significand, rest);
}

// Two values of opposite signs whose exponents differ by 2 to 63: the
// difference loses at most its top bit, and the part of the smaller below
// the larger's last bit is borrowed from that last bit.
inline soft_extended soft_extended::subtract_near(soft_extended larger, soft_extended smaller, std::uint32_t distance) {
  std::uint64_t below = smaller.significand_ << (64 - distance);
  std::uint64_t significand = larger.significand_ - (smaller.significand_ >> distance) - (below != 0 ? 1 : 0);
  std::uint64_t rest = 0 - below;
  std::int32_t exponent = larger.exponent_;
  if ((significand & top_bit) == 0) {  // one place left; the lowest bit of rest is 0
    significand = (significand << 1) | (rest >> 63);
    rest <<= 1;
    --exponent;
  }
  return rounded(larger.negative_, exponent, significand, rest);
}

inline soft_extended operator+(soft_extended a, soft_extended b) {
  if (a.is_finite_nonzero() && b.is_finite_nonzero()) {
    if (a.exponent_ < b.exponent_) std::swap(a, b);
    auto distance = static_cast<std::uint32_t>(a.exponent_ - b.exponent_);
    if (a.negative_ == b.negative_) {
      if (distance - 1 < 63) return soft_extended::add_near(a, b, distance);
    } else if (distance - 2 < 62) {
      return soft_extended::subtract_near(a, b, distance);
    }
  }
  return soft_extended::add(a, b);
}

inline soft_extended operator*(soft_extended a, soft_extended b) {
  if (!a.is_finite_nonzero() || !b.is_finite_nonzero()) return soft_extended::multiply_special(a, b);
  // The 128-bit product is exact; its top bit is bit 126 or 127.
  const uint128 product = multiply(a.significand_, b.significand_);
  std::uint64_t high = product.high;
  std::uint64_t low = product.low;
  std::int32_t exponent = a.exponent_ + b.exponent_ + 1;
  if ((high & soft_extended::top_bit) == 0) {
    high = (high << 1) | (low >> 63);
    low <<= 1;
    --exponent;
  }
  return soft_extended::rounded(a.negative_ != b.negative_, exponent, high, low);
}

inline bool operator<(soft_extended a, soft_extended b) {
  if (a.negative_ != b.negative_) return a.negative_ && !(a.is_zero() && b.is_zero());
  return a.negative_ ? b.magnitude_below(a) : a.magnitude_below(b);
}

inline bool operator==(soft_extended a, soft_extended b) {
  if (a.is_zero() && b.is_zero()) return true;  // +0 == -0
  return a.negative_ == b.negative_ && a.exponent_ == b.exponent_ && a.significand_ == b.significand_;
}

inline double soft_extended::to_double() const {
  constexpr int dropped_bits = 11;  // 64 - 53
  constexpr std::uint64_t dropped_mask = (std::uint64_t{1} << dropped_bits) - 1;
  constexpr std::uint64_t half = std::uint64_t{1} << (dropped_bits - 1);
  constexpr int min_normal_exponent = -1022;
  constexpr int max_double_exponent = 1023;
  if (exponent_ < min_normal_exponent || exponent_ > max_double_exponent) return to_double_special();
  std::uint64_t fraction = significand_ >> dropped_bits;
  std::uint64_t rest = significand_ & dropped_mask;
  // A carry out of the fraction steps into the exponent field, as it should.
  std::uint64_t bits = (static_cast<std::uint64_t>(exponent_ + max_double_exponent - 1) << 52) + fraction;
  if (rest > half || (rest == half && (fraction & 1) != 0)) ++bits;
  return std::bit_cast<double>(bits | (std::uint64_t{negative_} << 63));
}

inline std::int32_t soft_extended::to_int32() const {
  constexpr int max_bits = 31;
  if (exponent_ < 0) return 0;  // zero, or below one in magnitude
  if (exponent_ >= max_bits)    // -2^31 itself lands here too
    return negative_ ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
  auto magnitude = static_cast<std::uint32_t>(significand_ >> (63 - exponent_));
  return negative_ ? static_cast<std::int32_t>(0u - magnitude) : static_cast<std::int32_t>(magnitude);
}

}  // namespace beepcast
