// The WAV container: a 44-byte RIFF header with one PCM format chunk and one
// data chunk. The renderer writes a zeroed placeholder first and the real
// header over it once the data size is known.
#pragma once

#include <cstdint>

#include "beepcast/settings.h"
#include "beepcast/sink.h"

namespace beepcast {

constexpr std::uint32_t wav_header_size = 44;

void put_le16(std::uint16_t value, byte_sink& out);
void put_le32(std::uint32_t value, byte_sink& out);

// 44 zero bytes, one at a time.
void write_placeholder(byte_sink& out);

// The 44 header bytes at the current position of the output.
void put_wav_header(std::uint32_t data_size, const settings& s, byte_sink& out);

// Moves the output back to its first byte and writes the header there.
void write_wav_header(std::uint32_t data_size, const settings& s, byte_sink& out);

}  // namespace beepcast
