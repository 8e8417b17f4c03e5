// Lead-ins, bytes on tape and block checksums.
#include "framing.h"

#include <bit>

#include "error.h"

namespace beepcast {

namespace {

// An unsigned 16-bit count of the 1 bits of a block's bytes.
class block_checksum {
 public:
  void add(std::uint8_t byte) { sum_ = static_cast<std::uint16_t>(sum_ + std::popcount(byte)); }
  // High byte first, as the tape carries it.
  std::uint32_t write(pulse_writer& pulses) const {
    std::uint32_t bytes = write_byte(static_cast<std::uint8_t>(sum_ >> 8), pulses);
    return bytes + write_byte(static_cast<std::uint8_t>(sum_ & 0xFF), pulses);
  }

 private:
  std::uint16_t sum_ = 0;
};

}  // namespace

std::uint32_t write_bit(int bit, pulse_writer& pulses) {
  return pulses.write_pulse(pulses.width_of_bit(bit != 0));
}

std::uint32_t write_byte(std::uint8_t value, pulse_writer& pulses) {
  std::uint32_t bytes = write_bit(1, pulses);
  for (unsigned mask = 0x80; mask != 0; mask >>= 1) bytes += write_bit(value & mask, pulses);
  for (unsigned i = 0; i < pulses.signal_settings().stop_bits; ++i) bytes += write_bit(0, pulses);
  return bytes;
}

std::uint32_t write_lead_in(lead_in shape, pulse_writer& pulses) {
  std::uint32_t bytes = 0;
  for (std::uint32_t i = 0; i < shape.gap; ++i) bytes += write_bit(0, pulses);
  for (std::uint32_t i = 0; i < shape.tape_mark; ++i) bytes += write_bit(1, pulses);
  for (std::uint32_t i = 0; i < shape.tape_mark; ++i) bytes += write_bit(0, pulses);
  return bytes + write_bit(1, pulses);
}

std::uint32_t render_signal(byte_source& in, pulse_writer& pulses) {
  std::uint32_t data_size = 0;
  if (pulses.signal_settings().with_information_block) {
    data_size += write_lead_in(first_lead_in, pulses);
    block_checksum checksum;
    for (std::uint32_t i = 0; i < information_block_size; ++i) {
      int byte = in.get();
      if (byte == end_of_input) throw error("too short information block\n");
      data_size += write_byte(static_cast<std::uint8_t>(byte), pulses);
      checksum.add(static_cast<std::uint8_t>(byte));
    }
    data_size += checksum.write(pulses);
    data_size += write_bit(1, pulses);
  }
  data_size += write_lead_in(second_lead_in, pulses);
  block_checksum checksum;
  for (int byte; (byte = in.get()) != end_of_input;) {
    data_size += write_byte(static_cast<std::uint8_t>(byte), pulses);
    checksum.add(static_cast<std::uint8_t>(byte));
  }
  data_size += checksum.write(pulses);
  return data_size + write_bit(1, pulses);
}

}  // namespace beepcast
