// A WAV recording read without any audio library: integer PCM of 8 to 32
// bits, IEEE float of 32 or 64 bits, in a plain or an extensible header, any
// channel count and rate. It reads straight through, a buffer at a time, so
// memory stays flat whatever the length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace beepread {

// The bytes of a recording: an open stream (a file or standard input) or a
// block of memory.
class byte_source {
 public:
  // `size` is the stream's length when it is a regular file.
  byte_source(std::FILE* stream, std::optional<std::uint64_t> size) : stream_(stream), size_(size) {}
  byte_source(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}

  // Up to `count` bytes; fewer only at the end or on a read error.
  std::size_t read(unsigned char* to, std::size_t count);
  // Passes over `count` bytes; false when the end comes first.
  bool skip(std::uint64_t count);
  bool failed() const { return stream_ && std::ferror(stream_) != 0; }
  // The bytes not yet read, when the length is known.
  std::optional<std::uint64_t> left() const;

 private:
  std::FILE* stream_ = nullptr;
  const unsigned char* data_ = nullptr;
  std::optional<std::uint64_t> size_;
  std::uint64_t position_ = 0;
};

enum class sample_coding { unsigned_integer, signed_integer, ieee_float };

struct wav_format {
  sample_coding coding = sample_coding::signed_integer;
  unsigned sample_bytes = 0;
  unsigned channels = 0;
  std::uint32_t rate = 0;
  unsigned frame_bytes() const { return sample_bytes * channels; }
};

class wav_reader {
 public:
  // Reads the header up to the first sample. Throws
  // error("cannot read NAME: REASON\n") when it is no WAV file this reads.
  wav_reader(const std::string& name, byte_source source);

  const wav_format& format() const { return format_; }
  // The frames the data chunk holds; -1 when a stream does not tell.
  std::int64_t frames() const { return frames_; }

  // Reads up to `frames` interleaved frames scaled to -1..1; 0 at the end.
  // Throws error on a read failure.
  std::size_t read(float* buffer, std::size_t frames);

 private:
  [[noreturn]] void fail(const std::string& reason) const;
  void read_exactly(unsigned char* to, std::size_t count, const char* reason);
  void take_format(const std::vector<unsigned char>& chunk);
  void take_data_size(std::uint32_t size);

  std::string name_;
  byte_source source_;
  wav_format format_;
  std::optional<std::uint64_t> data_left_;  // none: up to the end of the file
  std::int64_t frames_ = -1;
  std::vector<unsigned char> bytes_;
};

}  // namespace beepread
