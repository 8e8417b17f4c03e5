// Byte sinks of the WAV writer.
#include "beepcast/sink.h"

#include <algorithm>

#include "beepcast/error.h"

namespace beepcast {

namespace {
constexpr std::size_t file_buffer_size = std::size_t{1} << 17;  // fits in a second-level cache
constexpr std::size_t scratch_size = std::size_t{1} << 15;      // stays in a first-level cache
}  // namespace

file_sink::file_sink(std::FILE* stream, std::string name, bool owned)
    : stream_(stream), name_(std::move(name)), owned_(owned), buffer_(new std::uint8_t[file_buffer_size]) {
  // The inherited write now copies into this buffer and calls overflow once a count is not below
  // the free space.
  next_ = buffer_.get();
  end_ = next_ + file_buffer_size;
}

// Does nothing after a completed close, which leaves stream_ null.
file_sink::~file_sink() {
  if (!stream_) return;
  // After a failure elsewhere the output keeps what was rendered so far.
  std::fwrite(buffer_.get(), 1, static_cast<std::size_t>(next_ - buffer_.get()), stream_);
  if (owned_) std::fclose(stream_);
  else std::fflush(stream_);
}

void file_sink::fail() const { throw error("cannot write " + name_ + "\n"); }

void file_sink::flush() {
  auto used = static_cast<std::size_t>(next_ - buffer_.get());
  // Emptied before the write, so that if it fails the destructor does not write the same bytes
  // again.
  next_ = buffer_.get();
  if (used > 0 && std::fwrite(buffer_.get(), 1, used, stream_) != used) fail();
}

void file_sink::overflow(const std::uint8_t* bytes, std::size_t count) {
  if (count == 0) return;
  flush();
  // The flush above keeps the order; a smaller block then fits the empty buffer with room to
  // spare.
  if (count >= file_buffer_size) {
    if (std::fwrite(bytes, 1, count, stream_) != count) fail();
    return;
  }
  std::memcpy(next_, bytes, count);
  next_ += count;
}

void file_sink::rewind() {
  // Bytes still buffered belong before the seek; written later they would land at the start.
  flush();
  if (std::fseek(stream_, 0, SEEK_SET) != 0) fail();
}

void file_sink::close() {
  flush();
  std::FILE* stream = stream_;
  // Null before fclose, so the destructor cannot close twice; if flush throws, the destructor
  // still closes an owned stream.
  stream_ = nullptr;
  bool failed = std::fflush(stream) != 0 || std::ferror(stream) != 0;
  if (owned_ && std::fclose(stream) != 0) failed = true;
  if (failed) fail();
}

void memory_sink::overflow(const std::uint8_t* bytes, std::size_t count) {
  if (count == 0) return;
  // Overwrites what exists and appends the rest: with 10 bytes held, position 8 and count 4, two
  // are replaced by four, giving 12.
  std::size_t overlap = std::min(count, bytes_.size() - position_);
  bytes_.replace(position_, overlap, reinterpret_cast<const char*>(bytes), count);
  position_ += count;
}

counting_sink::counting_sink() : scratch_(new std::uint8_t[scratch_size]) {
  next_ = scratch_.get();
  end_ = next_ + scratch_size;
}

void counting_sink::overflow(const std::uint8_t*, std::size_t count) {
  // Counts the scratch bytes used plus the write that did not fit, which is never copied: 32760
  // used and 23 more add 32783.
  count_ += static_cast<std::uint64_t>(next_ - scratch_.get()) + count;
  next_ = scratch_.get();
}

}  // namespace beepcast
