// A recording as float frames, a buffer at a time. "-" is standard input.
// Each build reads through one of two readers: libsndfile (any format and
// sample width it knows) where the system has it, else WAV files only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace beepread {

class audio_input {
 public:
  // Throws error("cannot read NAME: REASON\n") when it is not audio.
  explicit audio_input(const std::string& name);
  // A recording held in memory, under `name` for the messages.
  audio_input(const std::string& name, const unsigned char* data, std::size_t size);
  ~audio_input();
  // What this build reads, for the usage text.
  static const char* readable_formats();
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
  struct state;  // the reader's own, in its source file
  void take_properties();

  std::string name_;
  std::unique_ptr<state> state_;
  double rate_ = 0;
  unsigned channels_ = 0;
  std::int64_t frames_ = -1;
  bool seekable_ = false;
};

}  // namespace beepread
