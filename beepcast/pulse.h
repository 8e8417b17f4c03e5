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
  double long_width() const { return long_width_; }
  double running_time() const { return running_time_; }
  std::uint64_t frames_written() const { return frames_; }
  std::uint32_t frame_bytes() const { return frame_bytes_; }

 private:
  // Advances the running time frame by frame while `end` lies after it;
  // returns the number of frames.
  std::uint64_t advance_until(extended end);
  // The frame in which the running time lies: rate x t truncated.
  std::uint32_t grid_index();
  // Frames of room a pulse of this half-width needs, 2 x rate x width + 2.
  std::uint64_t room_for(double half_width);
  // One frame: t becomes t + 1/rate, rounded to a double.
  void step();
  // Many frames at once where every step is known to add the same amount;
  // returns how many, 0 where it cannot help.
  std::uint64_t leap(extended end);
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
  double running_time_;
  std::uint64_t frames_ = 0;
  std::uint32_t index_guess_ = 0;  // the last pulse's grid index plus its frames
  struct room_entry {
    double half_width = -1;
    std::uint64_t frames = 0;
  };
  room_entry rooms_[2];  // a signal has two widths, short and long
  // Within one binade [top/2, top) of the running time, every step that
  // starts from the result of another step in it adds the same `steady_step_`
  // (see pulse.cpp). 0 while not yet seen in the current binade.
  double steady_top_ = 0;
  double steady_step_ = 0;
  extended steady_increment_;   // steady_step_ itself
  extended steady_reciprocal_;  // 1 / steady_step_, for a first guess only
  extended steady_edge_;        // where a leap must stop short of top
  double last_step_top_ = 0;  // binade top of the last single step's start
};

}  // namespace beepcast
