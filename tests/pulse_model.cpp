// The frame-by-frame pulse model of the tests.
#include "tests/pulse_model.h"

#include <limits>

namespace reference {

using beepcast::soft_extended;

namespace {

soft_extended ext(double d) { return soft_extended::from_double(d); }

}  // namespace

pulse_model::pulse_model(std::uint32_t rate, double start_time)
    : rate_(soft_extended::from_uint32(rate)), period_(soft_extended::from_uint32(1) / rate_), time_(start_time) {}

double pulse_model::step(double t) const { return (ext(t) + period_).to_double(); }

std::uint64_t pulse_model::index_of(double t) const {
  const soft_extended product = rate_ * ext(t);
  // 2^31 is the first value that a signed 32-bit result cannot hold, so the test has to come
  // before to_int32().
  if (!(product < soft_extended::from_uint32(0x80000000u))) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(product.to_int32());
}

double pulse_model::time_of(std::uint32_t n) const { return (soft_extended::from_uint32(n) / rate_).to_double(); }

// Both ends are measured from the snapped start, so rounding up the high half shortens the low
// one. At rate 8 from time 0, a half-width of 0.3125 gives 3 high frames (up to 0.375) and 2 low
// ones (up to 0.625). A time exactly on an end adds no frame.
pulse_model::split pulse_model::pulse(double half_width) {
  const auto index = static_cast<std::uint32_t>((rate_ * ext(time_)).to_int32());
  const soft_extended start = ext(time_of(index));
  const soft_extended width = ext(half_width);
  split frames;
  for (; start + width > ext(time_); ++frames.high) time_ = step(time_);
  for (; (width + width) + start > ext(time_); ++frames.low) time_ = step(time_);
  return frames;
}

}  // namespace reference
