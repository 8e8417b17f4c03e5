// Four samples side by side, one vector register on every target that has
// them (and plain code on the others), and the few operations the edge
// finders need on them.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace beepread {

using lanes = float __attribute__((vector_size(16)));
using lane_mask = std::int32_t __attribute__((vector_size(16)));
constexpr std::size_t block_frames = 4;

inline lanes load(const float* p) {
  lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// One bit a lane, the first lane lowest.
inline unsigned mask_bits(lane_mask m) {
#if defined(__SSE__)
  return static_cast<unsigned>(__builtin_ia32_movmskps(std::bit_cast<lanes>(m)));
#else
  return (m[0] & 1u) | (m[1] & 2u) | (m[2] & 4u) | (m[3] & 8u);
#endif
}

inline bool any(lane_mask m) {
#if defined(__SSE__)
  return mask_bits(m) != 0;
#else
  const auto halves = std::bit_cast<std::array<std::int64_t, 2> >(m);
  return (halves[0] | halves[1]) != 0;
#endif
}

inline lanes absolute(lanes v) { return std::bit_cast<lanes>(std::bit_cast<lane_mask>(v) & 0x7FFFFFFF); }

}  // namespace beepread
