/*
 * Renders whole signals into a counting sink and checks that the frames written lie between the
 * bounds computed from settings and input size alone. The bracketing test crosses three inputs
 * with three settings, taking each bound with the size known and again without it. The other tests
 * check the length limits at their edges and apply them to computed bounds.
 */
#include "beepcast/signal_length.h"

#include <gtest/gtest.h>

#include "beepcast/framing.h"
#include "beepcast/signal_limits.h"

namespace beepcast {
namespace {

TEST(signal_limits, frame_grid_and_data_size) {
  EXPECT_FALSE(exceeds_signal_limits(frame_limit - 1, 1));
  EXPECT_TRUE(exceeds_signal_limits(frame_limit, 1));
  EXPECT_FALSE(exceeds_signal_limits(2147483629, 2));  // 4294967258 bytes
  // Two bytes past max_data_size's neighbour: 4294967260 exceeds 4294967259, while the frame count
  // is still below frame_limit, so the size rule alone decides.
  EXPECT_TRUE(exceeds_signal_limits(2147483630, 2));
  EXPECT_FALSE(exceeds_signal_limits(1073741814, 4));  // 4294967256 bytes
  EXPECT_TRUE(exceeds_signal_limits(1073741815, 4));
}

std::uint64_t frames_of(const std::string& input, const settings& s) {
  memory_source in(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  counting_sink out;
  pulse_writer pulses(s, out);
  render_signal(in, s, pulses);
  return pulses.frames_written();
}

TEST(signal_frame_bounds, bracket_the_frames_rendered) {
  settings defaults;
  settings odd_rate;
  odd_rate.sampling_rate = 44100;
  odd_rate.stop_bits = 3;
  odd_rate.with_information_block = false;
  settings slow;
  slow.sampling_rate = 4000;
  // Bits all alike strain the bounds most, since one bound takes every bit as short and the other
  // as long.
  const std::string inputs[] = {std::string(128, '\0'), std::string(300, '\xFF'), std::string(128, '\x0F') + "data"};
  for (const settings& s : {defaults, odd_rate, slow}) {
    for (const std::string& input : inputs) {
      std::uint64_t frames = frames_of(input, s);
      frame_bounds bounds = signal_frame_bounds(s, input.size());
      EXPECT_LE(bounds.least, frames) << s.sampling_rate << " " << input.size();
      EXPECT_GE(bounds.most, frames) << s.sampling_rate << " " << input.size();
      EXPECT_LE(signal_frame_bounds(s, std::nullopt).least, frames);
      EXPECT_EQ(signal_frame_bounds(s, std::nullopt).most, unbounded_frames);
    }
  }
}

TEST(signal_frame_bounds, a_huge_rate_makes_the_lead_in_alone_too_long) {
  settings s;
  // A short pulse is now about 2 x 4000000000 x 0.00025 = 2000000 frames, so some 1074 of them
  // reach frame_limit.
  s.sampling_rate = 4000000000u;
  EXPECT_TRUE(exceeds_signal_limits(signal_frame_bounds(s, std::nullopt).least, 1));
  s.sampling_rate = 2000000;  // the shortest signal, the second lead-in, is 11 s
  s.with_information_block = false;
  EXPECT_FALSE(exceeds_signal_limits(signal_frame_bounds(s, 0).most, 1));
}

}  // namespace
}  // namespace beepcast
