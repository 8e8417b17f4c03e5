// Where the bytes of a tape image come from: a stdio stream read through a
// buffer of its own, or memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace beepcast {

constexpr int end_of_input = -1;

class byte_source {
 public:
  virtual ~byte_source() = default;
  // The next byte, or end_of_input.
  virtual int get() = 0;
};

// A read error is not taken for the end of the input, which would give a
// signal of a cut tape image: it throws error "cannot read NAME\n" with
// `name` as typed on the command line.
class file_source : public byte_source {
 public:
  file_source(std::FILE* stream, std::string name);
  int get() override {
    if (next_ == filled_ && !refill()) return end_of_input;
    return buffer_[next_++];
  }

 private:
  bool refill();

  std::FILE* stream_;
  std::string name_;
  std::vector<std::uint8_t> buffer_;
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
};

class memory_source : public byte_source {
 public:
  memory_source(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}
  int get() override { return next_ < size_ ? bytes_[next_++] : end_of_input; }

 private:
  const std::uint8_t* bytes_;
  std::size_t size_;
  std::size_t next_ = 0;
};

}  // namespace beepcast
