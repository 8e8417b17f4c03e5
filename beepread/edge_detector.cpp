// Tuning of the edge detector and the time of an edge.
#include "edge_detector.h"

#include <algorithm>
#include <cmath>

namespace beepread {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double unknown_half_seconds = 100e-6;  // level tracking before a lead-in is measured
constexpr double drift_seconds = 0.05;           // the level of the other half follows this slowly
constexpr double unknown_high_pass_hz = 150;     // below every lead-in, above mains hum
// Against a measured signal: the high-pass a quarter of the way up to a
// long pulse's frequency, the low-pass poles one and a half times the
// short pulse's frequency, which keeps the pulses and drops the noise far
// above them.
constexpr double high_pass_per_long_frequency = 0.25;
constexpr double low_pass_per_short_frequency = 1.5;
constexpr double largest_smoothing = 0.4;  // cycles per frame: above this, no low-pass
constexpr double smallest_despiked_period = 8;  // frames

double pole(double cycles_per_frame) { return 1.0 - std::exp(-2 * pi * cycles_per_frame); }

}  // namespace

edge_detector::edge_detector(double sampling_rate, double smoothing_hz)
    : rate_(sampling_rate), smoothing_hz_(smoothing_hz) {
  tune(0);
}

void edge_detector::tune(double period) {
  slow_ = 1.0 - std::exp(-1.0 / (drift_seconds * rate_));
  double smoothing = 0;
  if (period <= 0) {
    fast_ = 1.0 - std::exp(-1.0 / std::max(1.0, unknown_half_seconds * rate_ * 0.5));
    high_pass_ = pole(unknown_high_pass_hz / rate_);
    smoothing = smoothing_hz_ / rate_;
  } else {
    fast_ = 1.0 - std::exp(-1.0 / std::max(1.0, period / 4));
    high_pass_ = pole(high_pass_per_long_frequency / (2 * period));
    smoothing = low_pass_per_short_frequency / period;
  }
  // Pulses of at least this many frames a half keep their shape through a
  // median of three.
  despike_ = smoothing > 0 && (period <= 0 || period >= smallest_despiked_period);
  const double before = smooth_;
  smooth_ = smoothing > 0 && smoothing < largest_smoothing ? pole(smoothing) : 0;
  if (before == 0 && smooth_ != 0) stage1_ = stage2_ = previous_;
}

bool edge_detector::flip(double x, double threshold, edge& out) {
  // The threshold was crossed between the last frame and this one.
  const double step = x - previous_;
  const double fraction = step != 0 ? std::clamp((threshold - previous_) / step, 0.0, 1.0) : 1.0;
  out.time = static_cast<double>(frame_) - 2.0 + fraction;
  is_high_ = !is_high_;
  out.rising = is_high_;
  previous_ = x;
  return true;
}

}  // namespace beepread
