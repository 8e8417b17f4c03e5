// RIFF/WAVE header fields, little-endian.
#include "beepcast/wav.h"

namespace beepcast {

namespace {

constexpr std::uint32_t format_chunk_size = 16;
constexpr std::uint16_t pcm_format = 1;
// The 44 header bytes less 8 for the RIFF tag and the size itself: 133008 data bytes give 133044.
constexpr std::uint32_t riff_size_over_data = 36;  // header bytes after the RIFF size field

// The array type admits only literals of four characters; their closing null is not written.
void put_tag(const char (&tag)[5], byte_sink& out) {
  for (int i = 0; i < 4; ++i) out.put(static_cast<std::uint8_t>(tag[i]));
}

}  // namespace

void put_le16(std::uint16_t value, byte_sink& out) {
  out.put(static_cast<std::uint8_t>(value & 0xFF));
  out.put(static_cast<std::uint8_t>(value >> 8));
}

void put_le32(std::uint32_t value, byte_sink& out) {
  // Shifting, rather than copying memory, keeps the order the same on every host.
  for (int shift = 0; shift < 32; shift += 8) out.put(static_cast<std::uint8_t>(value >> shift));
}

void write_placeholder(byte_sink& out) {
  for (std::uint32_t i = 0; i < wav_header_size; ++i) out.put(0);
}

void put_wav_header(std::uint32_t data_size, const settings& s, byte_sink& out) {
  std::uint32_t frame_bytes = s.frame_bytes();
  put_tag("RIFF", out);
  put_le32(data_size + riff_size_over_data, out);
  put_tag("WAVE", out);
  put_tag("fmt ", out);
  put_le32(format_chunk_size, out);
  put_le16(pcm_format, out);
  put_le16(s.channels, out);
  put_le32(s.sampling_rate, out);
  // The product is formed before the division and wraps modulo 2^32. For 2 channels at 44100 Hz
  // and 16 bits it is 1411200, giving 176400 bytes per second.
  put_le32(std::uint32_t{s.channels} * s.sampling_rate * s.quantization_bits / 8, out);
  put_le16(static_cast<std::uint16_t>(frame_bytes), out);
  put_le16(s.quantization_bits, out);
  put_tag("data", out);
  put_le32(data_size, out);
}

// The header fills exactly the bytes write_placeholder reserved, so the samples after it stay as
// they are.
void write_wav_header(std::uint32_t data_size, const settings& s, byte_sink& out) {
  out.rewind();
  put_wav_header(data_size, s, out);
}

}  // namespace beepcast
