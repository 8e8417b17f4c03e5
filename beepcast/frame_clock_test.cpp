#include "beepcast/frame_clock.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/pulse_model.h"

namespace beepcast {
namespace {

// Long runs of frames, across powers of two and from times that no step
// produced, against single steps in the full arithmetic.
TEST(frame_clock, long_advances_reach_the_times_of_single_steps) {
  struct row {
    std::uint32_t rate;
    double start_time;
    double span;  // seconds per advance
  };
  // clang-format off
  const row rows[] = {
      {48000, 1.9, 0.0123},         {44100, 0, 0.5},   {24000, 255.99, 0.003},
      {4051, 10 + 0x1p-49, 0.0021}, {1, 0, 7.5},       {4000000000u, 0.5 - 1e-6, 1e-7},
      {11025, 4095.9, 0.031},
  };
  // clang-format on
  for (const row& r : rows) {
    const reference::pulse_model model(r.rate);
    frame_clock clock(r.rate, r.start_time);
    double t = r.start_time;
    double end = r.start_time;
    for (int i = 0; i < 20; ++i) {
      end += r.span;
      std::uint64_t frames = 0;
      for (; end > t; ++frames) t = model.step(t);
      ASSERT_EQ(clock.advance_to(end), frames) << r.rate << " Hz, advance " << i;
      ASSERT_EQ(clock.time(), t) << r.rate << " Hz, advance " << i;
    }
  }
}

}  // namespace
}  // namespace beepcast
