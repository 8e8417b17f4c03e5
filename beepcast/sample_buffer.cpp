// Filling the pulse samples at the two levels of each sample size.
#include "beepcast/sample_buffer.h"

#include <cstring>
#include <limits>
#include <new>

#include "beepcast/error.h"
#include "common/run_result.h"

namespace beepcast {

namespace {

// The two levels of the signal, per sample size; bytes in file order.
struct sample_levels {
  std::uint8_t bits;
  std::uint8_t high[2];
  std::uint8_t low[2];
};

constexpr sample_levels level_table[] = {
    // bits  high          low
    {8, {0xFF}, {0x00}},               // unsigned
    {16, {0xFF, 0x7F}, {0x00, 0x80}},  // signed, little-endian: 32767 and -32768
};

const sample_levels& levels_for(std::uint8_t bits) {
  for (const sample_levels& row : level_table)
    if (row.bits == bits) return row;
  return level_table[0];
}

}  // namespace

sample_buffer::sample_buffer(const settings& s)
    : quantization_bits_(s.quantization_bits), frame_bytes_(s.frame_bytes()) {}

void sample_buffer::grow(std::uint64_t frames) {
  const std::uint64_t bytes = 2 * frames * frame_bytes_ + byte_sink::padded_block;
  if (bytes > std::numeric_limits<std::size_t>::max()) throw error(diagnostics::out_of_memory);
  std::vector<std::uint8_t> buffer;
  try {
    buffer.resize(static_cast<std::size_t>(bytes));
  } catch (const std::bad_alloc&) {
    throw error(diagnostics::out_of_memory);
  }
  const sample_levels& levels = levels_for(quantization_bits_);
  const std::size_t sample_bytes = quantization_bits_ / 8;
  const auto half = static_cast<std::size_t>(frames * frame_bytes_);
  for (std::size_t at = 0; at < half; at += sample_bytes) {
    std::memcpy(&buffer[at], levels.high, sample_bytes);
    std::memcpy(&buffer[half + at], levels.low, sample_bytes);
  }
  bytes_ = std::move(buffer);
  capacity_ = frames;
}

}  // namespace beepcast
