// Buffered reading of the input stream.
#include "beepcast/source.h"

#include <utility>

#include "beepcast/error.h"

namespace beepcast {

namespace {
constexpr std::size_t read_buffer_size = 65536;
}

file_source::file_source(std::FILE* stream, std::string name)
    : stream_(stream), name_(std::move(name)), buffer_(read_buffer_size) {}

// Called by get() only once the last block is used up, so no unread byte is lost.
bool file_source::refill() {
  next_ = 0;
  filled_ = std::fread(buffer_.data(), 1, buffer_.size(), stream_);
  // Checked before the count, so bytes read ahead of a failure are dropped.
  if (std::ferror(stream_)) throw error("cannot read " + name_ + "\n");
  return filled_ > 0;
}

}  // namespace beepcast
