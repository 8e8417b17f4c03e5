// The pulse arithmetic as the signal is defined, one sample frame at a time
// with nothing leapt: the model that the renderer's shortcuts are checked
// against. Each pulse starts on the time of the frame in which the running
// time lies, and each half runs until the running time reaches its nominal
// end; a step adds 1 / rate, all in the 64-bit-significand arithmetic, and
// the running time is kept as a double.
#pragma once

#include <cstdint>

#include "beepcast/soft_extended.h"

namespace reference {

class pulse_model {
 public:
  explicit pulse_model(std::uint32_t rate, double start_time = 0);

  struct split {
    std::uint32_t high = 0;
    std::uint32_t low = 0;
    bool operator==(const split&) const = default;
  };

  // The frames of the next pulse of half-width `half_width` seconds.
  split pulse(double half_width);
  double running_time() const { return time_; }

  // One frame after `t`.
  double step(double t) const;
  // rate x t truncated toward zero; 2^64 - 1 from 2^31 on.
  std::uint64_t index_of(double t) const;
  // The time of frame n, rounded to a double.
  double time_of(std::uint32_t n) const;

 private:
  beepcast::soft_extended rate_;
  beepcast::soft_extended period_;
  double time_;
};

}  // namespace reference
