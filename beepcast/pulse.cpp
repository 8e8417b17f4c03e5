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
// - a stretch takes the checks off the pulses altogether (write_pulses):
//   about three times faster again, so that writing the file into the
//   kernel is most of the time.
//
// Why a stretch needs a check at its two ends only. A stretch is K frames
// from running time t0 in frame n0, all of whose steps are steady: after k
// of them the running time is t0 + k d exactly. Where rate x t lies at
// least 2^-20 inside its frame at both ends, the exact rate x (t0 + k d) -
// (n0 + k) is a straight line in k that stays inside (0, 1) in between, so
// a pulse that starts k frames on starts in frame n0 + k. Each comparison
// that decides the frames of its halves sets t0 + k d + j d against
// (n0 + k) / rate + w, up to roundings of a relative 2^-52: its margin
// without those roundings is a straight line in k as well. take_as_last's
// test at an end shows that margin to be at least its slack, 2^-45 of the
// later end, less a relative 2^-51 for the rough start; over a binade the
// ends differ by less than a factor of 2, so the margin keeps about 2^-46
// of every end in between, far more than the roundings can take. The test
// at both ends, for both widths, thus shows that every short and every
// long pulse that starts in the stretch has the frames of the last one;
// the test at the far end also keeps all their steps below the steady
// limit.
#include "beepcast/pulse.h"

#include <algorithm>
#include <cstring>

#include "beepcast/error.h"
#include "beepcast/signal_limits.h"

namespace beepcast {

namespace {

constexpr std::uint64_t room_slack = 4;  // a pulse is never that much shorter than its room

}  // namespace

pulse_writer::pulse_writer(const settings& s, byte_sink& out, double start_time)
    : out_(out),
      frame_bytes_(s.frame_bytes()),
      short_width_(s.short_pulse_width),
      long_width_(s.long_pulse_width()),
      rate_(soft_extended::from_uint32(s.sampling_rate)),
      samples_(s),
      grid_(s.sampling_rate),
      clock_(s.sampling_rate, start_time),
      frame_cap_(std::min(frame_limit - 1, max_data_size / std::max(frame_bytes_, std::uint32_t{1}))) {}

std::uint32_t pulse_writer::write_pulse_in_full(double half_width) {
  // The pulse starts on the time of the frame in which the running time lies.
  const std::uint64_t index = grid_.index_of(clock_.time());
  width_entry& width = width_for(half_width);
  // A pulse that cannot fit is refused before its samples are made.
  check_length(index, frames_ + width.room - std::min(width.room, room_slack));
  reserve(width.room);

  const auto frame = static_cast<std::uint32_t>(index);
  width.pattern = nullptr;  // until its samples are in reach again
  stretch_frames_ = 0;      // its check held for the entries as they were
  if (!take_as_last(frame, width)) count_halves(frame, width);
  const std::uint64_t high = width.high_frames;
  const std::uint64_t low = width.low_frames;
  check_length(index, frames_ + high + low);
  reserve(std::max(high, low));
  out_.write_padded(width.pattern, width.pattern_bytes);
  frames_ += high + low;
  return width.pattern_bytes;
}

std::uint32_t pulse_writer::write_pulses(std::uint64_t bits, unsigned count) {
  std::uint32_t bytes = 0;
  while (count > 0) {
    if (in_stretch() || open_stretch()) bytes += write_stretch(bits, count);
    if (count == 0) break;
    // A pulse past the stretch, or one that needs the sink to make room.
    --count;
    bytes += write_pulse((bits >> count & 1) != 0 ? long_width_ : short_width_);
  }
  return bytes;
}

bool pulse_writer::in_stretch() const { return stretch_frames_ != 0 && frames_ - stretch_begin_ <= stretch_frames_; }

bool pulse_writer::open_stretch() {
  // The largest stretch first: a check at its two ends is the whole cost.
  constexpr std::uint64_t lengths[] = {std::uint64_t{1} << 16, std::uint64_t{1} << 12, std::uint64_t{1} << 8};
  constexpr std::uint64_t retry_after = 256;  // frames of single pulses after a stretch could not be had
  stretch_frames_ = 0;
  if (frames_ < retry_at_) return false;
  const width_entry& short_pulse = widths_[0];
  const width_entry& long_pulse = widths_[1];
  const bool ready = short_pulse.pattern != nullptr && long_pulse.pattern != nullptr &&
                     short_pulse.half_width == short_width_ && long_pulse.half_width == long_width_ &&
                     short_width_ != long_width_;
  const double start = clock_.time();
  const std::uint64_t index = grid_.index_of(start);
  if (ready && index < frame_limit && grid_.clear_of_frame_edges(start, index)) {
    for (const std::uint64_t length : lengths) {
      double end = 0;
      if (index + length >= frame_limit || !clock_.steady_time_after(length, end)) continue;
      if (!grid_.clear_of_frame_edges(end, index + length)) continue;
      const auto first = static_cast<std::uint32_t>(index);
      const auto last = static_cast<std::uint32_t>(index + length);
      if (fits(start, first, short_pulse) && fits(end, last, short_pulse) && fits(start, first, long_pulse) &&
          fits(end, last, long_pulse)) {
        stretch_begin_ = frames_;
        stretch_frames_ = length;
        start_stretch(length);
        return true;
      }
    }
  }
  retry_at_ = frames_ + retry_after;
  return false;
}

void pulse_writer::start_stretch(std::uint64_t length) {
  std::uint64_t needed = 0;
  std::size_t room = 0;
  for (std::size_t i = 0; i < 2; ++i) {
    const width_entry& width = widths_[i];
    stretch_pulses_[i] = {width.pattern, width.pattern_bytes, width.high_frames + width.low_frames};
    needed = std::max(needed, width.needed);
    room = std::max<std::size_t>(room, width.pattern_bytes);
  }
  // A pulse starts in the stretch and within the limits whatever its
  // width; one near the limits goes through write_pulse.
  stretch_last_start_ = std::min(frames_ + length, frame_cap_ - std::min(frame_cap_, needed));
  stretch_room_ = room + byte_sink::padded_block + 1;
}

bool pulse_writer::fits(double from, std::uint32_t index, const width_entry& width) const {
  const rough_ends ends = rough_ends_of(index, width);
  return clock_.pulse_fits(from, ends.high, ends.low, ends.slack, width.high_frames, width.low_frames);
}

std::uint32_t pulse_writer::write_stretch(std::uint64_t bits, unsigned& count) {
  // Local copies, which the samples written through a byte pointer cannot
  // alias, so that they stay in registers.
  const stretch_pulse pulses[2] = {stretch_pulses_[0], stretch_pulses_[1]};
  const std::uint64_t last_start = stretch_last_start_;
  const std::uint64_t first = frames_;
  std::uint64_t frames = first;
  std::uint8_t* next = out_.free_begin();
  // Where a padded copy of the longer pulse still fits.
  const std::size_t room = stretch_room_;
  std::uint8_t* const last_next = out_.free_end() - std::min<std::size_t>(room, out_.free_end() - next);
  std::uint32_t bytes = 0;
  unsigned left = count;
  for (; left > 0 && frames <= last_start && next < last_next; --left) {
    const stretch_pulse& pulse = pulses[bits >> (left - 1) & 1];
    // As byte_sink::write_padded: one fixed-size copy for short pulses.
    if (pulse.bytes <= byte_sink::padded_block) std::memcpy(next, pulse.pattern, byte_sink::padded_block);
    else std::memcpy(next, pulse.pattern, pulse.bytes);
    next += pulse.bytes;
    bytes += pulse.bytes;
    frames += pulse.frames;
  }
  count = left;
  clock_.leap(frames - first);
  frames_ = frames;
  out_.filled_to(next);
  return bytes;
}

void pulse_writer::reserve(std::uint64_t frames) {
  samples_.reserve(frames);
  refresh_patterns();
}

void pulse_writer::refresh_patterns() {
  for (width_entry& entry : widths_) {
    const std::uint64_t high = entry.high_frames;
    const std::uint64_t low = entry.low_frames;
    if (entry.half_width < 0 || std::max(high, low) > samples_.capacity()) {
      entry.pattern = nullptr;
      continue;
    }
    const sample_buffer::slice pulse = samples_.pulse(high, low);
    entry.pattern = pulse.bytes;
    entry.pattern_bytes = static_cast<std::uint32_t>(pulse.count);
    // Both checks of write_pulse_in_full's, so that a pulse the shortcut
    // takes is one they would have passed.
    entry.needed = std::max(high + low, entry.room - std::min(entry.room, room_slack));
  }
}

void pulse_writer::check_length(std::uint64_t index, std::uint64_t frames) const {
  if (index >= frame_limit || exceeds_signal_limits(frames, frame_bytes_)) throw error("too long signal\n");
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
