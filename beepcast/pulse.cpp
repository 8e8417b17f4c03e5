// Rendering of one pulse on the sample grid. The frame counts follow from the
// extended-precision arithmetic below, step by step: where a half ends within
// rounding distance of a frame's time, that arithmetic alone decides on which
// side the frame falls, so it is part of what the output is.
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

pulse_writer::pulse_writer(const settings& s, byte_sink& out)
    : settings_(s),
      out_(out),
      rate_(extended::from_uint32(s.sampling_rate)),
      period_(extended::from_uint32(1) / rate_),
      long_width_((extended::from_double(s.short_pulse_width) +
                   extended::from_double(s.short_pulse_width))
                      .to_double()),
      frame_bytes_(std::uint32_t{s.channels} * s.quantization_bits / 8) {}

std::uint32_t pulse_writer::write_pulse(double half_width) {
  const extended grid_limit = extended::from_uint32(static_cast<std::uint32_t>(frame_limit));
  const extended two = extended::from_uint32(2);

  // The frame in which the running time lies; the pulse starts on its time.
  extended index = rate_ * extended::from_double(running_time_);
  if (!(index < grid_limit)) throw error("too long signal\n");
  extended start =
      extended::from_double((extended::from_int32(index.to_int32()) / rate_).to_double());
  extended width = extended::from_double(half_width);

  // Room for every frame the pulse can take, 2 x rate x width + 2.
  extended room = (rate_ * width) * two + two;
  if (!(room < grid_limit)) throw error("too long signal\n");
  std::uint64_t room_frames = room > extended::from_uint32(0) ? room.to_int32() : 0;
  constexpr std::uint64_t room_slack = 4;  // a pulse is never that much shorter than its room
  if (room_frames > room_slack && exceeds_signal_limits(frames_ + room_frames - room_slack, frame_bytes_))
    throw error("too long signal\n");
  reserve_frames(room_frames);

  std::uint64_t high = advance_until(start + width);
  std::uint64_t low = advance_until((width + width) + start);
  std::uint64_t total = frames_ + high + low;
  if (exceeds_signal_limits(total, frame_bytes_)) throw error("too long signal\n");
  reserve_frames(std::max(high, low));

  std::size_t offset = static_cast<std::size_t>((capacity_ - high) * frame_bytes_);
  std::size_t count = static_cast<std::size_t>((high + low) * frame_bytes_);
  out_.write(frames_buffer_.data() + offset, count);
  frames_ = total;
  return static_cast<std::uint32_t>(count);
}

std::uint64_t pulse_writer::advance_until(extended end) {
  std::uint64_t frames = 0;
  while (end > extended::from_double(running_time_)) {
    running_time_ = (extended::from_double(running_time_) + period_).to_double();
    ++frames;
  }
  return frames;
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
