// The samples of pulses, made once and copied out for every pulse: `capacity`
// high frames followed by as many low frames, so that a pulse of up to
// `capacity` frames a half is one contiguous slice. Behind the low frames lie
// byte_sink::padded_block bytes more, so that any slice may be read a whole
// padded block long however short it is (byte_sink::write_padded).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "beepcast/settings.h"
#include "beepcast/sink.h"

namespace beepcast {

class sample_buffer {
 public:
  explicit sample_buffer(const settings& s);

  // Room for halves of up to `frames` frames. Throws error "cannot
  // allocate memory\n" when the buffer cannot be had.
  void reserve(std::uint64_t frames) {
    if (frames > capacity_) grow(frames);
  }

  struct slice {
    const std::uint8_t* bytes;
    std::size_t count;
  };

  // `high` high frames then `low` low frames, each at most the room reserved.
  slice pulse(std::uint64_t high, std::uint64_t low) const {
    assert(high <= capacity_ && low <= capacity_);
    const auto offset = static_cast<std::size_t>((capacity_ - high) * frame_bytes_);
    const auto count = static_cast<std::size_t>((high + low) * frame_bytes_);
    assert(offset + count + byte_sink::padded_block <= bytes_.size());
    return {bytes_.data() + offset, count};
  }

  std::uint64_t capacity() const { return capacity_; }

  // Past the last byte that a padded read of a slice may reach.
  const std::uint8_t* end() const { return bytes_.data() + bytes_.size(); }

 private:
  void grow(std::uint64_t frames);

  std::uint8_t quantization_bits_;
  std::uint32_t frame_bytes_;
  std::vector<std::uint8_t> bytes_;
  std::uint64_t capacity_ = 0;
};

}  // namespace beepcast
