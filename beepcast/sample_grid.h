// The per-pulse arithmetic of the sample grid, worked out exactly with
// integers and doubles: the frame in which the running time lies, the time
// of a frame, and the end of a half. Each gives the value that the
// extended-precision formula gives (rounded to 64 significant bits, to
// nearest, ties to even), so the frame counts do not change; see
// sample_grid.cpp for why.
#pragma once

#include <bit>
#include <cstdint>

#include "beepcast/soft_extended.h"

namespace beepcast {

class sample_grid {
 public:
  explicit sample_grid(std::uint32_t rate) : rate_(rate), rate_as_double_(rate), reciprocal_(1 / rate_as_double_) {}

  // rate x t, formed in extended precision and truncated toward zero; t is
  // 0 or more. Products of 2^52 or more may come back as 2^64 - 1.
  std::uint64_t index_of(double t) const {
    const double product = rate_as_double_ * t;
    if (product < index_shortcut_limit) {
      // Both products round the same exact one; they truncate alike unless
      // the double product is a whole number.
      const auto whole = static_cast<std::int64_t>(product);
      if (static_cast<double>(whole) != product) return static_cast<std::uint64_t>(whole);
    }
    return index_in_full(t);
  }

  // Whether rate x t lies at least 2^-20 inside frame n's stretch of the
  // grid, [n, n + 1) for n below 2^31: far enough that index_of gives n
  // for t and for every time that a straight line from t to another such
  // time passes. The double product is within 2^-22 of the exact one.
  bool clear_of_frame_edges(double t, std::uint64_t n) const {
    constexpr double margin = 0x1p-20;
    const double inside = rate_as_double_ * t - static_cast<double>(n);  // exact: both within a factor of 2
    return inside >= margin && inside <= 1 - margin;
  }

  // n / rate, formed in extended precision and rounded to a double.
  double time_of(std::uint32_t n) const;

  // n / rate within a relative 2^-51.9: n times the rounded reciprocal.
  double rough_time_of(std::uint32_t n) const { return static_cast<double>(n) * reciprocal_; }

 private:
  static constexpr double index_shortcut_limit = 0x1p62;

  std::uint64_t index_in_full(double t) const;
  double time_in_full(std::uint32_t n) const;

  std::uint32_t rate_;
  double rate_as_double_;
  double reciprocal_;
};

// The least double at or above start + span, the sum formed in extended
// precision; start is 0 or more and span above 0. The running time, a
// double, lies before the extended sum exactly when it lies before this
// double, so a half can be counted in double arithmetic.
inline double end_at_or_above(double start, double span) {
  // The exact sum as hi + lo.
  const double hi = start + span;
  const double span_part = hi - start;
  const double start_part = hi - span_part;
  const double lo = (start - start_part) + (span - span_part);
  // Half an extended spacing above hi: its binade's power of two x 2^-64.
  constexpr std::uint64_t exponent_field = std::uint64_t{0x7FF} << 52;
  const auto bits = std::bit_cast<std::uint64_t>(hi);
  const double half_spacing = std::bit_cast<double>(bits & exponent_field) * 0x1p-64;
  return std::bit_cast<double>(bits + (lo > half_spacing ? 1 : 0));  // the next double up
}

}  // namespace beepcast
