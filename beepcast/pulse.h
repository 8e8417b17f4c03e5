// Pulses as PCM samples: each pulse is a high half and a low half of the same
// nominal length, placed on the grid of sample frames. The writer owns the
// running time of the signal, the time of the next frame to be written.
#pragma once

#include <cstdint>
#include <vector>

#include "soft_extended.h"
#include "frame_clock.h"
#include "sample_grid.h"
#include "settings.h"
#include "sink.h"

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
  // buffer cannot be had.
  std::uint32_t write_pulse(double half_width);

  const settings& signal_settings() const { return settings_; }
  double short_width() const { return settings_.short_pulse_width; }
  double long_width() const { return widths_of_bits_[1]; }
  // The half-width of the pulse of a 0 bit or of a 1 bit; picked without a
  // branch, as data bits come in no order a processor could foresee.
  double width_of_bit(bool one) const { return widths_of_bits_[one]; }
  double running_time() const { return clock_.time(); }
  std::uint64_t frames_written() const { return frames_; }
  std::uint32_t frame_bytes() const { return frame_bytes_; }

 private:
  // A half-width with what each of its pulses needs: twice the width, the
  // frames of room, and the frames of each half of the last such pulse,
  // which the next one most likely has too.
  struct width_entry {
    double half_width = -1;
    double whole = 0;
    std::uint64_t room = 0;
    std::uint64_t high_frames = 0;
    std::uint64_t low_frames = 0;
  };

  // Takes the pulse starting at frame `index` with the frames of the last
  // pulse of its width, where a rough start is enough to tell that it has
  // them; returns whether it did.
  bool take_as_last(std::uint32_t index, const width_entry& width);
  // Counts the frames of the pulse's halves in the exact arithmetic.
  void count_halves(std::uint32_t index, width_entry& width);
  // The entry of `half_width`, made on its first use.
  width_entry& width_for(double half_width);
  width_entry make_width_entry(double half_width) const;
  void reserve_frames(std::uint64_t frames) {
    if (frames > capacity_) grow_buffer(frames);
  }
  void grow_buffer(std::uint64_t frames);

  settings settings_;
  byte_sink& out_;
  soft_extended rate_;
  double widths_of_bits_[2];  // short, long
  std::uint32_t frame_bytes_;
  // The pulse buffer, kept between pulses: `capacity_` high frames followed
  // by as many low frames, so every pulse is one contiguous slice of it.
  std::vector<std::uint8_t> frames_buffer_;
  std::uint64_t capacity_ = 0;
  sample_grid grid_;
  frame_clock clock_;
  std::uint64_t frames_ = 0;
  width_entry widths_[2];  // short (or any other), long
};

}  // namespace beepcast
