// The plain trigger finds the crossings of a clean signal to a fraction of
// a frame, whatever its offset, however the samples come in, and lets a
// ripple within its margin pass.
#include "beepread/plain_trigger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace beepread {
namespace {

constexpr double rate = 44100;
constexpr int half = 11;  // frames
constexpr int ramp = 4;   // frames from one level to the other
constexpr float offset = 0.3f;
constexpr int halves = 4000;

// Halves of a square wave around `offset`, each ending in a straight ramp
// to the other level, with a ripple far inside the trigger's margin.
std::vector<float> square_wave() {
  std::vector<float> s;
  for (int h = 0; h < halves; ++h) {
    const float from = h % 2 == 0 ? -0.5f : 0.5f;
    for (int i = 0; i < half - ramp; ++i) s.push_back(offset + from + (i % 2 == 0 ? 0.03f : -0.03f));
    for (int i = 0; i < ramp; ++i) s.push_back(offset + from - 2 * from * static_cast<float>(i + 1) / ramp);
  }
  return s;
}

std::vector<edge> edges_of(const float* samples, std::size_t frames, std::size_t stride, std::size_t chunk) {
  plain_trigger t(rate);
  std::vector<edge> found;
  for (std::size_t i = 0; i < frames; i += chunk)
    t.run(samples + i * stride, std::min(chunk, frames - i), stride, [&](const edge& e) { found.push_back(e); });
  return found;
}

TEST(plain_trigger, times_every_crossing_however_the_samples_come) {
  const std::vector<float> wave = square_wave();
  std::vector<float> stereo;
  for (float x : wave) stereo.insert(stereo.end(), {0.0f, x});
  // Whole, in buffers that end between spans, and as the right channel.
  struct way {
    std::size_t stride, chunk;
    const float* samples;
  };
  for (const way& w : {way{1, wave.size(), wave.data()}, way{1, 1000, wave.data()}, way{2, 4096, stereo.data() + 1}}) {
    const std::vector<edge> edges = edges_of(w.samples, wave.size(), w.stride, w.chunk);
    // One edge a half, up and down in turn, once the middle has settled on
    // the offset: where the ramp passes the middle and a fifth of the mean
    // distance from it, the same way up and down.
    constexpr double mean_distance = (0.5 * (half - ramp) + 0.25 + 0 + 0.25 + 0.5) / half;
    constexpr double into = 0.5 + 0.2 * mean_distance;
    int checked = 0;
    for (std::size_t i = 0; i < edges.size(); ++i) {
      const edge& e = edges[i];
      if (i > 0) {
        EXPECT_NE(e.rising, edges[i - 1].rising);
      }
      if (e.time < rate / 4) continue;
      const double ramp_start = std::floor(e.time / half) * half + (half - ramp) - 1;
      EXPECT_NEAR(e.time, ramp_start + into * ramp, 0.03) << w.chunk;
      EXPECT_EQ(e.rising, static_cast<int>(e.time / half) % 2 == 0) << e.time;
      ++checked;
    }
    EXPECT_GE(edges.size(), static_cast<std::size_t>(halves - 8)) << w.chunk;
    EXPECT_GT(checked, halves / 2) << w.chunk;
  }
}

}  // namespace
}  // namespace beepread
