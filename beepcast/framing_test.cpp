/*
 * Renders inputs through the framing functions and checks the pulses, byte counts and errors that
 * come out. Two helpers carry much of the work: `render` builds a whole WAV file, which
 * wav_decoder takes apart again into lead-ins, blocks and checksums, while `pulse_shapes` spells
 * the pulses of a single call as letters. The expected totals follow from the pulse layout and the
 * default settings, so a change to a lead-in, to the bytes on tape or to a default width needs new
 * numbers here.
 */
#include "beepcast/framing.h"

#include <gtest/gtest.h>

#include <bit>

#include "beepcast/error.h"
#include "beepcast/wav.h"
#include "tests/wav_decoder.h"

namespace beepcast {
namespace {

struct signal {
  std::uint32_t data_size = 0;
  std::string samples;
  std::string wav;  // header and samples
};

// The header needs the data size, which is known only once the signal is rendered: a placeholder
// goes out first and the header is written last. Without the placeholder, substr would cut samples
// off the front.
signal render(const std::string& input, const settings& s = settings{}) {
  memory_source in(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  memory_sink out;
  write_placeholder(out);
  pulse_writer pulses(s, out);
  signal result;
  result.data_size = render_signal(in, s, pulses);
  write_wav_header(result.data_size, s, out);
  result.wav = out.bytes();
  result.samples = result.wav.substr(wav_header_size);
  return result;
}

// The settings that -d gives: render_signal then skips the first lead-in, and the input's first
// byte already belongs to the data block.
settings without_information_block() {
  settings s;
  s.with_information_block = false;
  return s;
}

// The pulses a call renders, as a string of 'S' and 'L'.
template <typename Render>
std::string pulse_shapes(Render render_call, const settings& s = settings{}) {
  memory_sink out;
  pulse_writer pulses(s, out);
  render_call(pulses, s);
  std::string shapes;
  // At the default rate and width a short pulse takes about 12 frames and a long one about 24, so
  // 18 separates them; settings that change either would need another threshold.
  for (const wav_decoder::pulse& p : wav_decoder::split_pulses(out.bytes(), 1, 8))
    shapes += p.frames() > 18 ? 'L' : 'S';
  return shapes;
}

TEST(write_byte, sends_a_start_pulse_the_bits_highest_first_and_the_stop_pulses) {
  // Set through the lambda's capture, since pulse_shapes drops what the call returns.
  std::uint32_t bytes = 0;
  EXPECT_EQ(pulse_shapes([&](pulse_writer& p, const settings& s) { bytes = write_byte(0xA5, s, p); }), "LLSLSSLSL");
  EXPECT_NEAR(bytes, 5 * 24 + 4 * 12, 2);  // nominally 168 frames, 7 ms, at the defaults
  settings two_stops;
  two_stops.stop_bits = 2;
  EXPECT_EQ(pulse_shapes([](pulse_writer& p, const settings& s) { write_byte(0xA5, s, p); }, two_stops), "LLSLSSLSLSS");
  EXPECT_EQ(pulse_shapes([](pulse_writer& p, const settings& s) { write_bit(2, s, p); }), "L");  // any nonzero is a 1
}

// The bytes of a block go to the writer several at a time, as many as fit
// in one call with their stop pulses (one at a time beyond 55 of them): the
// samples are those of a byte at a time.
TEST(render_signal, renders_a_block_as_its_bytes_one_at_a_time) {
  const std::string input = "\x00\xFF\xA5\x5A\x01\x80\x7F\xFE\x10\x20\x30\x40\x50\x60\x70\x81\x92\xA3\xB4\xC5";
  for (const unsigned stops : {0u, 1u, 3u, 6u, 23u, 55u, 56u, 255u}) {
    settings s = without_information_block();
    s.stop_bits = static_cast<std::uint8_t>(stops);
    memory_sink byte_by_byte;
    pulse_writer pulses(s, byte_by_byte);
    std::uint32_t bytes = write_lead_in(second_lead_in, s, pulses);
    unsigned ones = 0;
    for (const char c : input) {
      bytes += write_byte(static_cast<std::uint8_t>(c), s, pulses);
      ones += static_cast<unsigned>(std::popcount(static_cast<std::uint8_t>(c)));
    }
    bytes += write_byte(static_cast<std::uint8_t>(ones >> 8), s, pulses);
    bytes += write_byte(static_cast<std::uint8_t>(ones & 0xFF), s, pulses);
    bytes += write_bit(1, s, pulses);
    const signal grouped = render(input, s);
    EXPECT_EQ(grouped.data_size, bytes) << stops << " stop pulses";
    EXPECT_TRUE(grouped.samples == byte_by_byte.bytes()) << stops << " stop pulses";
  }
}

TEST(write_lead_in, is_a_gap_a_tape_mark_and_one_long_pulse) {
  EXPECT_EQ(pulse_shapes([](pulse_writer& p, const settings& s) { write_lead_in({3, 2}, s, p); }), "SSSLLSSL");
}

TEST(render_signal, empty_input_without_information_block) {
  signal s = render("", without_information_block());
  // Short pulses: 11000 + 20 in the lead-in and 16 for the two zero checksum bytes, 11036. Long
  // ones: 20 + 1, two start pulses and the closing one, 24. At 12 and 24 frames of one byte each,
  // that makes 133008 bytes.
  EXPECT_EQ(s.data_size, 133008u);
  EXPECT_EQ(s.wav.size(), 133052u);
  wav_decoder::decoded_tape tape = wav_decoder::decode_wav(s.wav);
  EXPECT_EQ(tape.short_count, 11036u);
  EXPECT_EQ(tape.long_count, 24u);
  EXPECT_FALSE(tape.has_information_block);
  EXPECT_EQ(tape.second_lead_in.gap, 11000u);
  EXPECT_EQ(tape.second_lead_in.tape_mark, 20u);
  EXPECT_TRUE(tape.data_block.bytes.empty());
  EXPECT_EQ(tape.data_block.checksum_on_tape, 0);
}

TEST(render_signal, information_block_of_zeroes_and_an_empty_data_block) {
  signal s = render(std::string(128, '\0'));
  EXPECT_EQ(s.data_size, 414096u);
  wav_decoder::decoded_tape tape = wav_decoder::decode_wav(s.wav);
  // To the 11036 short and 24 long pulses of an empty data block come 22040 and 41 for the first
  // lead-in, 1024 and 128 for the zero bytes, 16 and 2 for their checksum, and one closing long
  // pulse.
  EXPECT_EQ(tape.short_count, 34116u);
  EXPECT_EQ(tape.long_count, 196u);
  EXPECT_EQ(tape.first_lead_in.gap, 22000u);
  EXPECT_EQ(tape.first_lead_in.tape_mark, 40u);
  EXPECT_EQ(tape.information_block.bytes, std::vector<std::uint8_t>(128, 0));
  EXPECT_TRUE(tape.data_block.bytes.empty());
  EXPECT_TRUE(tape.checksums_match());
}

TEST(render_signal, checksums_count_one_bits_and_wrap_at_16_bits) {
  struct row {
    std::string input;
    settings s;
    std::uint16_t information_checksum;
    std::uint16_t data_checksum;
  };
  // The first row counts 1 + 8 + 1 = 10 bits. In the second, 80000 bits wrap to 80000 - 65536 =
  // 14464, or 0x3880. The third shows that each block starts its own count: 128 * 8 = 0x0400, then
  // 4.
  const row rows[] = {
      {"\x01\xFF\x80", without_information_block(), 0, 0x000A},
      {std::string(10000, '\xFF'), without_information_block(), 0, 0x3880},
      // appended: g++ 12 warns falsely of a copy out of bounds for string + literal
      {std::string(128, '\xFF').append(1, '\x0F'), settings{}, 0x0400, 4},
  };
  for (const row& r : rows) {
    wav_decoder::decoded_tape tape = wav_decoder::decode_wav(render(r.input, r.s).wav);
    EXPECT_EQ(tape.information_block.checksum_on_tape, r.information_checksum);
    EXPECT_EQ(tape.data_block.checksum_on_tape, r.data_checksum);
    EXPECT_EQ(tape.image(), r.input);
  }
}

TEST(render_signal, with_d_the_first_128_bytes_are_data) {
  // Longer than an information block, so that splitting one off would show as only 72 data bytes.
  std::string input(200, 'A');
  wav_decoder::decoded_tape tape = wav_decoder::decode_wav(render(input, without_information_block()).wav);
  EXPECT_FALSE(tape.has_information_block);
  EXPECT_EQ(tape.data_block.bytes.size(), 200u);
}

TEST(render_signal, stop_bits_follow_every_byte_but_not_the_lead_ins) {
  settings s;
  s.stop_bits = 1;
  std::string input(130, '\x5A');
  wav_decoder::decoded_tape tape = wav_decoder::decode_wav(render(input, s).wav, 1);
  EXPECT_EQ(tape.image(), input);
  // lead-ins 22081 and 11041 pulses, two long pulses after the blocks, and
  // 10 pulses for each of the 130 + 2 + 2 bytes
  EXPECT_EQ(tape.pulses.size(), 22081u + 11041 + 2 + 134 * 10);
}

TEST(render_signal, stops_right_where_the_signal_would_outgrow_the_frame_grid_or_the_data_size) {
  // An empty input with -d and 1 ms pulses: at the first rate of each pair the
  // signal just fits, at the second it would not.
  struct row {
    std::uint32_t rate;
    std::uint8_t bits;
    std::uint8_t channels;
    bool fits;
  };
  // The signal lasts 11036 * 2 ms + 24 * 4 ms = 22.168 s. The first pair, at one byte per frame,
  // meets the frame limit long before the byte limit; the second, at four bytes per frame, has
  // only about 2^30 frames when its bytes run out.
  const row rows[] = {
      {96873127, 8, 1, true},
      {96873128, 8, 1, false},  // 2^31 frames
      {48436561, 16, 2, true},
      {48436562, 16, 2, false},  // 4294967259 bytes
  };
  for (const row& r : rows) {
    settings s = without_information_block();
    s.short_pulse_width = 0.001;
    s.sampling_rate = r.rate;
    s.quantization_bits = r.bits;
    s.channels = r.channels;
    memory_source in(nullptr, 0);
    counting_sink out;
    pulse_writer pulses(s, out);
    try {
      std::uint32_t data_size = render_signal(in, s, pulses);
      EXPECT_TRUE(r.fits) << r.rate;
      EXPECT_EQ(data_size, out.count());
      EXPECT_EQ(data_size, pulses.frames_written() * s.frame_bytes());
    } catch (const error& e) {
      EXPECT_FALSE(r.fits) << r.rate;
      EXPECT_STREQ(e.what(), "too long signal\n");
    }
    // Checked after a failure too: the writer must throw before it passes either limit, not after.
    EXPECT_LT(pulses.frames_written(), std::uint64_t{1} << 31);
    EXPECT_LE(out.count(), 4294967259u);
  }
}

TEST(render_signal, input_ending_inside_the_information_block_fails) {
  memory_source in(reinterpret_cast<const std::uint8_t*>("abc"), 3);
  memory_sink out;
  const settings s;
  pulse_writer pulses(s, out);
  try {
    render_signal(in, s, pulses);
    FAIL() << "no error";
  } catch (const error& e) {
    EXPECT_STREQ(e.what(), "too short information block\n");
  }
  // the lead-in and the three bytes went out before the end was found
  std::vector<wav_decoder::pulse> p = wav_decoder::split_pulses(out.bytes(), 1, 8);
  // No checksum or closing pulse follows. Without stop pulses a group holds 64 / 9 = 7 bytes, so
  // these three are still waiting when the input ends, and write_block has to write them before it
  // throws.
  EXPECT_EQ(p.size(), 22081u + 3 * 9);
}

}  // namespace
}  // namespace beepcast
