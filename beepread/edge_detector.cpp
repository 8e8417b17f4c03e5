// Tuning of the edge detector, its response to a block of samples, and the
// time of an edge.
#include "beepread/edge_detector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace beepread {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double drift_seconds = 0.05;          // the level of the other half follows this slowly
constexpr double unknown_high_pass_hz = 150;    // below every lead-in, above mains hum
constexpr double largest_smoothing = 0.4;       // cycles per frame: above this, no low-pass
constexpr double smallest_despiked_period = 8;  // frames

double pole(double cycles_per_frame) { return 1.0 - std::exp(-2 * pi * cycles_per_frame); }

// A level tracker's pole of one frame, `per_frame`, as it acts over each
// number of blocks.
template <std::size_t counts>
void over_blocks(double per_frame, float (&poles)[counts]) {
  for (std::size_t n = 0; n < counts; ++n)
    poles[n] = static_cast<float>(1.0 - std::pow(1.0 - per_frame, static_cast<double>(n * block_frames)));
}

// Room in `recent` for `count` samples more, at most `most` in all.
void make_room(std::vector<float>& recent, std::size_t count, std::size_t most) {
  if (count >= most) recent.clear();
  else if (recent.size() + count > most)
    recent.erase(recent.begin(), recent.end() - static_cast<std::ptrdiff_t>(most - count));
}

// One frame through the linear stages: the input `u` moves `s` on and
// gives the output.
template <class number>
number linear_step(std::array<number, 4>& s, number u, number high_pass, number smooth) {
  s[0] += high_pass * (u - s[0]);
  u -= s[0];
  s[1] += high_pass * (u - s[1]);
  u -= s[1];
  if (smooth == 0) return u;
  s[2] += smooth * (u - s[2]);
  s[3] += smooth * (s[2] - s[3]);
  return s[3];
}

}  // namespace

edge_detector::edge_detector(double sampling_rate, const detector_settings& settings)
    : rate_(sampling_rate), settings_(settings) {
  tune(0);
}

void edge_detector::tune(double period) {
  ++tunings_;
  const double slow = 1.0 - std::exp(-1.0 / (drift_seconds * rate_));
  slow_ = static_cast<float>(slow);
  over_blocks(slow, slow_blocks_);
  const bool dips = settings_.dip_pulses > 0 && period > 0;
  if (dips && !dips_) fast_ = level_;
  dips_ = dips;
  if (dips) over_blocks(1.0 - std::exp(-1.0 / (settings_.dip_pulses * period)), fast_blocks_);
  double high_pass = 0, smoothing = 0;
  if (period <= 0) {
    high_pass = pole(unknown_high_pass_hz / rate_);
    smoothing = settings_.smoothing_hz / rate_;
  } else {
    high_pass = pole(settings_.high_pass_per_long / (2 * period));
    smoothing = settings_.low_pass_per_short / period;
  }
  // Pulses of at least this many frames a half keep their shape through a
  // median of three.
  despike_ = smoothing > 0 && (period <= 0 || period >= smallest_despiked_period);
  const float before = smooth_;
  const double smooth = smoothing > 0 && smoothing < largest_smoothing ? pole(smoothing) : 0;
  high_pass_ = static_cast<float>(high_pass);
  smooth_ = static_cast<float>(smooth);
  // The two low-pass stages together delay a slow signal by this much.
  delay_ = smooth > 0 ? 2 * (1 - smooth) / smooth : 0;
  if (before == 0 && smooth_ != 0) state_[stage1] = state_[stage2] = previous_;

  // The block's response, column by column: the stages are linear, so each
  // column is a block run from one unit state or one unit input.
  for (std::size_t column = 0; column < stages + block_frames; ++column) {
    std::array<double, stages> s = {};
    if (column < stages) s[column] = 1;
    lanes output{};
    for (std::size_t k = 0; k < block_frames; ++k)
      output[k] = static_cast<float>(linear_step(s, column == stages + k ? 1.0 : 0.0, high_pass, smooth));
    const lanes next{static_cast<float>(s[0]), static_cast<float>(s[1]), static_cast<float>(s[2]),
                     static_cast<float>(s[3])};
    if (column < stages) {
      response_.output_from_state[column] = output;
      response_.state_from_state[column] = next;
    } else {
      response_.output_from_input[column - stages] = output;
      response_.state_from_input[column - stages] = next;
    }
  }
}

void edge_detector::filter_blocks(std::size_t from, std::size_t to) {
  lanes state = std::bit_cast<lanes>(state_);
  const float* in = input_.data();
  for (std::size_t b = from; b < to; ++b) {
    output_[b] = filter_block(in + b * block_frames, state);
    states_[b] = state;
  }
  state_ = std::bit_cast<state_array>(state);
}

float edge_detector::filter_one(const float* in) {
  float u = in[history];
  if (despike_) {
    const float a = in[0], b = in[1];
    const float low = std::min(a, b), high = std::max(a, b);
    u = u < low ? low : (u > high ? high : u);
  }
  const float x = linear_step(state_, u, high_pass_, smooth_);
  level_ += slow_ * (std::abs(x) - level_);
  return x;
}

void edge_detector::gather(const float* samples, std::size_t count, std::size_t stride) {
  input_.resize(history + count);
  float* in = input_.data() + history;
  if (stride == 1) {
    std::copy(samples, samples + count, in);
    return;
  }
  for (std::size_t i = 0; i < count; ++i) in[i] = samples[i * stride];
}

void edge_detector::keep_history(std::size_t count) {
  // The last two samples seen, for the median of the next run's first ones.
  std::copy(input_.begin() + static_cast<std::ptrdiff_t>(count),
            input_.begin() + static_cast<std::ptrdiff_t>(count + history), input_.begin());
}

void edge_detector::keep_recent() {
  const std::size_t filtered = output_.size() * block_frames;
  const std::size_t count = filtered + tail_.size();
  make_room(recent_, count, recent_frames);
  const std::size_t skip = count > recent_frames ? count - recent_frames : 0;
  if (skip < filtered) {
    // The blocks' lanes lie in memory as the samples came.
    const std::size_t kept = recent_.size();
    recent_.resize(kept + filtered - skip);
    std::memcpy(recent_.data() + kept, reinterpret_cast<const char*>(output_.data()) + skip * sizeof(float),
                (filtered - skip) * sizeof(float));
  }
  recent_.insert(recent_.end(), tail_.begin() + static_cast<std::ptrdiff_t>(std::max(skip, filtered) - filtered),
                 tail_.end());
  // The samples alike, all of them lying in a row.
  make_room(recent_raw_, count, recent_frames);
  recent_raw_.insert(recent_raw_.end(), input_.begin() + static_cast<std::ptrdiff_t>(history + skip),
                     input_.begin() + static_cast<std::ptrdiff_t>(history + count));
}

}  // namespace beepread
