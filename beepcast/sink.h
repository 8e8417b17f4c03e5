// Where the bytes of a WAV file go: a buffered file (or standard output),
// memory for tests, or nothing but a count for the pass that sizes the data
// chunk ahead of writing it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace beepcast {

// A sink may keep a buffer of its own: a write that fits in it is a copy
// and nothing more, which matters with one write for every pulse.
class byte_sink {
 public:
  virtual ~byte_sink() = default;
  void write(const std::uint8_t* bytes, std::size_t count) {
    if (count < static_cast<std::size_t>(end_ - next_)) {
      std::memcpy(next_, bytes, count);
      next_ += count;
    } else {
      overflow(bytes, count);
    }
  }
  void put(std::uint8_t byte) { write(&byte, 1); }
  // As write, for bytes of which a whole `padded_block` may be read
  // however small the count: a short write then copies one whole block,
  // the same amount whatever the count (no branch on it to mispredict),
  // and the bytes past the count are written over by the next write.
  static constexpr std::size_t padded_block = 32;
  void write_padded(const std::uint8_t* bytes, std::size_t count) {
    if (count <= padded_block && padded_block < static_cast<std::size_t>(end_ - next_)) {
      std::memcpy(next_, bytes, padded_block);
      next_ += count;
    } else {
      write(bytes, count);
    }
  }
  // The free part of the buffer (empty where the sink keeps none), for a
  // writer that copies into it directly and then marks how far it got.
  std::uint8_t* free_begin() const { return next_; }
  std::uint8_t* free_end() const { return end_; }
  void filled_to(std::uint8_t* next) { next_ = next; }
  // Moves back to the first byte, so that the header can go over the
  // placeholder.
  virtual void rewind() = 0;

 protected:
  // Takes the bytes of a write that the buffer has no room for.
  virtual void overflow(const std::uint8_t* bytes, std::size_t count) = 0;

  std::uint8_t* next_ = nullptr;  // the free part of the buffer
  std::uint8_t* end_ = nullptr;
};

// A large buffer in front of a stdio stream, handed on in blocks of its
// size. Every failure of the stream is an error carrying "cannot write
// NAME\n". What was written before a failure elsewhere is still flushed
// when the sink is destroyed.
class file_sink : public byte_sink {
 public:
  file_sink(std::FILE* stream, std::string name, bool owned);
  ~file_sink() override;
  file_sink(const file_sink&) = delete;
  file_sink& operator=(const file_sink&) = delete;

  void rewind() override;
  // Flushes and closes (or, for a standard stream, flushes only).
  void close();

 private:
  void overflow(const std::uint8_t* bytes, std::size_t count) override;
  void flush();
  [[noreturn]] void fail() const;

  std::FILE* stream_;
  std::string name_;
  bool owned_;
  std::unique_ptr<std::uint8_t[]> buffer_;
};

class memory_sink : public byte_sink {
 public:
  void rewind() override { position_ = 0; }
  const std::string& bytes() const { return bytes_; }

 private:
  void overflow(const std::uint8_t* bytes, std::size_t count) override;

  std::string bytes_;
  std::size_t position_ = 0;
};

// Bytes go into a scratch buffer, written over again and again, so that a
// counting pass takes the same path as the writing one.
class counting_sink : public byte_sink {
 public:
  counting_sink();
  counting_sink(const counting_sink&) = delete;
  counting_sink& operator=(const counting_sink&) = delete;

  void rewind() override {}
  std::uint64_t count() const { return count_ + static_cast<std::uint64_t>(next_ - scratch_.get()); }

 private:
  void overflow(const std::uint8_t*, std::size_t count) override;

  std::unique_ptr<std::uint8_t[]> scratch_;
  std::uint64_t count_ = 0;
};

}  // namespace beepcast
