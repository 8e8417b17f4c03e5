// Rendering of one pulse on the sample grid. The frame counts follow from the
// extended-precision arithmetic of a pulse: where a half ends within rounding
// distance of a frame's time, that arithmetic alone decides on which side
// the frame falls, so it is part of what the output is.
//
// Rendering is fast because no pulse needs that arithmetic as written. Each
// layer gives the same frames and buys speed of its own (measured on the
// maximal tape image):
// - the frame clock steps the running time in double arithmetic, to the
//   same values, and leaps whole runs of frames (frame_clock.cpp): about 7
//   times faster than stepping in the software arithmetic;
// - the sample grid works out the grid index, the start s and the ends of
//   both halves, s + w and (w + w) + s, exactly with integers and doubles;
//   each end is rounded up to a double, which the running time reaches
//   exactly when it reaches the extended end (sample_grid.cpp);
// - nearly every pulse has the frames of the last pulse of its width, and a
//   rough start, n times the rounded 1 / rate, nearly always shows that no
//   end lies near enough to a frame's time for the rounding to matter. Only
//   where it does not are the exact ends worked out.
// The grid shortcuts and the reuse of the last pulse together make it about
// twice as fast again.
#include "beepcast/pulse.h"

#include <algorithm>

#include "beepcast/error.h"
#include "beepcast/signal_limits.h"

namespace beepcast {

namespace {

constexpr std::uint64_t room_slack = 4;  // a pulse is never that much shorter than its room

}  // namespace

pulse_writer::pulse_writer(const settings& s, byte_sink& out, double start_time)
    : out_(out),
      frame_bytes_(s.frame_bytes()),
      long_width_(s.long_pulse_width()),
      rate_(soft_extended::from_uint32(s.sampling_rate)),
      samples_(s),
      grid_(s.sampling_rate),
      clock_(s.sampling_rate, start_time) {}

std::uint32_t pulse_writer::write_pulse(double half_width) {
  // The pulse starts on the time of the frame in which the running time lies.
  const std::uint64_t index = grid_.index_of(clock_.time());
  width_entry& width = width_for(half_width);
  // A pulse that cannot fit is refused before its samples are made.
  check_length(index, frames_ + width.room - std::min(width.room, room_slack));
  samples_.reserve(width.room);

  const auto frame = static_cast<std::uint32_t>(index);
  if (!take_as_last(frame, width)) count_halves(frame, width);
  const std::uint64_t high = width.high_frames;
  const std::uint64_t low = width.low_frames;
  check_length(index, frames_ + high + low);
  samples_.reserve(std::max(high, low));

  const sample_buffer::slice pulse = samples_.pulse(high, low);
  out_.write_padded(pulse.bytes, pulse.count);
  frames_ += high + low;
  return static_cast<std::uint32_t>(pulse.count);
}

void pulse_writer::check_length(std::uint64_t index, std::uint64_t frames) const {
  if (index >= frame_limit || exceeds_signal_limits(frames, frame_bytes_)) throw error("too long signal\n");
}

bool pulse_writer::take_as_last(std::uint32_t index, const width_entry& width) {
  // The rough start lies within a relative 2^-51.4 of the start, and each
  // end, rounded to 64 bits and then up to a double, within 2^-52 of the
  // exact sum: 2^-45 of the later end covers both ends, and the rounding
  // of the bounds made from it, many times over.
  constexpr double relative_slack = 0x1p-45;
  const double start = grid_.rough_time_of(index);
  const double high_end = start + width.half_width;
  const double low_end = start + width.whole;
  return clock_.take_pulse(high_end, low_end, low_end * relative_slack, width.high_frames, width.low_frames);
}

void pulse_writer::count_halves(std::uint32_t index, width_entry& width) {
  const double start = grid_.time_of(index);
  const double high_end = end_at_or_above(start, width.half_width);
  const double low_end = end_at_or_above(start, width.whole);
  width.high_frames = clock_.advance_to(high_end, width.high_frames);
  width.low_frames = clock_.advance_to(low_end, width.low_frames);
}

pulse_writer::width_entry& pulse_writer::width_for(double half_width) {
  // Short and long pulses come in the order of the data bits: the entry is
  // picked by an index, not a branch. Other widths share the first.
  width_entry& entry = widths_[static_cast<std::size_t>(half_width == long_width_)];
  if (entry.half_width != half_width) entry = make_width_entry(half_width);
  return entry;
}

pulse_writer::width_entry pulse_writer::make_width_entry(double half_width) const {
  // Twice a width is exact in a double as in extended precision.
  width_entry entry{half_width, half_width + half_width, 0, 0, 0};
  const soft_extended two = soft_extended::from_uint32(2);
  const soft_extended room = (rate_ * soft_extended::from_double(half_width)) * two + two;
  if (!(room < soft_extended::from_uint32(static_cast<std::uint32_t>(frame_limit))))
    entry.room = frame_limit + room_slack;  // beyond the grid: refused before any frame is made
  else entry.room = room > soft_extended::from_uint32(0) ? room.to_int32() : 0;
  return entry;
}

}  // namespace beepcast
