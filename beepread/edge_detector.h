// Turns the samples of one channel into edges: a median of three against
// spikes, a high-pass against hum and drift, a light low-pass against
// noise, a trigger with hysteresis relative to the local level, and edge
// times to a fraction of a frame. The filters run four samples at a time.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "beepread/lanes.h"

namespace beepread {

struct edge {
  double time;  // in frames from the start of the recording
  bool rising;
  // Found within a dip of the signal, by a margin lowered towards a noise
  // floor that the signal there stood little above: noise may have made it.
  bool faint = false;
};

// How far from the frame holding `before` to the next one, holding `x`,
// the signal crossed `threshold`: a fraction of a frame.
inline float crossing(float before, float x, float threshold) {
  const float step = x - before;
  return step != 0 ? std::clamp((threshold - before) / step, 0.0f, 1.0f) : 1.0f;
}

// The edge where the signal crossed `threshold` between the frame before
// `frame` (holding `before`) and `frame` (holding `x`), frames counted
// from the start of the recording as both edge finders count them; its
// time is the frame before and the fraction of the way on.
inline edge edge_at(std::int64_t frame, float before, float x, float threshold, bool rising) {
  return {static_cast<double>(frame - 1) + static_cast<double>(crossing(before, x, threshold)), rising};
}

// A trigger's margin: `hysteresis` of the mean level, but never so little
// that digital silence moves it (the minimum is of full scale).
inline float trigger_margin(float level, float hysteresis) {
  constexpr float minimum_margin = 0.002f;
  const float m = level * hysteresis;
  return m < minimum_margin ? minimum_margin : m;
}

// How a detector filters and triggers: each reading of a recording has its
// own, so that a signal one of them misreads another may read.
struct detector_settings {
  double smoothing_hz;  // the low-pass while no pulse width is known; 0 for none
  // Against a measured signal: the high-pass corner per long pulse's
  // frequency, the low-pass poles per short pulse's frequency.
  double high_pass_per_long;
  double low_pass_per_short;
  float hysteresis;  // the trigger's margin, a fraction of the mean level
  // Where the signal dips for a moment (worn oxide), a level that follows
  // it within this many short pulses lowers the margin, never below what
  // the noise floor needs (nor at all while it is unknown); 0 for none.
  double dip_pulses = 0;
};

class edge_detector {
 public:
  edge_detector(double sampling_rate, const detector_settings& settings);

  // Fits the filters and the level trackers to a measured short pulse of
  // `period` frames; 0 goes back to the settings for an unknown signal.
  // Takes effect from the next block of four samples.
  void tune(double period);

  // Runs `count` samples, `stride` floats apart, through the detector and
  // calls `on_edge(const edge&)` for each edge; `on_edge` may call tune.
  template <class on_edge_call>
  void run(const float* samples, std::size_t count, std::size_t stride, on_edge_call&& on_edge) {
    gather(samples, count, stride);
    const std::size_t whole = count / block_frames;
    run_start_ = frame_;
    tail_.clear();
    output_.resize(whole);
    states_.resize(whole);
    // Every block filtered ahead with the present tuning; a tuning that an
    // edge brings filters the rest again.
    filter_blocks(0, whole);
    state_array last = state_;
    float previous = previous_;
    float margin = margin_now();
    // The signal turned so that the next edge is a rise past `margin`.
    float sense = is_high_ ? -1.0f : 1.0f;
    lanes distance{};  // from the middle, summed over the blocks since the level last moved
    std::size_t blocks = 0;
    for (std::size_t b = 0; b < whole; ++b) {
      const lanes x = output_[b];
      distance += absolute(x);
      if (++blocks == level_blocks) {
        margin = follow_level(distance, level_blocks);
        distance = lanes{};
        blocks = 0;
      }
      if (!any(x * sense > margin)) {
        previous = x[block_frames - 1];
        continue;
      }
      // An edge in this block, rarely two: lane by lane.
      state_ = std::bit_cast<state_array>(states_[b]);
      const unsigned tunings = tunings_;
      const std::int64_t first = frame_ + static_cast<std::int64_t>(b * block_frames);
      for (std::size_t k = 0; k < block_frames; ++k) {
        if (x[k] * sense > margin) {
          previous_ = previous;
          on_edge(flip(x[k], sense * margin, first + static_cast<std::int64_t>(k)));
          sense = -sense;
        }
        previous = x[k];
      }
      if (tunings == tunings_) {
        state_ = last;
      } else {
        filter_blocks(b + 1, whole);
        last = state_;
      }
    }
    follow_level(distance, blocks);
    previous_ = previous;
    frame_ += static_cast<std::int64_t>(whole * block_frames);
    // The last few samples one at a time.
    for (std::size_t i = whole * block_frames; i < count; ++i) {
      const float x = filter_one(input_.data() + i);
      tail_.push_back(x);
      ++frame_;
      const float threshold = is_high_ ? -margin_now() : margin_now();
      if (is_high_ ? x < threshold : x > threshold) on_edge(flip(x, threshold, frame_ - 1));
      previous_ = x;
    }
    keep_history(count);
    keep_recent();
  }

  std::int64_t frame() const { return frame_; }
  float level() const { return level_; }
  // The noise in the filtered signal, as a mean distance from the middle,
  // measured on a lead-in (see dip_pulses); negative: unknown.
  void set_noise_floor(float floor) { floor_ = floor; }

  // While run calls on_edge: the mean of the filtered samples from `from`
  // to `to` (frames, as edge times count them), when they were filtered
  // in this run or lie among the last recent_frames before it; NaN when
  // they do not.
  float mean_between(double from, double to) const {
    const long filtered = static_cast<long>(output_.size() * block_frames + tail_.size());
    return mean_over(from - static_cast<double>(run_start_), to - static_cast<double>(run_start_), recent_.size(),
                     filtered, [this](long j) { return filtered_at(j); });
  }
  // Likewise of the samples as they came, unfiltered, from `from` to `to`
  // less the low-pass's delay (which edge times keep): where the low-pass
  // smoothed a faint half away, they may still show it.
  float raw_mean_between(double from, double to) const {
    const double first = static_cast<double>(run_start_) + delay_;
    return mean_over(from - first, to - first, recent_raw_.size(), static_cast<long>(input_.size() - history),
                     [this](long j) {
                       return j < 0 ? recent_raw_[recent_raw_.size() - static_cast<std::size_t>(-j)]
                                    : input_[history + static_cast<std::size_t>(j)];
                     });
  }

 private:
  // The states of the four linear stages: two hum trackers, two low-pass
  // stages.
  enum stage { hum1, hum2, stage1, stage2, stages };
  static constexpr std::size_t history = 2;       // samples the median of three looks back
  static constexpr std::size_t level_blocks = 4;  // the level moves once in so many blocks
  // Filtered samples kept from the runs before, so that mean_between
  // reaches over a pulse that began in an earlier buffer: a buffer's worth,
  // far more than three of the longest pulses a lead-in may have.
  static constexpr std::size_t recent_frames = 16384;
  // Within a dip the margin is this fraction of the fast level, which
  // lags a falling signal by a pulse or two; but at least so many times
  // the noise floor (a mean distance from the middle: noise peaks reach
  // about four times it, and a trigger that flips on noise reads noise).
  // Edges found there while the fast level stood below so many times the
  // floor are faint.
  static constexpr float dip_depth = 0.7f;  // of the slow level: the fast one below it is a dip
  static constexpr float dip_hysteresis = 0.1f;
  static constexpr float floor_margin = 4;
  static constexpr float faint_floors = 10;

  // What a block of four samples does to the linear stages: columns of the
  // four outputs and of the next state, for each state and each input.
  struct block_response {
    lanes output_from_state[stages];
    lanes output_from_input[block_frames];
    lanes state_from_state[stages];
    lanes state_from_input[block_frames];
  };

  // The filtered output of four samples; `state` moves past them.
  lanes filter_block(const float* in, lanes& state) const {
    lanes u = load(in + history);
    if (despike_) {
      // The middle one of each three samples: a lone spike goes, an edge
      // stays where it is.
      const lanes a = load(in), b = load(in + 1);
      // Written as the processor's min and max take them.
      const lanes low = a < b ? a : b, high = a > b ? a : b;
      const lanes floor = low > u ? low : u;
      u = floor < high ? floor : high;
    }
    // Sums in pairs: the state's way from one block to the next, the
    // chain that bounds the speed, stays short.
    const block_response& r = response_;
    const auto both = [&](const lanes(&columns)[4], lanes v) {
      return (columns[0] * v[0] + columns[1] * v[1]) + (columns[2] * v[2] + columns[3] * v[3]);
    };
    const lanes out = both(r.output_from_input, u) + both(r.output_from_state, state);
    const lanes next = both(r.state_from_input, u) + both(r.state_from_state, state);
    state = next;
    return out;
  }

  // Follows the mean distance from the middle, `distance` summed over
  // `blocks` blocks; returns the margin of the trigger.
  float follow_level(lanes distance, std::size_t blocks) {
    if (blocks > 0) {
      const float mean =
          (distance[0] + distance[1] + distance[2] + distance[3]) / static_cast<float>(blocks * block_frames);
      level_ += slow_blocks_[blocks] * (mean - level_);
      if (dips_) fast_ += fast_blocks_[blocks] * (mean - fast_);
    }
    return margin_now();
  }
  float margin_of(float level) const { return trigger_margin(level, settings_.hysteresis); }
  // The margin the trigger holds now: inside a dip, lowered towards the
  // fast level, but never below what the noise floor needs (and nowhere
  // lower while no floor is known); edges found with it are faint where
  // the signal stands near the floor.
  float margin_now() {
    const float usual = margin_of(level_);
    faint_ = false;
    if (!dips_ || floor_ < 0 || fast_ >= dip_depth * level_) return usual;
    const float lowered = std::max(trigger_margin(fast_, dip_hysteresis), floor_margin * floor_);
    if (lowered >= usual) return usual;
    faint_ = fast_ < faint_floors * floor_;
    return lowered;
  }

  // Filters blocks `from` to `to` of the input from state_, which moves on.
  void filter_blocks(std::size_t from, std::size_t to);
  float filter_one(const float* in);
  void gather(const float* samples, std::size_t count, std::size_t stride);
  void keep_history(std::size_t count);
  void keep_recent();
  // The filtered sample `j` frames after the start of this run; negative
  // counts back into the runs before.
  float filtered_at(long j) const {
    if (j < 0) return recent_[recent_.size() - static_cast<std::size_t>(-j)];
    const auto i = static_cast<std::size_t>(j);
    return i < output_.size() * block_frames ? output_[i / block_frames][i % block_frames]
                                             : tail_[i - output_.size() * block_frames];
  }
  // The mean of `sample(j)` for the frames `j` from `from` to `to` after
  // the start of this run, when they lie among the `seen` of this run or
  // the `kept` before it; NaN when they do not.
  template <class sample_at>
  static float mean_over(double from, double to, std::size_t kept, long seen, sample_at sample) {
    const long a = std::lround(from), b = std::lround(to);
    if (a < -static_cast<long>(kept) || b <= a || b > seen) return std::nanf("");
    float sum = 0;
    for (long j = a; j < b; ++j) sum += sample(j);
    return sum / static_cast<float>(b - a);
  }
  // An edge where the threshold was crossed between the last frame and
  // `frame`, holding `x`. The filters' delay stays in the time: a pulse is
  // the time between two edges.
  edge flip(float x, float threshold, std::int64_t frame) {
    is_high_ = !is_high_;
    edge e = edge_at(frame, previous_, x, threshold, is_high_);
    e.faint = faint_;
    previous_ = x;
    return e;
  }

  double rate_;
  detector_settings settings_;
  float high_pass_ = 0;  // the pole of both hum trackers
  float smooth_ = 0;     // the pole of both low-pass stages; 0: none
  // The pole of the level tracker, a frame and a number of blocks.
  float slow_ = 0;
  float slow_blocks_[level_blocks + 1] = {};
  bool despike_ = false;
  block_response response_{};
  using state_array = std::array<float, stages>;
  state_array state_ = {};
  float level_ = 0;  // the mean distance from the middle, slowly followed
  // Following dips (settings' dip_pulses, once a pulse width is known):
  // the level followed fast, and its pole for a number of blocks.
  bool dips_ = false;
  float fast_ = 0;
  float fast_blocks_[level_blocks + 1] = {};
  float floor_ = -1;    // the noise floor as a mean distance from the middle; negative while unknown
  bool faint_ = false;  // the margin now in use makes faint edges
  float previous_ = 0;
  bool is_high_ = false;
  std::int64_t frame_ = 0;
  std::int64_t run_start_ = 0;  // the frame at which the run under way began
  unsigned tunings_ = 0;        // counts the calls of tune
  std::vector<float> input_ = std::vector<float>(history);
  std::vector<lanes> output_, states_;  // of each block: the filtered samples and the state after it
  std::vector<float> tail_;             // the filtered samples after the last whole block
  std::vector<float> recent_;           // the last filtered samples before this run, at most recent_frames
  std::vector<float> recent_raw_;       // and the samples they came from
  double delay_ = 0;                    // frames the low-pass delays a pulse by
};

}  // namespace beepread
