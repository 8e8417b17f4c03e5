// How long a signal may be: the grid index of a frame is a signed 32-bit
// integer, and the RIFF size field (data size + 36) is an unsigned 32-bit one.
#pragma once

#include <cstdint>

namespace beepcast {

constexpr std::uint64_t frame_limit = std::uint64_t{1} << 31;  // first frame count too many
constexpr std::uint64_t max_data_size = 4294967259;            // 2^32 - 1 - 36

// Whether a signal of `frames` frames of `frame_bytes` bytes each is too long.
constexpr bool exceeds_signal_limits(std::uint64_t frames, std::uint32_t frame_bytes) {
  return frames >= frame_limit || frames * frame_bytes > max_data_size;
}

}  // namespace beepcast
