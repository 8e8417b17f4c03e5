// Arithmetic with a 64-bit significand, rounded to nearest with ties to even:
// the precision in which every pulse length is worked out. Where the
// compiler's long double is that format it is used directly; elsewhere (or
// when BEEPCAST_SOFT_EXTENDED is set) an exact software version stands in,
// so that every machine renders the same samples.
#pragma once

#include <cstdint>
#include <limits>

#include "soft_extended.h"

namespace beepcast {

// The native backend: a thin wrapper over an x87-style long double.
class native_extended {
 public:
  native_extended() = default;
  static native_extended from_double(double d) { return native_extended(d); }
  static native_extended from_uint32(std::uint32_t u) { return native_extended(u); }
  static native_extended from_int32(std::int32_t i) { return native_extended(i); }

  friend native_extended operator+(native_extended a, native_extended b) { return native_extended(a.v_ + b.v_); }
  friend native_extended operator*(native_extended a, native_extended b) { return native_extended(a.v_ * b.v_); }
  friend native_extended operator/(native_extended a, native_extended b) { return native_extended(a.v_ / b.v_); }
  friend bool operator<(native_extended a, native_extended b) { return a.v_ < b.v_; }
  friend bool operator>(native_extended a, native_extended b) { return a.v_ > b.v_; }
  friend bool operator==(native_extended a, native_extended b) { return a.v_ == b.v_; }

  double to_double() const { return static_cast<double>(v_); }
  // Truncated toward zero; the caller keeps the value within 32 bits.
  std::int32_t to_int32() const { return static_cast<std::int32_t>(v_); }

 private:
  explicit native_extended(long double v) : v_(v) {}
  long double v_ = 0;
};

constexpr bool native_long_double_is_extended = std::numeric_limits<long double>::digits == 64;

#if defined(BEEPCAST_SOFT_EXTENDED)
using extended = soft_extended;
#else
using extended = std::conditional_t<native_long_double_is_extended, native_extended, soft_extended>;
#endif

}  // namespace beepcast
