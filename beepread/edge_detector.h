// Turns the samples of one channel into edges: a high-pass against hum and
// drift, a light low-pass against noise, a trigger with hysteresis relative
// to the local high and low levels, and edge times to a fraction of a frame.
#pragma once

#include <cstdint>

namespace beepread {

struct edge {
  double time;  // in frames from the start of the recording
  bool rising;
};

class edge_detector {
 public:
  // `smoothing_hz`: the low-pass while no pulse width is known; 0 for none.
  edge_detector(double sampling_rate, double smoothing_hz);

  // Fits the filters and the level trackers to a measured short pulse of
  // `period` frames; 0 goes back to the settings for an unknown signal.
  void tune(double period);

  // Feeds one sample; true when it completes an edge, stored in `out`.
  bool feed(float sample, edge& out) {
    double x = sample;
    if (despike_) {
      // The middle one of the last three samples: a lone spike goes, an
      // edge stays where it is.
      const double a = spike1_, b = spike2_;
      spike1_ = b;
      spike2_ = x;
      x = a < b ? (b < x ? b : (a < x ? x : a)) : (a < x ? a : (b < x ? x : b));
    }
    hum1_ += high_pass_ * (x - hum1_);
    x -= hum1_;
    hum2_ += high_pass_ * (x - hum2_);
    x -= hum2_;
    if (smooth_ != 0) {
      stage1_ += smooth_ * (x - stage1_);
      stage2_ += smooth_ * (stage1_ - stage2_);
      x = stage2_;
    }
    ++frame_;
    level_ += slow_ * ((x < 0 ? -x : x) - level_);
    double margin = level_ * hysteresis_fraction;
    if (margin < minimum_margin) margin = minimum_margin;
    if (is_high_ ? x < -margin : x > margin) return flip(x, is_high_ ? -margin : margin, out);
    previous_ = x;
    return false;
  }

  std::int64_t frame() const { return frame_; }

 private:
  bool flip(double x, double threshold, edge& out);

  static constexpr double hysteresis_fraction = 0.2;  // of the distance between the levels
  static constexpr double minimum_margin = 0.002;      // of full scale: digital silence stays still

  double rate_;
  double smoothing_hz_;
  double high_pass_ = 0;
  double smooth_ = 0;  // 0: no low-pass
  bool despike_ = false;
  double spike1_ = 0, spike2_ = 0;
  double fast_ = 0, slow_ = 0;
  double hum1_ = 0, hum2_ = 0;
  double stage1_ = 0, stage2_ = 0;
  double level_ = 0;  // the mean distance from the middle, slowly followed
  double previous_ = 0;
  bool is_high_ = false;
  std::int64_t frame_ = 0;
};

}  // namespace beepread
