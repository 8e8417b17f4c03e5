// Where the bytes of a tape image come from: a stdio stream read through a
// buffer of its own, or memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace beepcast {

constexpr int end_of_input = -1;

class byte_source {
 public:
  virtual ~byte_source() = default;
  // The next byte, or end_of_input. A read error counts as the end.
  virtual int get() = 0;
};

class file_source : public byte_source {
 public:
  explicit file_source(std::FILE* stream);
  int get() override {
    if (next_ == filled_ && !refill()) return end_of_input;
    return buffer_[next_++];
  }

 private:
  bool refill();

  std::FILE* stream_;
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
