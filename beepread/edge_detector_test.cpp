// The edge detector finds the same edges, and averages the same filtered
// samples between them, however the samples come in: whole, in buffers of
// odd sizes, one at a time, or as one channel of two; and when it is
// retuned while it runs. Where the signal dips, it follows it as far as
// the noise floor allows.
#include "beepread/edge_detector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace beepread {
namespace {

constexpr double rate = 44100;
constexpr int half = 11;  // frames of a short pulse's half; a long one's are twice it
constexpr double period = 2 * half;
constexpr std::size_t pulses = 1500;
constexpr std::size_t retune_edge = 400, untune_edge = 2200;  // edges at which the run retunes

// Short and long pulses in a fixed pattern, rounded off and with a little
// noise, as a cassette gives them.
std::vector<float> tape_signal() {
  std::vector<float> s;
  std::uint32_t noise = 1;
  float smooth = 0;
  for (std::size_t p = 0; p < pulses; ++p) {
    const int length = (p * 7 % 5) < 2 ? 2 * half : half;
    for (int i = 0; i < 2 * length; ++i) {
      noise = noise * 1664525u + 1013904223u;
      smooth += 0.4f * ((i < length ? 0.6f : -0.6f) - smooth);
      s.push_back(smooth + static_cast<float>(noise >> 8) / 16777216.0f * 0.04f - 0.02f);
    }
  }
  return s;
}

struct found {
  edge e;
  float mean;  // of the filtered samples over the two short pulses' halves before the edge
};

// The edges of `frames` frames `stride` floats apart, run in buffers of
// the sizes in `chunks`, in turn.
std::vector<found> run(const float* samples, std::size_t frames, std::size_t stride,
                       const std::vector<std::size_t>& chunks) {
  edge_detector d(rate, {.smoothing_hz = 0, .high_pass_per_long = 0.25, .low_pass_per_short = 1.5, .hysteresis = 0.2f});
  std::vector<found> edges;
  const auto on_edge = [&](const edge& e) {
    edges.push_back({e, d.mean_between(e.time - 2.5 * period, e.time - 0.5 * period)});
    if (edges.size() == retune_edge) d.tune(period);
    if (edges.size() == untune_edge) d.tune(0);
  };
  for (std::size_t i = 0, c = 0; i < frames; ++c) {
    const std::size_t n = std::min(chunks[c % chunks.size()], frames - i);
    d.run(samples + i * stride, n, stride, on_edge);
    i += n;
  }
  return edges;
}

TEST(edge_detector, finds_the_same_edges_however_the_samples_come) {
  const std::vector<float> mono = tape_signal();
  std::vector<float> stereo;
  for (float x : mono) stereo.insert(stereo.end(), {0.0f, x});
  // The reference: every sample on its own.
  const std::vector<found> reference = run(mono.data(), mono.size(), 1, {1});
  ASSERT_GT(reference.size(), untune_edge + 100);
  struct way {
    const char* name;
    std::size_t stride;
    std::vector<std::size_t> chunks;
  };
  const way ways[] = {
      {"whole", 1, {mono.size()}},
      {"odd sizes", 1, {1, 3, 4099, 5, 16383, 7, 2, 16384}},
      {"buffers shorter than a pulse", 1, {13, 6}},
      {"right channel", 2, {4096, 333}},
  };
  for (const way& w : ways) {
    const float* samples = w.stride == 1 ? mono.data() : stereo.data() + 1;
    const std::vector<found> edges = run(samples, mono.size(), w.stride, w.chunks);
    ASSERT_EQ(edges.size(), reference.size()) << w.name;
    for (std::size_t i = 0; i < edges.size(); ++i) {
      const found &mine = edges[i], &theirs = reference[i];
      ASSERT_EQ(mine.e.rising, theirs.e.rising) << w.name << " edge " << i;
      // A tuning takes effect from the next block of four samples, not the
      // next sample: the edges just after it, and the filtered samples
      // before them, move a little.
      constexpr std::size_t settling = 6;  // edges
      const bool after_tuning =
          (i >= retune_edge && i < retune_edge + settling) || (i >= untune_edge && i < untune_edge + settling);
      ASSERT_NEAR(mine.e.time, theirs.e.time, after_tuning ? 0.25 : 0.05) << w.name << " edge " << i;
      // Known once the samples reach back that far, wherever the buffers
      // ended.
      if (theirs.e.time < 3 * period) continue;
      ASSERT_FALSE(std::isnan(mine.mean)) << w.name << " edge " << i;
      ASSERT_NEAR(mine.mean, theirs.mean, after_tuning ? 0.1 : 0.01) << w.name << " edge " << i;
    }
  }
}

// Short pulses whose level falls by `depth_db` and comes back, smoothly,
// over `dip_frames` from `dip_start` on: worn oxide.
std::vector<float> dipped_signal(double depth_db, std::size_t dip_start, std::size_t dip_frames) {
  constexpr double pi = 3.14159265358979323846;
  std::vector<float> s;
  float smooth = 0;
  for (std::size_t p = 0; p < pulses; ++p)
    for (int i = 0; i < 2 * half; ++i) {
      smooth += 0.4f * ((i < half ? 0.6f : -0.6f) - smooth);
      s.push_back(smooth);
    }
  const double floor = std::pow(10.0, -depth_db / 20);
  for (std::size_t i = 0; i < dip_frames; ++i) {
    const double hann = 0.5 - 0.5 * std::cos(2 * pi * static_cast<double>(i) / static_cast<double>(dip_frames - 1));
    s[dip_start + i] *= static_cast<float>(1 - (1 - floor) * hann);
  }
  return s;
}

TEST(edge_detector, follows_a_dip_only_as_far_as_the_noise_floor_allows) {
  // 30 dB for 60 ms in the middle: at its bottom the filtered level is
  // about 0.015, and the usual margin, following slowly, stays far above.
  constexpr std::size_t dip_start = pulses * half, dip_frames = 2646;
  const std::vector<float> dipped = dipped_signal(30, dip_start, dip_frames);
  const auto edges_of = [&](double dip_pulses, float floor) {
    edge_detector d(rate, {.smoothing_hz = 0,
                           .high_pass_per_long = 0.25,
                           .low_pass_per_short = 1.5,
                           .hysteresis = 0.2f,
                           .dip_pulses = dip_pulses});
    d.tune(period);
    if (floor >= 0) d.set_noise_floor(floor);
    std::vector<edge> edges;
    d.run(dipped.data(), dipped.size(), 1, [&](const edge& e) { edges.push_back(e); });
    return edges;
  };
  // Every half pulse ends in an edge, the dip's too, where the floor lies
  // far enough below its bottom; faint ones only within the dip, where the
  // signal came near the floor.
  constexpr std::size_t every_edge = 2 * pulses;
  const auto faint_outside_the_dip = [&](const std::vector<edge>& edges) {
    return std::count_if(edges.begin(), edges.end(), [&](const edge& e) {
      return e.faint &&
             (e.time < static_cast<double>(dip_start) || e.time > static_cast<double>(dip_start + dip_frames));
    });
  };
  const auto faint = [](const std::vector<edge>& edges) {
    return std::count_if(edges.begin(), edges.end(), [](const edge& e) { return e.faint; });
  };
  struct dip_case {
    const char* name;
    double dip_pulses;
    float floor;  // negative: none known
    bool every_edge;
    bool some_faint;
  };
  const dip_case cases[] = {
      {"not following dips", 0, 1e-4f, false, false},
      {"no noise floor known", 3, -1, false, false},
      {"far above the floor", 3, 1e-4f, true, false},
      {"near the floor", 3, 2e-3f, true, true},
      {"the floor above the dip's bottom", 3, 5e-3f, false, true},
  };
  for (const dip_case& c : cases) {
    const std::vector<edge> edges = edges_of(c.dip_pulses, c.floor);
    EXPECT_EQ(edges.size() == every_edge, c.every_edge) << c.name << ": " << edges.size() << " edges";
    EXPECT_EQ(faint(edges) > 0, c.some_faint) << c.name;
    EXPECT_EQ(faint_outside_the_dip(edges), 0) << c.name;
  }
}

}  // namespace
}  // namespace beepread
