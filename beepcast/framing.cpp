// Lead-ins, bytes on tape and block checksums.
#include "beepcast/framing.h"

#include <array>
#include <bit>
#include <limits>

#include "beepcast/error.h"

namespace beepcast {

namespace {

// A byte on tape: its long start pulse, then its bits from the highest.
constexpr unsigned start_bit = 0x100;
constexpr unsigned pulses_per_byte = 9;
constexpr unsigned most_pulses = 64;  // pulses that write_pulses takes at a time

// The size of a block that runs to the end of the input.
constexpr std::uint64_t rest_of_input = std::numeric_limits<std::uint64_t>::max();

// The 1 bits of each byte value: a look-up, where a processor without a
// population count instruction would call a library function per byte.
constexpr std::array<std::uint8_t, 256> one_bits = [] {
  std::array<std::uint8_t, 256> table{};
  for (unsigned value = 0; value < table.size(); ++value)
    table[value] = static_cast<std::uint8_t>(std::popcount(value));
  return table;
}();

// An unsigned 16-bit count of the 1 bits of a block's bytes.
class block_checksum {
 public:
  void add(std::uint8_t byte) { sum_ = static_cast<std::uint16_t>(sum_ + one_bits[byte]); }
  // High byte first, as the tape carries it.
  std::uint32_t write(const settings& s, pulse_writer& pulses) const {
    std::uint32_t bytes = write_byte(static_cast<std::uint8_t>(sum_ >> 8), s, pulses);
    return bytes + write_byte(static_cast<std::uint8_t>(sum_ & 0xFF), s, pulses);
  }

 private:
  std::uint16_t sum_ = 0;
};

// Bytes on tape gathered for one write_pulses, as many as its pulses hold
// (one at a time, through write_byte, where the stop pulses leave no room).
class byte_group {
 public:
  explicit byte_group(const settings& s)
      : stop_bits_(s.stop_bits),
        per_byte_(pulses_per_byte + s.stop_bits),
        capacity_(per_byte_ <= most_pulses ? most_pulses / per_byte_ : 1) {}

  void add(std::uint8_t value) {
    last_ = value;
    ++count_;
    if (per_byte_ > most_pulses) return;                                          // written by write_byte
    const std::uint64_t pulses = std::uint64_t{start_bit | value} << stop_bits_;  // stop pulses are 0s
    bits_ = count_ == 1 ? pulses : bits_ << per_byte_ | pulses;
  }
  bool full() const { return count_ == capacity_; }

  // Writes the bytes gathered, and empties the group.
  std::uint32_t write(const settings& s, pulse_writer& pulses) {
    if (count_ == 0) return 0;
    const unsigned count = count_;
    count_ = 0;
    if (per_byte_ > most_pulses) return write_byte(last_, s, pulses);
    return pulses.write_pulses(bits_, count * per_byte_);
  }

 private:
  unsigned stop_bits_;
  unsigned per_byte_;
  unsigned capacity_;
  std::uint64_t bits_ = 0;
  unsigned count_ = 0;
  std::uint8_t last_ = 0;
};

// A lead-in, `size` bytes of the input (all that is left of it for
// rest_of_input), their checksum and one long pulse. The pulses of the
// bytes read go out before a failure to read the next one, as they would
// one byte at a time.
std::uint32_t write_block(lead_in shape, byte_source& in, std::uint64_t size, const settings& s, pulse_writer& pulses) {
  std::uint32_t bytes = write_lead_in(shape, s, pulses);
  block_checksum checksum;
  byte_group group(s);
  for (std::uint64_t i = 0; i < size; ++i) {
    int byte = end_of_input;
    try {
      byte = in.get();
    } catch (const error&) {
      group.write(s, pulses);
      throw;
    }
    if (byte == end_of_input) {
      bytes += group.write(s, pulses);
      if (size != rest_of_input) throw error("too short information block\n");
      break;
    }
    group.add(static_cast<std::uint8_t>(byte));
    checksum.add(static_cast<std::uint8_t>(byte));
    if (group.full()) bytes += group.write(s, pulses);
  }
  bytes += group.write(s, pulses);
  bytes += checksum.write(s, pulses);
  return bytes + write_bit(1, s, pulses);
}

// `count` pulses of one kind, long for a 1, short for a 0.
std::uint32_t write_same(int bit, std::uint32_t count, pulse_writer& pulses) {
  const std::uint64_t bits = bit != 0 ? ~std::uint64_t{0} : 0;
  std::uint32_t bytes = 0;
  for (; count > most_pulses; count -= most_pulses) bytes += pulses.write_pulses(bits, most_pulses);
  return bytes + pulses.write_pulses(bits, count);
}

}  // namespace

std::uint32_t write_bit(int bit, const settings& s, pulse_writer& pulses) {
  // Data bits come in no order a processor could foresee: no branch on them.
  const double widths[2] = {s.short_pulse_width, s.long_pulse_width()};
  return pulses.write_pulse(widths[bit != 0]);
}

std::uint32_t write_byte(std::uint8_t value, const settings& s, pulse_writer& pulses) {
  std::uint32_t bytes = pulses.write_pulses(start_bit | value, pulses_per_byte);
  return bytes + write_same(0, s.stop_bits, pulses);
}

std::uint32_t write_lead_in(lead_in shape, const settings& s, pulse_writer& pulses) {
  std::uint32_t bytes = write_same(0, shape.gap, pulses);
  bytes += write_same(1, shape.tape_mark, pulses);
  bytes += write_same(0, shape.tape_mark, pulses);
  return bytes + write_bit(1, s, pulses);
}

std::uint32_t render_signal(byte_source& in, const settings& s, pulse_writer& pulses) {
  std::uint32_t data_size = 0;
  if (s.with_information_block) data_size += write_block(first_lead_in, in, information_block_size, s, pulses);
  return data_size + write_block(second_lead_in, in, rest_of_input, s, pulses);
}

}  // namespace beepcast
