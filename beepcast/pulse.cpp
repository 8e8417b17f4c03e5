// Rendering of one pulse on the sample grid. The frame counts follow from the
// extended-precision arithmetic below, step by step: where a half ends within
// rounding distance of a frame's time, that arithmetic alone decides on which
// side the frame falls, so it is part of what the output is.
//
// Stepping frame by frame is the hot path, so the writer leaps where it can
// without changing a single result. A step rounds t + q (q = 1/rate in
// extended precision) first to 64 bits, then to a double. While t and the
// exact sum stay in one binade [top/2, top), with u the spacing of doubles
// there, t is a multiple of u, so the first rounding adds to t the same
// rounded q whatever t is, and the second rounding depends on t only
// through a tie, which it breaks to an even multiple of u. After one step
// inside the binade t is therefore even whenever ties occur, and every later
// step in the binade adds one and the same increment. Leaps use that
// increment only up to a safety margin below top, and every value they
// compare is exact, so the frame counts are those of single steps.
#include "pulse.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "error.h"
#include "signal_limits.h"

namespace beepcast {

namespace {

// The two levels of the signal, per sample size; bytes in file order.
struct sample_levels {
  std::uint8_t bits;
  std::uint8_t high[2];
  std::uint8_t low[2];
};

constexpr sample_levels level_table[] = {
    // bits  high          low
    {8,      {0xFF},       {0x00}},        // unsigned
    {16,     {0xFF, 0x7F}, {0x00, 0x80}},  // signed, little-endian: 32767 and -32768
};

const sample_levels& levels_for(std::uint8_t bits) {
  for (const sample_levels& row : level_table)
    if (row.bits == bits) return row;
  return level_table[0];
}

constexpr int double_digits = 53;

// The power of two above the binade of t (0 for 0): t lies in [top/2, top).
double binade_top(double t) {
  if (t == 0) return 0;
  int exponent = 0;
  std::frexp(t, &exponent);
  return std::ldexp(1.0, exponent);
}

// Twice the spacing of doubles in the binade below `top`.
double two_spacings_below(double top) { return std::ldexp(top, 1 - double_digits); }

extended negated(double value) { return extended::from_double(-value); }

}  // namespace

pulse_writer::pulse_writer(const settings& s, byte_sink& out, double start_time)
    : settings_(s),
      out_(out),
      rate_(extended::from_uint32(s.sampling_rate)),
      period_(extended::from_uint32(1) / rate_),
      long_width_((extended::from_double(s.short_pulse_width) +
                   extended::from_double(s.short_pulse_width))
                      .to_double()),
      frame_bytes_(std::uint32_t{s.channels} * s.quantization_bits / 8),
      running_time_(start_time) {}

std::uint32_t pulse_writer::write_pulse(double half_width) {
  // The pulse starts on the time of the frame in which the running time lies.
  std::uint32_t index = grid_index();
  extended start = extended::from_double((extended::from_uint32(index) / rate_).to_double());
  extended width = extended::from_double(half_width);

  std::uint64_t room = room_for(half_width);
  constexpr std::uint64_t room_slack = 4;  // a pulse is never that much shorter than its room
  if (room > room_slack && exceeds_signal_limits(frames_ + room - room_slack, frame_bytes_))
    throw error("too long signal\n");
  reserve_frames(room);

  std::uint64_t high = advance_until(start + width);
  std::uint64_t low = advance_until((width + width) + start);
  std::uint64_t total = frames_ + high + low;
  if (exceeds_signal_limits(total, frame_bytes_)) throw error("too long signal\n");
  reserve_frames(std::max(high, low));

  std::size_t offset = static_cast<std::size_t>((capacity_ - high) * frame_bytes_);
  std::size_t count = static_cast<std::size_t>((high + low) * frame_bytes_);
  out_.write(frames_buffer_.data() + offset, count);
  frames_ = total;
  index_guess_ = static_cast<std::uint32_t>(index + high + low);
  return static_cast<std::uint32_t>(count);
}

std::uint32_t pulse_writer::grid_index() {
  const extended product = rate_ * extended::from_double(running_time_);
  if (!(product < extended::from_uint32(static_cast<std::uint32_t>(frame_limit))))
    throw error("too long signal\n");
  // The index is almost always the frame count so far or one less; checking
  // a guess by comparisons is exactly truncation for a product of 0 or more.
  auto holds = [&](std::uint32_t n) {
    return !(product < extended::from_uint32(n)) && product < extended::from_uint32(n + 1);
  };
  if (holds(index_guess_)) return index_guess_;
  if (index_guess_ > 0 && holds(index_guess_ - 1)) return index_guess_ - 1;
  return static_cast<std::uint32_t>(product.to_int32());
}

std::uint64_t pulse_writer::room_for(double half_width) {
  for (const room_entry& entry : rooms_)
    if (entry.half_width == half_width) return entry.frames;
  const extended two = extended::from_uint32(2);
  extended room = (rate_ * extended::from_double(half_width)) * two + two;
  if (!(room < extended::from_uint32(static_cast<std::uint32_t>(frame_limit))))
    throw error("too long signal\n");
  std::uint64_t frames = room > extended::from_uint32(0) ? room.to_int32() : 0;
  rooms_[1] = rooms_[0];
  rooms_[0] = {half_width, frames};
  return frames;
}

std::uint64_t pulse_writer::advance_until(extended end) {
  std::uint64_t frames = 0;
  while (end > extended::from_double(running_time_)) {
    std::uint64_t leapt = running_time_ < steady_top_ ? leap(end) : 0;
    if (leapt == 0) {
      step();
      leapt = 1;
    }
    frames += leapt;
  }
  return frames;
}

void pulse_writer::step() {
  double before = running_time_;
  running_time_ = (extended::from_double(before) + period_).to_double();
  double top = binade_top(before);
  // A step from the result of a step in the same binade, ending inside it,
  // shows the increment every later step in this binade adds.
  if (top == last_step_top_ && running_time_ < top && top != steady_top_) {
    steady_top_ = top;
    steady_step_ = (extended::from_double(running_time_) + negated(before)).to_double();
    steady_increment_ = extended::from_double(steady_step_);
    steady_reciprocal_ = extended::from_uint32(1) / steady_increment_;
    // Beyond this a step's exact sum could reach the next binade.
    steady_edge_ = extended::from_double(top) + negated(steady_step_) + negated(two_spacings_below(top));
  }
  last_step_top_ = top;
}

std::uint64_t pulse_writer::leap(extended end) {
  const extended t = extended::from_double(running_time_);
  const extended target = end < steady_edge_ ? end : steady_edge_;
  if (!(target > t)) return 0;
  // The first multiple of the increment that reaches the target: guessed,
  // then settled by exact comparisons.
  double guess = ((target + negated(running_time_)) * steady_reciprocal_).to_double();
  if (!(guess < static_cast<double>(frame_limit))) return 0;
  auto after = [&](std::uint32_t steps) { return t + extended::from_uint32(steps) * steady_increment_; };
  std::uint32_t steps = static_cast<std::uint32_t>(guess) + 1;  // usually right already
  if (target > after(steps)) {
    do ++steps;
    while (target > after(steps));
  } else {
    while (steps > 1 && !(target > after(steps - 1))) --steps;
  }
  running_time_ = after(steps).to_double();
  return steps;
}

void pulse_writer::reserve_frames(std::uint64_t frames) {
  if (frames <= capacity_) return;
  std::uint64_t bytes = 2 * frames * frame_bytes_;
  if (bytes > std::numeric_limits<std::size_t>::max()) throw error("cannot allocate memory\n");
  std::vector<std::uint8_t> buffer;
  try {
    buffer.resize(static_cast<std::size_t>(bytes));
  } catch (const std::bad_alloc&) {
    throw error("cannot allocate memory\n");
  }
  const sample_levels& levels = levels_for(settings_.quantization_bits);
  std::size_t sample_bytes = settings_.quantization_bits / 8;
  std::size_t half = static_cast<std::size_t>(frames * frame_bytes_);
  for (std::size_t at = 0; at < half; at += sample_bytes) {
    std::memcpy(&buffer[at], levels.high, sample_bytes);
    std::memcpy(&buffer[half + at], levels.low, sample_bytes);
  }
  frames_buffer_ = std::move(buffer);
  capacity_ = frames;
}

}  // namespace beepcast
