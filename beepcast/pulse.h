// Pulses as PCM samples: each pulse is a high half and a low half of the same
// nominal length, placed on the grid of sample frames. The writer owns the
// running time of the signal, the time of the next frame to be written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "beepcast/frame_clock.h"
#include "beepcast/sample_buffer.h"
#include "beepcast/sample_grid.h"
#include "beepcast/settings.h"
#include "beepcast/signal_limits.h"
#include "beepcast/sink.h"
#include "beepcast/soft_extended.h"

namespace beepcast {

class pulse_writer {
 public:
  // `start_time` is the running time of the first frame; only tests that
  // look at late parts of a long signal start anywhere but at 0.
  pulse_writer(const settings& s, byte_sink& out, double start_time = 0);

  // Appends one pulse of half-width `half_width` seconds to the output in a
  // single write and returns the number of bytes written. Throws error
  // "too long signal\n" before the signal reaches 2^31 frames or the data
  // size passes its limit, and "cannot allocate memory\n" when the pulse
  // samples cannot be had.
  std::uint32_t write_pulse(double half_width) {
    // Nearly every pulse has the frames of the last one of its width and
    // fits well inside the limits: it is a check and a copy of samples
    // already made.
    const width_entry& width = widths_[static_cast<std::size_t>(half_width == long_width_)];
    if (width.pattern != nullptr && width.half_width == half_width && frames_ + width.needed <= frame_cap_) {
      const std::uint64_t index = grid_.index_of(clock_.time());
      if (index < frame_limit && take_as_last(static_cast<std::uint32_t>(index), width)) {
        out_.write_padded(width.pattern, width.pattern_bytes);
        frames_ += width.high_frames + width.low_frames;
        return width.pattern_bytes;
      }
    }
    return write_pulse_in_full(half_width);
  }

  // Appends `count` pulses, at most 64, short or long as the bits of `bits`
  // are 0 or 1, from bit count - 1 down to bit 0; returns the number of
  // bytes written. The same as a write_pulse of the settings' short or
  // long width for each, and several times faster: inside a stretch
  // (below) a pulse is a copy and a sum.
  std::uint32_t write_pulses(std::uint64_t bits, unsigned count);

  double running_time() const { return clock_.time(); }
  std::uint64_t frames_written() const { return frames_; }

 private:
  // A half-width with what each of its pulses needs: twice the width, the
  // frames of room, and the frames of each half of the last such pulse,
  // which the next one most likely has too, with the samples of that pulse
  // (null until it is counted) and the frames that the checks of its
  // length ask for.
  struct width_entry {
    double half_width = -1;
    double whole = 0;
    std::uint64_t room = 0;
    std::uint64_t high_frames = 0;
    std::uint64_t low_frames = 0;
    const std::uint8_t* pattern = nullptr;
    std::uint32_t pattern_bytes = 0;
    std::uint64_t needed = 0;
  };

  // A stretch is a run of frames from the running time over which every
  // pulse, short or long, that starts in it has the frames of the last
  // pulse of its width (see pulse.cpp): there a pulse is a copy and a sum.
  bool in_stretch() const;
  // Opens a stretch at the running time where one can be had.
  bool open_stretch();
  // Sets up the copies of write_stretch for a stretch of `length` frames.
  void start_stretch(std::uint64_t length);
  // Writes pulses of write_pulses while they start in the stretch, fit the
  // limits and fit in the sink's buffer; counts down `count` for each.
  std::uint32_t write_stretch(std::uint64_t bits, unsigned& count);
  // Whether a pulse of `width` starting at running time `from`, frame
  // `index`, has the frames of the last such pulse: take_as_last's test.
  bool fits(double from, std::uint32_t index, const width_entry& width) const;
  // The pulse arithmetic as written, for pulses that the shortcut of
  // write_pulse does not take.
  std::uint32_t write_pulse_in_full(double half_width);
  // Room for halves of up to `frames` frames.
  void reserve(std::uint64_t frames);
  // Points each counted entry at its samples, which move when the buffer
  // grows.
  void refresh_patterns();

  // Refuses a pulse that starts at grid index `index` or makes the signal
  // `frames` frames long, where either is too long.
  void check_length(std::uint64_t index, std::uint64_t frames) const;
  // Takes the pulse starting at frame `index` with the frames of the last
  // pulse of its width, where a rough start is enough to tell that it has
  // them; returns whether it did.
  bool take_as_last(std::uint32_t index, const width_entry& width) {
    const rough_ends ends = rough_ends_of(index, width);
    return clock_.take_pulse(ends.high, ends.low, ends.slack, width.high_frames, width.low_frames);
  }
  // The ends of the halves of a pulse starting at frame `index`, from a
  // rough start, and how far off they may be.
  struct rough_ends {
    double high;
    double low;
    double slack;
  };
  rough_ends rough_ends_of(std::uint32_t index, const width_entry& width) const {
    // The rough start lies within a relative 2^-51.4 of the start, and each
    // end, rounded to 64 bits and then up to a double, within 2^-52 of the
    // exact sum: 2^-45 of the later end covers both ends, and the rounding
    // of the bounds made from it, many times over.
    constexpr double relative_slack = 0x1p-45;
    const double start = grid_.rough_time_of(index);
    const double low_end = start + width.whole;
    return {start + width.half_width, low_end, low_end * relative_slack};
  }
  // Counts the frames of the pulse's halves in the exact arithmetic.
  void count_halves(std::uint32_t index, width_entry& width);
  // The entry of `half_width`, made on its first use.
  width_entry& width_for(double half_width);
  width_entry make_width_entry(double half_width) const;

  byte_sink& out_;
  std::uint32_t frame_bytes_;
  double short_width_;
  double long_width_;
  soft_extended rate_;
  sample_buffer samples_;
  sample_grid grid_;
  frame_clock clock_;
  std::uint64_t frames_ = 0;
  std::uint64_t frame_cap_;           // the most frames a signal may have
  width_entry widths_[2];             // short (or any other), long
  std::uint64_t stretch_begin_ = 0;   // frames written when the stretch opened
  std::uint64_t stretch_frames_ = 0;  // its length; 0 for none
  std::uint64_t retry_at_ = 0;        // frames written before a stretch is tried again
  // What write_stretch needs of a pulse of each width.
  struct stretch_pulse {
    const std::uint8_t* pattern;
    std::uint32_t bytes;
    std::uint64_t frames;
  };
  stretch_pulse stretch_pulses_[2] = {};
  std::uint64_t stretch_last_start_ = 0;  // the last frame count at which a pulse may start
  std::size_t stretch_room_ = 0;          // the buffer a pulse needs past its first byte, and one
};

}  // namespace beepcast
