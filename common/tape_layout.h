// The information block of a tape image, which every program reads or
// writes: 128 bytes ahead of the data block.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tape_layout {

constexpr std::size_t information_block_size = 128;
constexpr std::uint8_t basic_attribute = 0x02;  // the first byte of a BASIC program's block
constexpr std::size_t name_field_offset = 1;
constexpr std::size_t name_field_size = 17;
constexpr std::uint8_t name_filler = 0x20;     // pads the name to the end of its field
constexpr std::size_t size_field_offset = 18;  // the data block's length, little-endian

// The data block's length that an information block's bytes give.
constexpr std::size_t size_field(const std::uint8_t* information) {
  return information[size_field_offset] | static_cast<std::size_t>(information[size_field_offset + 1]) << 8;
}

}  // namespace tape_layout
