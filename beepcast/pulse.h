// Pulses as PCM samples: each pulse is a high half and a low half of the same
// nominal length, placed on the grid of sample frames. The writer owns the
// running time of the signal, the time of the next frame to be written.
#pragma once

#include <cstdint>

#include "beepcast/frame_clock.h"
#include "beepcast/sample_buffer.h"
#include "beepcast/sample_grid.h"
#include "beepcast/settings.h"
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
  std::uint32_t write_pulse(double half_width);

  double running_time() const { return clock_.time(); }
  std::uint64_t frames_written() const { return frames_; }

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

  // Refuses a pulse that starts at grid index `index` or makes the signal
  // `frames` frames long, where either is too long.
  void check_length(std::uint64_t index, std::uint64_t frames) const;
  // Takes the pulse starting at frame `index` with the frames of the last
  // pulse of its width, where a rough start is enough to tell that it has
  // them; returns whether it did.
  bool take_as_last(std::uint32_t index, const width_entry& width);
  // Counts the frames of the pulse's halves in the exact arithmetic.
  void count_halves(std::uint32_t index, width_entry& width);
  // The entry of `half_width`, made on its first use.
  width_entry& width_for(double half_width);
  width_entry make_width_entry(double half_width) const;

  byte_sink& out_;
  std::uint32_t frame_bytes_;
  double long_width_;
  soft_extended rate_;
  sample_buffer samples_;
  sample_grid grid_;
  frame_clock clock_;
  std::uint64_t frames_ = 0;
  width_entry widths_[2];  // short (or any other), long
};

}  // namespace beepcast
