// Pulses as PCM samples: each pulse is a high half and a low half of the same
// nominal length, placed on the grid of sample frames. The writer owns the
// running time of the signal, the time of the next frame to be written.
#pragma once

#include <cstdint>
#include <vector>

#include "extended.h"
#include "settings.h"
#include "sink.h"

namespace beepcast {

class pulse_writer {
 public:
  pulse_writer(const settings& s, byte_sink& out);

  // Appends one pulse of half-width `half_width` seconds to the output in a
  // single write and returns the number of bytes written. Throws error
  // "too long signal\n" before the signal reaches 2^31 frames or the data
  // size passes its limit, and "cannot allocate memory\n" when the pulse
  // buffer cannot be had.
  std::uint32_t write_pulse(double half_width);

  const settings& signal_settings() const { return settings_; }
  double short_width() const { return settings_.short_pulse_width; }
  double long_width() const { return long_width_; }
  double running_time() const { return running_time_; }
  std::uint64_t frames_written() const { return frames_; }
  std::uint32_t frame_bytes() const { return frame_bytes_; }

 private:
  // Advances the running time frame by frame while `end` lies after it;
  // returns the number of frames.
  std::uint64_t advance_until(extended end);
  void reserve_frames(std::uint64_t frames);

  settings settings_;
  byte_sink& out_;
  extended rate_;
  extended period_;  // 1 / rate
  double long_width_;
  std::uint32_t frame_bytes_;
  // The pulse buffer, kept between pulses: `capacity_` high frames followed
  // by as many low frames, so every pulse is one contiguous slice of it.
  std::vector<std::uint8_t> frames_buffer_;
  std::uint64_t capacity_ = 0;
  double running_time_ = 0;
  std::uint64_t frames_ = 0;
};

}  // namespace beepcast
