// Software arithmetic with a 64-bit significand (the x87 extended format's
// precision and rounding), for machines whose long double is another format.
#pragma once

#include <cstdint>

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
  std::int32_t to_int32() const;

 private:
  // The representation is the implementation's own; see soft_extended.cpp.
  bool negative_ = false;
  std::int32_t exponent_ = 0;     // value = significand * 2^(exponent - 63)
  std::uint64_t significand_ = 0; // top bit set for every finite non-zero value
  bool infinite_ = false;
};

}  // namespace beepcast
