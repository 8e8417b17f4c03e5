// Buffered reading of the input stream.
#include "source.h"

namespace beepcast {

namespace {
constexpr std::size_t read_buffer_size = 65536;
}

file_source::file_source(std::FILE* stream) : stream_(stream), buffer_(read_buffer_size) {}

bool file_source::refill() {
  next_ = 0;
  filled_ = std::fread(buffer_.data(), 1, buffer_.size(), stream_);
  return filled_ > 0;
}

}  // namespace beepcast
