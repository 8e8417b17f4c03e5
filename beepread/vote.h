// Several readings of one damaged block joined byte by byte: bytes that
// begin at the same time on the tape are the same byte, and the value most
// readings framed there wins. The result counts only when every byte of it
// was framed and its checksum holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "beepread/tape_parser.h"

namespace beepread {

// Short pulses from the start of a byte of `value` to the next byte's.
double byte_length(std::uint8_t value, unsigned stop_pulses);

// `readings`: the same block as each reading found it; `lead_in_period`:
// the short pulse measured on its lead-in, in frames; `stop_pulses` after each byte; `whole_size`: the bytes, checksum
// included, that the block must have, or 0 for any number.
std::optional<block> vote(const std::vector<const block*>& readings, double lead_in_period, unsigned stop_pulses,
                          std::size_t whole_size);

// The first byte of the good block `b` that the other readings of it
// (`others` may hold `b`) contradict, as the time of that byte in frames;
// none when they do not.
std::optional<double> contradiction(const block& b, const std::vector<const block*>& others, double short_period);

// The bytes of the good block `b` (its readings noted) that may be misread
// although the checksum holds: bytes whose bits no reading read clear of
// the short/long threshold, when misreadings among them could make up for
// each other in the count of 1 bits, and bytes that other readings of the
// block (`others`, in the same polarity; may hold `b`) read otherwise, with
// as much margin in all, as a value the checksum cannot tell apart.
std::vector<doubtful_byte> doubtful_bytes(const block& b, const std::vector<const block*>& others, double short_period);

// Byte `i` of `b` as read, the checksum's too.
std::uint8_t raw_byte(const block& b, std::size_t i);

}  // namespace beepread
