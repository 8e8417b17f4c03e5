/*
 * Compares WAV headers, collected in a memory sink, with the exact bytes expected. One test takes
 * a whole header, and others pick out fields by their offset to check sizes and rates that are
 * derived from the settings. The last follows the order of a real render: placeholder, samples,
 * then the header over the placeholder.
 */
#include "beepcast/wav.h"

#include <gtest/gtest.h>

namespace beepcast {
namespace {

std::string header_bytes(std::uint32_t data_size, const settings& s) {
  memory_sink out;
  put_wav_header(data_size, s, out);
  return out.bytes();
}

TEST(put_little_endian, low_byte_first) {
  memory_sink out;
  put_le16(0x1234, out);
  put_le32(0xA1B2C3D4, out);
  // None of these bytes is zero, so the plain literal is compared in full.
  EXPECT_EQ(out.bytes(), "\x34\x12\xD4\xC3\xB2\xA1");
}

TEST(wav_header, defaults_for_the_empty_input_with_d) {
  // 133044, 16, 1, 1, 24000, 24000, 1, 8, 133008
  const std::string expected(
      "RIFF\xB4\x07\x02\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00"
      "\xC0\x5D\x00\x00\xC0\x5D\x00\x00\x01\x00\x08\x00"
      "data\x90\x07\x02\x00",
      44);
  EXPECT_EQ(header_bytes(133008, settings{}), expected);
}

TEST(wav_header, sixteen_bit_stereo_frame_and_byte_rate) {
  settings s;
  s.sampling_rate = 44100;
  s.quantization_bits = 16;
  s.channels = 2;
  std::string h = header_bytes(7, s);
  // The explicit lengths matter here and below: without them the string would end at the first
  // zero byte.
  EXPECT_EQ(h.substr(22, 2), std::string("\x02\x00", 2));
  EXPECT_EQ(h.substr(28, 4), std::string("\x10\xB1\x02\x00", 4));  // 176400
  // Two channels of 16 bits make a frame of 4 bytes, followed by the sample width of 16.
  EXPECT_EQ(h.substr(32, 4), std::string("\x04\x00\x10\x00", 4));
  EXPECT_EQ(h.substr(40, 4), std::string("\x07\x00\x00\x00", 4));  // odd, no pad
}

TEST(wav_header, byte_rate_is_formed_in_32_bits) {
  settings s;
  s.sampling_rate = 4000000000u;
  s.quantization_bits = 16;
  s.channels = 2;
  // 2 x 4000000000 x 16 modulo 2^32 is 3445948416; divided by 8, 430743552
  EXPECT_EQ(header_bytes(0, s).substr(28, 4), std::string("\x00\xA0\xAC\x19", 4));
}

TEST(wav_header, goes_over_the_placeholder) {
  memory_sink out;
  write_placeholder(out);
  EXPECT_EQ(out.bytes(), std::string(44, '\0'));
  // Stands in for the samples, which must survive the rewriting of the header.
  out.write(reinterpret_cast<const std::uint8_t*>("abc"), 3);
  write_wav_header(3, settings{}, out);
  EXPECT_EQ(out.bytes(), header_bytes(3, settings{}) + "abc");
}

}  // namespace
}  // namespace beepcast
