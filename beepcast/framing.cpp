// Lead-ins, bytes on tape and block checksums.
#include "beepcast/framing.h"

#include <bit>
#include <limits>

#include "beepcast/error.h"

namespace beepcast {

namespace {

// The size of a block that runs to the end of the input.
// A byte on tape: its long start pulse, then its bits from the highest.
constexpr unsigned start_bit = 0x100;
constexpr unsigned pulses_per_byte = 9;

constexpr std::uint64_t rest_of_input = std::numeric_limits<std::uint64_t>::max();

// An unsigned 16-bit count of the 1 bits of a block's bytes.
class block_checksum {
 public:
  void add(std::uint8_t byte) { sum_ = static_cast<std::uint16_t>(sum_ + std::popcount(byte)); }
  // High byte first, as the tape carries it.
  std::uint32_t write(const settings& s, pulse_writer& pulses) const {
    std::uint32_t bytes = write_byte(static_cast<std::uint8_t>(sum_ >> 8), s, pulses);
    return bytes + write_byte(static_cast<std::uint8_t>(sum_ & 0xFF), s, pulses);
  }

 private:
  std::uint16_t sum_ = 0;
};

// A lead-in, `size` bytes of the input (all that is left of it for
// rest_of_input), their checksum and one long pulse.
std::uint32_t write_block(lead_in shape, byte_source& in, std::uint64_t size, const settings& s, pulse_writer& pulses) {
  std::uint32_t bytes = write_lead_in(shape, s, pulses);
  block_checksum checksum;
  for (std::uint64_t i = 0; i < size; ++i) {
    const int byte = in.get();
    if (byte == end_of_input) {
      if (size != rest_of_input) throw error("too short information block\n");
      break;
    }
    bytes += write_byte(static_cast<std::uint8_t>(byte), s, pulses);
    checksum.add(static_cast<std::uint8_t>(byte));
  }
  bytes += checksum.write(s, pulses);
  return bytes + write_bit(1, s, pulses);
}

// `count` pulses of one kind, long for a 1, short for a 0.
std::uint32_t write_same(int bit, std::uint32_t count, pulse_writer& pulses) {
  constexpr unsigned most = 64;  // pulses that write_pulses takes at a time
  const std::uint64_t bits = bit != 0 ? ~std::uint64_t{0} : 0;
  std::uint32_t bytes = 0;
  for (; count > most; count -= most) bytes += pulses.write_pulses(bits, most);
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
