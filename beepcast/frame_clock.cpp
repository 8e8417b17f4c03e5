// Stepping the running time in double arithmetic without changing a result.
//
// A step rounds t + q (q = 1/rate in soft_extended precision) first to 64 bits,
// then to a double. Take t in a binade [top/2, top) of doubles, with u the
// spacing of doubles there, and a sum t + q that stays below top by more
// than u. Then t is a multiple of u, so the first rounding adds to t the
// same rounded q whatever t is, and the second rounding depends on t only
// through a tie, which it breaks to an even multiple of u. The result of a
// step that starts and ends in the binade is therefore even whenever ties
// occur, and every step from such a result adds one and the same increment
// d, itself a multiple of u. The clock learns d from one such step and then
// takes every step from below top - d - u as t + d. Those sums, and t + k*d
// for a leap of k steps, stay below top and are multiples of u, so a double
// holds them exactly: plain double additions give the very same running
// times. Steps near top, and the first steps of each binade, go through
// the full arithmetic.
#include "beepcast/frame_clock.h"

#include <cfloat>
#include <cmath>

namespace beepcast {

static_assert(FLT_EVAL_METHOD == 0, "doubles must round at every operation (on 32-bit x86: -msse2 -mfpmath=sse)");

namespace {

constexpr int double_digits = 53;

// The power of two above the binade of t (0 for 0): t lies in [top/2, top).
double binade_top(double t) {
  if (t == 0) return 0;
  int exponent = 0;
  std::frexp(t, &exponent);
  return std::ldexp(1.0, exponent);
}

// The spacing of doubles in the binade below `top`.
double spacing_below(double top) { return std::ldexp(top, -double_digits); }

}  // namespace

frame_clock::frame_clock(std::uint32_t rate, double start_time)
    : period_(soft_extended::from_uint32(1) / soft_extended::from_uint32(rate)),
      time_(start_time),
      top_(binade_top(start_time)) {}

std::uint64_t frame_clock::advance_stepwise(double end) {
  std::uint64_t frames = 0;
  while (time_ < end) {
    if (time_ < steady_limit_) {
      frames += steady_steps(end < steady_limit_ ? end : steady_limit_);
    } else {
      step();
      ++frames;
    }
  }
  return frames;
}

void frame_clock::step() {
  const double before = time_;
  time_ = (soft_extended::from_double(before) + period_).to_double();
  if (!(time_ < top_)) {  // into the next binade: its increment is still to learn
    top_ = binade_top(time_);
    settled_ = false;
    steady_limit_ = 0;
    return;
  }
  if (settled_) {
    steady_step_ = time_ - before;  // exact: both lie in one binade
    steady_reciprocal_ = 1 / steady_step_;
    steady_limit_ = (top_ - spacing_below(top_)) - steady_step_;
  }
  settled_ = true;
}

// Steps of the steady increment until the running time reaches `target`,
// which lies above it and at or below the steady limit. Every sum compared
// below the limit is exact; one past it may round, but only upward of the
// target, so each comparison has the exact sum's answer.
std::uint64_t frame_clock::steady_steps(double target) {
  const double start = time_;
  auto after = [&](std::int64_t steps) { return start + static_cast<double>(steps) * steady_step_; };
  // The quotient is within a hair of the exact one, so its truncation plus
  // one is the count or off by one.
  auto steps = static_cast<std::int64_t>((target - start) * steady_reciprocal_) + 1;
  while (after(steps) < target) ++steps;
  while (steps > 1 && !(after(steps - 1) < target)) --steps;
  time_ = after(steps);
  return static_cast<std::uint64_t>(steps);
}

}  // namespace beepcast
