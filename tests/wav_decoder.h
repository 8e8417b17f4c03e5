// Reads a rendered cassette WAV back: checks the header, splits the samples
// into pulses, tells short from long, and parses the lead-ins, the bytes on
// tape and the block checksums into the tape image the signal carries.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace wav_decoder {

class decode_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct wav_header {
  std::uint32_t riff_size = 0;
  std::uint16_t format = 0;
  std::uint16_t channels = 0;
  std::uint32_t sampling_rate = 0;
  std::uint32_t bytes_per_second = 0;
  std::uint16_t bytes_per_frame = 0;
  std::uint16_t bits = 0;
  std::uint32_t data_size = 0;
};

// A pulse as frames: the high half, then the low half.
struct pulse {
  std::uint32_t high = 0;
  std::uint32_t low = 0;
  std::uint32_t frames() const { return high + low; }
};

struct lead_in_shape {
  std::uint32_t gap = 0;        // short pulses before the tape mark
  std::uint32_t tape_mark = 0;  // long pulses, then as many short ones
};

struct decoded_block {
  std::vector<std::uint8_t> bytes;
  std::uint16_t checksum_on_tape = 0;
  std::uint16_t checksum_of_bytes = 0;
  bool checksum_matches() const { return checksum_on_tape == checksum_of_bytes; }
};

struct decoded_tape {
  wav_header header;
  std::vector<pulse> pulses;
  std::vector<bool> long_pulses;  // per pulse: long (1) or short (0)
  std::size_t short_count = 0;
  std::size_t long_count = 0;
  bool has_information_block = false;
  lead_in_shape first_lead_in;  // only with an information block
  lead_in_shape second_lead_in;
  decoded_block information_block;
  decoded_block data_block;

  bool checksums_match() const {
    return data_block.checksum_matches() && (!has_information_block || information_block.checksum_matches());
  }
  // The information block (when there is one) followed by the data block.
  std::string image() const;
};

// Checks the tags, the format fields and that the data chunk fills the rest
// of the file exactly.
wav_header read_header(std::string_view file);

// Every frame must hold the same value in each channel, at one of the two
// levels; a pulse is a run of high frames followed by a run of low frames.
std::vector<pulse> split_pulses(std::string_view samples, unsigned channels, unsigned bits);

// Long when a pulse is clearly longer than the short pulses of the first
// gap, which every signal starts with.
std::vector<bool> classify(const std::vector<pulse>& pulses);

decoded_tape decode_wav(std::string_view file, unsigned stop_bits = 0);

}  // namespace wav_decoder
