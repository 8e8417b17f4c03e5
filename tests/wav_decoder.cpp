// Decoding of a rendered WAV, for round trips in the tests.
#include "tests/wav_decoder.h"

#include <algorithm>
#include <bit>

namespace wav_decoder {

namespace {

// Turns a WAV back into the bytes it carries, in stages that each rely on the one before: header
// fields, runs of high and low frames, long or short per pulse, then bytes. A stage throws at the
// first thing out of shape, but a wrong block checksum is only recorded for the caller to compare.
// The bit reader holds the single read position, so the order of its calls is the order of the
// signal.
constexpr std::size_t header_size = 44;
constexpr std::size_t block_size = 128;
constexpr std::uint32_t first_tape_mark = 40;
constexpr std::size_t gap_sample = 64;  // pulses of the gap used to learn the short length

// Reads a little-endian number from its top byte down: 0x44 0xAC gives 0xAC44 = 44100. The caller
// must ensure that the bytes are there.
std::uint32_t le(std::string_view bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

// An ordinary function, so its argument is always evaluated; calls that pass next() rely on this
// to consume the pulse they check.
void expect(bool condition, const char* what) {
  if (!condition) throw decode_error(what);
}

// The pulses as bits, consumed front to back.
class bit_reader {
 public:
  // Keeps a reference, so the vector must outlive the reader and stay unchanged.
  explicit bit_reader(const std::vector<bool>& bits) : bits_(bits) {}
  std::size_t left() const { return bits_.size() - at_; }
  bool peek() const { return bits_.at(at_); }
  // Past the end, at() throws std::out_of_range rather than decode_error.
  bool next() { return bits_.at(at_++); }

  lead_in_shape lead_in() {
    lead_in_shape shape;
    while (left() > 0 && !peek()) next(), ++shape.gap;
    while (left() > 0 && peek()) next(), ++shape.tape_mark;
    // The long run sets how many short pulses must follow: 40 long ones need 40 short ones, then
    // the closing long one.
    for (std::uint32_t i = 0; i < shape.tape_mark; ++i) expect(!next(), "tape mark: short pulse expected");
    expect(next(), "lead-in: closing long pulse expected");
    return shape;
  }

  std::uint8_t byte(unsigned stop_bits) {
    expect(next(), "byte: long start pulse expected");
    unsigned value = 0;
    // The highest bit comes first: 0x41 is short, long, five short, long after its start pulse.
    for (int i = 0; i < 8; ++i) value = value << 1 | (next() ? 1 : 0);
    for (unsigned i = 0; i < stop_bits; ++i) expect(!next(), "byte: short stop pulse expected");
    return static_cast<std::uint8_t>(value);
  }

  decoded_block block(std::size_t size, unsigned stop_bits) {
    decoded_block block;
    for (std::size_t i = 0; i < size; ++i) {
      block.bytes.push_back(byte(stop_bits));
      // The checksum counts the one bits, modulo 65536: bytes 0x41 and 0x03 add 2 + 2 = 4.
      block.checksum_of_bytes = static_cast<std::uint16_t>(block.checksum_of_bytes + std::popcount(block.bytes.back()));
    }
    // Read in its own statement because two reads within one expression would have no fixed order.
    std::uint8_t high = byte(stop_bits);
    block.checksum_on_tape = static_cast<std::uint16_t>(high << 8 | byte(stop_bits));
    expect(next(), "block: closing long pulse expected");
    return block;
  }

 private:
  const std::vector<bool>& bits_;
  std::size_t at_ = 0;
};

}  // namespace

std::string decoded_tape::image() const {
  std::string bytes(information_block.bytes.begin(), information_block.bytes.end());
  return bytes.append(data_block.bytes.begin(), data_block.bytes.end());
}

wav_header read_header(std::string_view file) {
  // Must come first, as the reads below use fixed offsets up to 43.
  expect(file.size() >= header_size, "shorter than a WAV header");
  expect(file.substr(0, 4) == "RIFF" && file.substr(8, 4) == "WAVE" && file.substr(12, 4) == "fmt " &&
             file.substr(36, 4) == "data",
         "RIFF/WAVE tags");
  wav_header h;
  h.riff_size = le(file, 4, 4);
  expect(le(file, 16, 4) == 16, "format chunk size");
  h.format = static_cast<std::uint16_t>(le(file, 20, 2));
  h.channels = static_cast<std::uint16_t>(le(file, 22, 2));
  h.sampling_rate = le(file, 24, 4);
  h.bytes_per_second = le(file, 28, 4);
  h.bytes_per_frame = static_cast<std::uint16_t>(le(file, 32, 2));
  h.bits = static_cast<std::uint16_t>(le(file, 34, 2));
  h.data_size = le(file, 40, 4);
  expect(h.format == 1, "PCM format tag");
  expect(h.channels == 1 || h.channels == 2, "channels");
  expect(h.bits == 8 || h.bits == 16, "bits per sample");
  expect(h.bytes_per_frame == h.channels * h.bits / 8, "bytes per frame");
  expect(h.bytes_per_second == static_cast<std::uint32_t>(h.bytes_per_frame * h.sampling_rate), "bytes per second");
  // The RIFF size leaves out its own tag and size field, so it is 44 - 8 = 36 more than the data.
  expect(h.riff_size == h.data_size + 36, "RIFF size");
  expect(file.size() - header_size == h.data_size, "data size against the file size");
  return h;
}

std::vector<pulse> split_pulses(std::string_view samples, unsigned channels, unsigned bits) {
  const std::size_t sample_bytes = bits / 8;
  const std::size_t frame_bytes = channels * sample_bytes;
  // Whole frames only, so the two-byte reads below stay inside the samples.
  expect(samples.size() % frame_bytes == 0, "samples end inside a frame");
  // The levels as 16-bit values of the sample's bytes in file order.
  const unsigned high = bits == 8 ? 0xFF : 0x7FFF;
  const unsigned low = bits == 8 ? 0x00 : 0x8000;
  auto sample_at = [&](std::size_t at) {
    unsigned value = static_cast<std::uint8_t>(samples[at]);
    if (sample_bytes == 2) value |= static_cast<unsigned>(static_cast<std::uint8_t>(samples[at + 1])) << 8;
    return value;
  };
  std::vector<pulse> pulses;
  bool in_low = true;
  for (std::size_t at = 0; at < samples.size(); at += frame_bytes) {
    unsigned value = sample_at(at);
    for (std::size_t c = 1; c < channels; ++c) expect(sample_at(at + c * sample_bytes) == value, "channels differ");
    bool is_high = value == high;
    expect(is_high || value == low, "sample at neither level");
    // A pulse opens where low turns to high: frames H H L L L H L give two pulses, 2 + 3 and 1 + 1
    // frames.
    if (is_high && in_low) pulses.emplace_back();
    expect(!pulses.empty(), "signal starts low");
    (is_high ? pulses.back().high : pulses.back().low) += 1;
    in_low = !is_high;
  }
  return pulses;
}

std::vector<bool> classify(const std::vector<pulse>& pulses) {
  std::vector<std::uint32_t> gap;
  for (std::size_t i = 0; i < pulses.size() && i < gap_sample; ++i) gap.push_back(pulses[i].frames());
  expect(!gap.empty(), "no pulses");
  // The median serves as the short length, so a few odd pulses in the gap do not shift it.
  std::nth_element(gap.begin(), gap.begin() + gap.size() / 2, gap.end());
  std::uint32_t short_frames = gap[gap.size() / 2];
  std::vector<bool> is_long;
  // Long means over one and a half times the short length, in whole numbers: with 20 frames, 30 is
  // still short and 31 is long.
  for (const pulse& p : pulses) is_long.push_back(2 * p.frames() > 3 * short_frames);
  return is_long;
}

decoded_tape decode_wav(std::string_view file, unsigned stop_bits) {
  decoded_tape tape;
  tape.header = read_header(file);
  tape.pulses = split_pulses(file.substr(header_size), tape.header.channels, tape.header.bits);
  tape.long_pulses = classify(tape.pulses);
  tape.long_count = static_cast<std::size_t>(std::count(tape.long_pulses.begin(), tape.long_pulses.end(), true));
  tape.short_count = tape.long_pulses.size() - tape.long_count;

  bit_reader reader(tape.long_pulses);
  lead_in_shape shape = reader.lead_in();
  // A mark of another length means there is no information block, and the lead-in just read
  // belongs to the data block.
  if (shape.tape_mark == first_tape_mark) {
    tape.has_information_block = true;
    tape.first_lead_in = shape;
    tape.information_block = reader.block(block_size, stop_bits);
    shape = reader.lead_in();
  }
  tape.second_lead_in = shape;
  // What is left: the data bytes and the two checksum bytes, then one long pulse.
  std::size_t pulses_per_byte = 9 + stop_bits;
  // Testing for one pulse first keeps the unsigned subtraction from wrapping. Without stop bits,
  // 23 data bytes take (23 + 2) * 9 + 1 = 226 pulses.
  expect(reader.left() >= 1 && (reader.left() - 1) % pulses_per_byte == 0 && (reader.left() - 1) / pulses_per_byte >= 2,
         "data block: pulse count");
  tape.data_block = reader.block((reader.left() - 1) / pulses_per_byte - 2, stop_bits);
  expect(reader.left() == 0, "pulses after the end");
  return tape;
}

}  // namespace wav_decoder
