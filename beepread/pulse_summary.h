// What a block's pulses looked like, kept as they are read, in memory that
// grows with a block's bytes by a small fraction of them: the lengths of its
// byte pulses as a histogram, and every few bytes the speed and how surely
// they were read. The picture of the tape is drawn from it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace beepread {

struct pulse_summary {
  // Pulse lengths in twentieths of the short pulse measured on the lead-in,
  // rounded, up to past the longest pulse the parser takes.
  static constexpr std::size_t bins = 68;
  static constexpr double bins_per_short = 20;
  // Bytes summarised in one point of the track.
  static constexpr std::size_t track_bytes = 16;

  // Of a few bytes: where the first began (frames), the short pulse as
  // tracked there (frames), the weakest and the mean margin of the bytes
  // (see byte_reading).
  struct point {
    double time;
    float short_period;
    float weakest;
    float mean;
  };

  std::array<std::uint32_t, bins> histogram = {};
  // The short/long threshold, in short pulses of the lead-in, summed over
  // the pulses counted in the histogram.
  double threshold_sum = 0;
  // Of the pulses read short (0) and long (1): how many, and their lengths
  // summed, in short pulses of the lead-in.
  std::array<std::uint64_t, 2> counts = {};
  std::array<double, 2> sums = {};
  std::vector<point> track;

  // A pulse of a byte: `period` and `threshold` in short pulses of the
  // lead-in.
  void pulse(double period, double threshold, bool is_long) {
    const double bin = period * bins_per_short + 0.5;
    ++histogram[bin <= 0 ? 0 : bin >= bins ? bins - 1 : static_cast<std::size_t>(bin)];
    threshold_sum += threshold;
    ++counts[is_long];
    sums[is_long] += period;
  }
  // A byte read whole: its start (frames), margin and the short pulse as
  // tracked (frames).
  void byte(double start, double margin, double short_period) {
    if (in_point_ == 0) {
      track.push_back({start, static_cast<float>(short_period), static_cast<float>(margin), 0});
    }
    point& p = track.back();
    p.weakest = std::min(p.weakest, static_cast<float>(margin));
    p.mean += (static_cast<float>(margin) - p.mean) / static_cast<float>(++in_point_);
    if (in_point_ == track_bytes) in_point_ = 0;
  }
  // Another block's pulses to the same picture.
  void add(const pulse_summary& other) {
    for (std::size_t i = 0; i < bins; ++i) histogram[i] += other.histogram[i];
    threshold_sum += other.threshold_sum;
    for (std::size_t k = 0; k < 2; ++k) counts[k] += other.counts[k], sums[k] += other.sums[k];
    track.insert(track.end(), other.track.begin(), other.track.end());
  }
  void clear() { *this = {}; }

 private:
  std::size_t in_point_ = 0;  // bytes in the last point so far
};

}  // namespace beepread
