// The cassette signal of a tape image, as pulses: two lead-ins, the
// information block and the data block as bytes on tape, and a block
// checksum after each block.
#pragma once

#include <cstdint>

#include "beepcast/pulse.h"
#include "beepcast/settings.h"
#include "beepcast/source.h"
#include "common/tape_layout.h"

namespace beepcast {

// A lead-in: a gap of short pulses, a tape mark of long then as many short
// pulses, and one long pulse.
struct lead_in {
  std::uint32_t gap;
  std::uint32_t tape_mark;
};

constexpr lead_in first_lead_in{22000, 40};   // before the information block
constexpr lead_in second_lead_in{11000, 20};  // before the data block
using tape_layout::information_block_size;

// Each function below writes pulses at the widths of `s` and returns the
// number of bytes they took.

// One pulse: long for a 1 (any nonzero value), short for a 0.
std::uint32_t write_bit(int bit, const settings& s, pulse_writer& pulses);

// A long start pulse, the 8 bits from the highest down, then the stop pulses.
std::uint32_t write_byte(std::uint8_t value, const settings& s, pulse_writer& pulses);

std::uint32_t write_lead_in(lead_in shape, const settings& s, pulse_writer& pulses);

// The whole signal of the input, from the first lead-in (when the settings
// keep the information block) to the long pulse after the data block's
// checksum. Returns the data size, the sum of the pulses' byte counts.
// Throws error "too short information block\n" when the input ends inside
// the information block.
std::uint32_t render_signal(byte_source& in, const settings& s, pulse_writer& pulses);

}  // namespace beepcast
