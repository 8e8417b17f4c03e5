// The signal settings of the renderer and their defaults.
#pragma once

#include <cstdint>

namespace beepcast {

constexpr std::uint32_t default_sampling_rate = 24000;
constexpr std::uint8_t default_quantization_bits = 8;
constexpr std::uint8_t default_channels = 1;
constexpr double default_short_pulse_width = 0.00025;  // seconds
constexpr std::uint8_t default_stop_bits = 0;

struct settings {
  std::uint32_t sampling_rate = default_sampling_rate;         // frames per second
  std::uint8_t quantization_bits = default_quantization_bits;  // 8 or 16
  std::uint8_t channels = default_channels;                    // 1 or 2
  double short_pulse_width = default_short_pulse_width;        // one half, seconds
  std::uint8_t stop_bits = default_stop_bits;                  // short pulses after each byte
  bool with_information_block = true;                          // off with -d

  std::uint32_t frame_bytes() const { return std::uint32_t{channels} * quantization_bits / 8; }
  // The half of a long pulse: twice the short one, which a double holds
  // exactly, as the 64-bit sum would.
  double long_pulse_width() const { return 2 * short_pulse_width; }
};

}  // namespace beepcast
