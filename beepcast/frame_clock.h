// The running time of the signal, advanced one sample frame at a time: a
// step turns t into t + 1/rate, the quotient and the sum formed in extended
// precision and the sum rounded to a double. Counting the frames until the
// running time reaches the end of a half is the hot path of rendering, so
// the clock takes most steps in plain double arithmetic instead, where that
// gives the very same running times (see frame_clock.cpp).
#pragma once

#include <cstdint>

#include "beepcast/soft_extended.h"

namespace beepcast {

class frame_clock {
 public:
  frame_clock(std::uint32_t rate, double start_time);

  // The time of the next frame to be written.
  double time() const { return time_; }

  // Steps frame by frame while `end` lies after the running time; returns
  // the number of frames. `expected` is a guess at that number (the frames
  // of the last such half), settled at once when it is right.
  std::uint64_t advance_to(double end, std::uint64_t expected = 0) {
    if (end <= steady_limit_ && time_ < end) {
      // Both sums are exact where the comparisons need them to be (see
      // steady_steps).
      const double steps = static_cast<double>(static_cast<std::int64_t>(expected));
      const double after = time_ + steps * steady_step_;
      if (after >= end && time_ + (steps - 1) * steady_step_ < end) {
        time_ = after;
        return expected;
      }
    }
    return advance_stepwise(end);
  }

  // Takes a whole pulse of `high` then `low` frames where the ends of its
  // halves are known only roughly, within `slack` of `high_end` and of
  // `low_end`, but far enough from every frame's time to tell that those
  // are its frames. Returns false, and takes nothing, where they are not.
  bool take_pulse(double high_end, double low_end, double slack, std::uint64_t high, std::uint64_t low) {
    if (!pulse_fits(time_, high_end, low_end, slack, high, low)) return false;
    time_ = time_ + frames_as_double(high + low) * steady_step_;
    return true;
  }

  // The test of take_pulse for a pulse that would start at running time
  // `from`, a steady step's multiple away from the running time.
  bool pulse_fits(double from, double high_end, double low_end, double slack, std::uint64_t high,
                  std::uint64_t low) const {
    if (high == 0 || low == 0 || !(low_end + slack <= steady_limit_)) return false;
    const double high_steps = frames_as_double(high);
    const double steps = high_steps + frames_as_double(low);
    const double step = steady_step_;
    // Below the steady limit these sums are exact; past it they can only
    // round to values that are past the ends as well.
    const bool fits = (from + (high_steps - 1) * step < high_end - slack) &
                      (from + high_steps * step >= high_end + slack) & (from + (steps - 1) * step < low_end - slack);
    return fits && from + steps * step >= low_end + slack;
  }

  // The running time `frames` steady steps on, where all of them are such
  // steps and it lies below the steady limit; false where it does not.
  bool steady_time_after(std::uint64_t frames, double& after) const {
    // Sums below the binade's top are multiples of its spacing, so exact.
    after = time_ + frames_as_double(frames) * steady_step_;
    return time_ < steady_limit_ && after < steady_limit_;
  }

  // Takes `frames` steady steps at once, every one of them known to start
  // below the steady limit.
  void leap(std::uint64_t frames) { time_ = time_ + frames_as_double(frames) * steady_step_; }

  // One frame in the full arithmetic.
  void step();

 private:
  static double frames_as_double(std::uint64_t frames) {
    return static_cast<double>(static_cast<std::int64_t>(frames));
  }
  std::uint64_t advance_stepwise(double end);
  std::uint64_t steady_steps(double target);

  soft_extended period_;  // 1 / rate
  double time_;
  double top_;  // the power of two above the running time's binade (0 for 0)
  // Whether the running time is the result of a step that started and
  // ended in its binade.
  bool settled_ = false;
  // While the running time lies below `steady_limit_`, a step adds exactly
  // `steady_step_`; the limit is 0 while no such step is known.
  double steady_limit_ = 0;
  double steady_step_ = 0;
  double steady_reciprocal_ = 0;  // 1 / steady_step_, for a first guess only
};

}  // namespace beepcast
