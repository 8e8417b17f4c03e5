// Rendering of one pulse on the sample grid. The frame counts follow from the
// extended-precision arithmetic of a pulse: where a half ends within rounding
// distance of a frame's time, that arithmetic alone decides on which side
// the frame falls, so it is part of what the output is.
//
// Rendering is fast because no pulse needs that arithmetic as written:
// - the sample grid works out the grid index, the start s and the ends of
//   both halves, s + w and (w + w) + s, exactly with integers and doubles;
//   each end is rounded up to a double, which the running time reaches
//   exactly when it reaches the soft_extended end (sample_grid.cpp);
// - the frame clock steps the running time in double arithmetic, to the
//   same values (frame_clock.cpp);
// - nearly every pulse has the frames of the last pulse of its width, and a
//   rough start, n times the rounded 1 / rate, nearly always shows that no
//   end lies near enough to a frame's time for the rounding to matter. Only
//   where it does not are the exact ends worked out.
#include "pulse.h"

#include <algorithm>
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

}  // namespace

pulse_writer::pulse_writer(const settings& s, byte_sink& out, double start_time)
    : settings_(s),
      out_(out),
      rate_(soft_extended::from_uint32(s.sampling_rate)),
      widths_of_bits_{s.short_pulse_width, (soft_extended::from_double(s.short_pulse_width) +
                                            soft_extended::from_double(s.short_pulse_width))
                                               .to_double()},
      frame_bytes_(std::uint32_t{s.channels} * s.quantization_bits / 8),
      grid_(s.sampling_rate),
      clock_(s.sampling_rate, start_time) {}

std::uint32_t pulse_writer::write_pulse(double half_width) {
  // The pulse starts on the time of the frame in which the running time lies.
  std::uint64_t index = grid_.index_of(clock_.time());
  if (index >= frame_limit) throw error("too long signal\n");
  width_entry& width = width_for(half_width);

  constexpr std::uint64_t room_slack = 4;  // a pulse is never that much shorter than its room
  if (width.room > room_slack && exceeds_signal_limits(frames_ + width.room - room_slack, frame_bytes_))
    throw error("too long signal\n");
  reserve_frames(width.room);

  const auto frame = static_cast<std::uint32_t>(index);
  if (!take_as_last(frame, width)) count_halves(frame, width);
  std::uint64_t high = width.high_frames;
  std::uint64_t low = width.low_frames;
  std::uint64_t total = frames_ + high + low;
  if (exceeds_signal_limits(total, frame_bytes_)) throw error("too long signal\n");
  reserve_frames(std::max(high, low));

  std::size_t offset = static_cast<std::size_t>((capacity_ - high) * frame_bytes_);
  std::size_t count = static_cast<std::size_t>((high + low) * frame_bytes_);
  out_.write_padded(frames_buffer_.data() + offset, count);
  frames_ = total;
  return static_cast<std::uint32_t>(count);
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
  return clock_.take_pulse(high_end, low_end, low_end * relative_slack, width.high_frames,
                           width.low_frames);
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
  width_entry& entry = widths_[static_cast<std::size_t>(half_width == widths_of_bits_[1])];
  if (entry.half_width != half_width) entry = make_width_entry(half_width);
  return entry;
}

pulse_writer::width_entry pulse_writer::make_width_entry(double half_width) const {
  // Twice a width is exact in a double as in extended precision.
  width_entry entry{half_width, half_width + half_width, 0, 0, 0};
  const soft_extended two = soft_extended::from_uint32(2);
  soft_extended room = (rate_ * soft_extended::from_double(half_width)) * two + two;
  if (!(room < soft_extended::from_uint32(static_cast<std::uint32_t>(frame_limit))))
    throw error("too long signal\n");
  entry.room = room > soft_extended::from_uint32(0) ? room.to_int32() : 0;
  return entry;
}

void pulse_writer::grow_buffer(std::uint64_t frames) {
  std::uint64_t bytes = 2 * frames * frame_bytes_ + byte_sink::padded_block;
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
