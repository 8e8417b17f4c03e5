// Unsigned 128-bit integers written out as two 64-bit halves, for the few
// wide steps of the pulse arithmetic: exact products of two significands,
// alignment before a sum, and a quotient of 64 bits. Plain C++ on every
// target, 32-bit ones included; none of it lies on the per-frame path.
#pragma once

#include <bit>
#include <cstdint>

namespace beepcast {

struct uint128 {
  std::uint64_t high = 0;
  std::uint64_t low = 0;

  static constexpr uint128 from(std::uint64_t value) { return {0, value}; }

  friend constexpr bool operator==(uint128 a, uint128 b) = default;
  friend constexpr bool operator<(uint128 a, uint128 b) {
    return a.high < b.high || (a.high == b.high && a.low < b.low);
  }
  friend constexpr bool operator>(uint128 a, uint128 b) { return b < a; }

  friend constexpr uint128 operator+(uint128 a, uint128 b) {
    std::uint64_t low = a.low + b.low;
    return {a.high + b.high + (low < a.low ? 1 : 0), low};
  }
  friend constexpr uint128 operator-(uint128 a, uint128 b) {
    return {a.high - b.high - (a.low < b.low ? 1 : 0), a.low - b.low};
  }
  friend constexpr uint128 operator|(uint128 a, uint128 b) { return {a.high | b.high, a.low | b.low}; }
  friend constexpr uint128 operator&(uint128 a, uint128 b) { return {a.high & b.high, a.low & b.low}; }

  // Shifts by 0 to 127 places.
  friend constexpr uint128 operator<<(uint128 a, int n) {
    if (n == 0) return a;
    if (n >= 64) return {a.low << (n - 64), 0};
    return {(a.high << n) | (a.low >> (64 - n)), a.low << n};
  }
  friend constexpr uint128 operator>>(uint128 a, int n) {
    if (n == 0) return a;
    if (n >= 64) return {0, a.high >> (n - 64)};
    return {a.high >> n, (a.low >> n) | (a.high << (64 - n))};
  }

  constexpr int countl_zero() const { return high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(low); }
};

// The exact product, from four products of 32-bit halves.
constexpr uint128 multiply(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t half_mask = 0xFFFFFFFF;
  const std::uint64_t a_low = a & half_mask, a_high = a >> 32;
  const std::uint64_t b_low = b & half_mask, b_high = b >> 32;
  const std::uint64_t low_low = a_low * b_low;
  const std::uint64_t high_low = a_high * b_low;
  const std::uint64_t low_high = a_low * b_high;
  const std::uint64_t high_high = a_high * b_high;
  // The middle column: three terms below 2^32 each, so no carry is lost.
  const std::uint64_t middle = (low_low >> 32) + (high_low & half_mask) + (low_high & half_mask);
  return {high_high + (high_low >> 32) + (low_high >> 32) + (middle >> 32), (middle << 32) | (low_low & half_mask)};
}

struct quotient_and_remainder {
  std::uint64_t quotient;
  std::uint64_t remainder;
};

// dividend / divisor for a quotient below 2^64 (dividend.high < divisor),
// one bit at a time.
constexpr quotient_and_remainder divide(uint128 dividend, std::uint64_t divisor) {
  std::uint64_t remainder = dividend.high;
  std::uint64_t quotient = 0;
  for (int bit = 63; bit >= 0; --bit) {
    // The remainder stays below the divisor; shifted, it may need a 65th bit.
    const bool carry = (remainder >> 63) != 0;
    remainder = (remainder << 1) | ((dividend.low >> bit) & 1);
    if (carry || remainder >= divisor) {
      remainder -= divisor;
      quotient |= std::uint64_t{1} << bit;
    }
  }
  return {quotient, remainder};
}

}  // namespace beepcast
