// A recording read through libsndfile: any format and sample width it
// knows, as float frames, a buffer at a time. "-" is standard input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <sndfile.h>

namespace beepread {

struct memory_view;

class audio_input {
 public:
  // Throws error("cannot read NAME: REASON\n") when it is not audio.
  explicit audio_input(const std::string& name);
  // A recording held in memory, under `name` for the messages.
  audio_input(const std::string& name, const unsigned char* data, std::size_t size);
  ~audio_input();
  audio_input(const audio_input&) = delete;
  audio_input& operator=(const audio_input&) = delete;

  double sampling_rate() const { return rate_; }
  unsigned channels() const { return channels_; }
  // The length in frames; negative when a stream does not tell.
  std::int64_t frames() const { return frames_; }
  // Whether it can be read again from the start (not a pipe).
  bool seekable() const { return seekable_; }
  // Goes back to the first frame; throws error when that fails.
  void rewind();

  // Reads up to `frames` interleaved frames; 0 at the end. Throws error on a
  // read failure.
  std::size_t read(float* buffer, std::size_t frames);

 private:
  void take(SNDFILE* file, const SF_INFO& info);

  std::string name_;
  std::unique_ptr<memory_view> memory_;
  void* file_ = nullptr;
  double rate_ = 0;
  unsigned channels_ = 0;
  std::int64_t frames_ = -1;
  bool seekable_ = false;
  // Samples of 16 bits or fewer are read as integers, which libsndfile
  // hands over without a conversion of its own, and scaled here.
  bool integer_ = false;
  std::vector<short> integers_;
};

}  // namespace beepread
