// Edges of a clean signal, found cheaply: the samples as they are, against
// a middle and a margin that follow the signal slowly, sixty-four samples
// at a time. No filter: a recording that needs one gives pulses that the parser
// finds doubtful, and the decoder reads it again with its filtered
// readings.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "beepread/edge_detector.h"
#include "beepread/lanes.h"

namespace beepread {

class plain_trigger {
 public:
  explicit plain_trigger(double sampling_rate);

  // Runs `count` samples, `stride` floats apart, and calls
  // `on_edge(const edge&)` for each edge.
  template <class on_edge_call>
  void run(const float* samples, std::size_t count, std::size_t stride, on_edge_call&& on_edge) {
    const float* in = samples;
    if (stride != 1) {
      gathered_.resize(count);
      for (std::size_t i = 0; i < count; ++i) gathered_[i] = samples[i * stride];
      in = gathered_.data();
    }
    std::size_t i = 0;
    for (; i + span <= count; i += span) {
      const float margin = margin_of(level_);
      const lanes high = lanes{} + (middle_ + margin), low = lanes{} + (middle_ - margin);
      std::uint64_t above = 0, below = 0;
      lanes sum{}, distance{};
      for (std::size_t b = 0; b < span_blocks; ++b) {
        const lanes x = load(in + i + b * block_frames);
        above |= std::uint64_t{mask_bits(x > high)} << (b * block_frames);
        below |= std::uint64_t{mask_bits(x < low)} << (b * block_frames);
        sum += x;
        distance += absolute(x - middle_);
      }
      // Each edge is the first crossing of the other side's threshold after
      // the one before.
      for (std::uint64_t next = is_high_ ? below : above; next != 0; next = is_high_ ? below : above) {
        const unsigned k = static_cast<unsigned>(std::countr_zero(next));
        const float before = k == 0 ? previous_ : in[i + k - 1];
        on_edge(flip(before, in[i + k], is_high_ ? low[0] : high[0], frame_ + static_cast<std::int64_t>(i + k)));
        const std::uint64_t passed = ~std::uint64_t{1} << k;
        above &= passed;
        below &= passed;
      }
      previous_ = in[i + span - 1];
      follow(sum, distance);
    }
    for (; i < count; ++i) {
      const float x = in[i], margin = margin_of(level_);
      const float threshold = is_high_ ? middle_ - margin : middle_ + margin;
      if (is_high_ ? x < threshold : x > threshold)
        on_edge(flip(previous_, x, threshold, frame_ + static_cast<std::int64_t>(i)));
      previous_ = x;
    }
    frame_ += static_cast<std::int64_t>(count);
  }

  std::int64_t frame() const { return frame_; }

 private:
  static constexpr std::size_t span_blocks = 16;  // a span's mask fills 64 bits
  static constexpr std::size_t span = span_blocks * block_frames;

  static float margin_of(float level) { return trigger_margin(level, hysteresis); }
  // The middle and the mean distance from it move once a span.
  void follow(lanes sum, lanes distance) {
    constexpr float per_frame = 1.0f / span;
    const float mean = (sum[0] + sum[1] + sum[2] + sum[3]) * per_frame;
    const float away = (distance[0] + distance[1] + distance[2] + distance[3]) * per_frame;
    middle_ += slow_span_ * (mean - middle_);
    level_ += slow_span_ * (away - level_);
  }
  // An edge where `threshold` was crossed between the frame before `frame`
  // (value `before`) and `frame` (value `x`).
  edge flip(float before, float x, float threshold, std::int64_t frame) {
    is_high_ = !is_high_;
    return edge_at(frame, before, x, threshold, is_high_);
  }

  static constexpr float hysteresis = 0.2f;  // of the mean distance from the middle

  float slow_span_;  // the pole of the middle and the level, once a span
  float middle_ = 0, level_ = 0;
  float previous_ = 0;
  bool is_high_ = false;
  std::int64_t frame_ = 0;
  std::vector<float> gathered_;
};

}  // namespace beepread
