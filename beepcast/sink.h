// Where the bytes of a WAV file go: a buffered file (or standard output),
// memory for tests, or nothing but a count for the pass that sizes the data
// chunk ahead of writing it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace beepcast {

class byte_sink {
 public:
  virtual ~byte_sink() = default;
  virtual void write(const std::uint8_t* bytes, std::size_t count) = 0;
  void put(std::uint8_t byte) { write(&byte, 1); }
  // Moves back to the first byte, so that the header can go over the
  // placeholder.
  virtual void rewind() = 0;
};

// A large buffer in front of a stdio stream. Every failure of the stream is
// an error carrying "cannot write NAME\n". What was written before a failure
// elsewhere is still flushed when the sink is destroyed.
class file_sink : public byte_sink {
 public:
  file_sink(std::FILE* stream, std::string name, bool owned);
  ~file_sink() override;
  file_sink(const file_sink&) = delete;
  file_sink& operator=(const file_sink&) = delete;

  void write(const std::uint8_t* bytes, std::size_t count) override;
  void rewind() override;
  // Flushes and closes (or, for a standard stream, flushes only).
  void close();

 private:
  void flush();
  [[noreturn]] void fail() const;

  std::FILE* stream_;
  std::string name_;
  bool owned_;
  std::vector<std::uint8_t> buffer_;
  std::size_t used_ = 0;
};

class memory_sink : public byte_sink {
 public:
  void write(const std::uint8_t* bytes, std::size_t count) override;
  void rewind() override { position_ = 0; }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

class counting_sink : public byte_sink {
 public:
  void write(const std::uint8_t*, std::size_t count) override { count_ += count; }
  void rewind() override {}
  std::uint64_t count() const { return count_; }

 private:
  std::uint64_t count_ = 0;
};

}  // namespace beepcast
