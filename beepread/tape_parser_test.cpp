// The parser tells short pulses from long ones where the sample grid makes
// every pulse a whole number of frames, joins a pulse that noise split in
// two, doubting the byte it belongs to, and marks the bytes that faint
// edges bound.
#include "beepread/tape_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <vector>

namespace beepread {
namespace {

const std::vector<unsigned> bytes{0x5A, 0x01, 0xFF};

// A data block whose short pulse lasts `width` frames, as the edges give
// its pulses: `stretched` is added to the first bit of the second byte, a
// short one, and the first bit of the third, a long one, is split at
// `split` frames when that is not 0. The recording ends before the last
// `cut` pulses, else well after the block. The bits of the first byte are
// read with a margin of at most `capped`; the edges that end the pulses
// counted in `faint` (from 0) are told as faint.
block read(tape_parser&& parser, double width, double stretched, double split = 0, std::size_t cut = 0,
           double capped = std::numeric_limits<double>::infinity(), const std::vector<std::size_t>& faint = {}) {
  std::vector<double> periods, caps;
  double cap = std::numeric_limits<double>::infinity();
  const auto pulse = [&](double period) {
    periods.push_back(period);
    caps.push_back(cap);
  };
  const auto run = [&](bool is_long, int n) {
    for (int i = 0; i < n; ++i) pulse(is_long ? 2 * width : width);
  };
  const auto byte = [&](unsigned value, std::size_t i) {
    pulse(2 * width);
    if (i == 0) cap = capped;
    for (int bit = 7; bit >= 0; --bit) {
      const double period = (value >> bit & 1) != 0 ? 2 * width : width;
      if (bit == 7 && i == 1) {
        pulse(period + stretched);
      } else if (bit == 7 && i == 2 && split > 0) {
        pulse(split);
        pulse(period - split);
      } else {
        pulse(period);
      }
    }
    cap = std::numeric_limits<double>::infinity();
    pulse(width);
  };
  run(false, 200);
  run(true, 20);
  run(false, 20);
  run(true, 1);
  unsigned ones = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    byte(bytes[i], i);
    ones += static_cast<unsigned>(std::popcount(bytes[i]));
  }
  byte(ones >> 8, 3);
  byte(ones & 0xFF, 4);
  run(true, 1);
  double time = 0;
  for (std::size_t i = 0; i + cut < periods.size(); ++i) {
    time += periods[i];
    if (std::find(faint.begin(), faint.end(), i) != faint.end()) parser.faint_edge(time);
    parser.pulse(periods[i], time, caps[i]);
  }
  parser.finish(cut > 0 ? time : time + 100 * width);
  return parser.files().size() == 1 ? *parser.files()[0].data : block{};
}

TEST(tape_parser, tells_short_from_long_pulses_on_the_sample_grid) {
  struct row {
    double width, stretched;
  };
  // Pulses of exactly 4 frames measured a little under, and one short
  // pulse measured 0.7 frames long; at 2.1 frames, one short pulse of 3.
  for (const row& r : {row{3.98, 0.7}, row{2.1, 0.9}, row{6, 1.5}}) {
    const block b = read(tape_parser({.data_only = true}), r.width, r.stretched);
    EXPECT_TRUE(b.good()) << r.width;
    EXPECT_EQ(b.bytes, std::vector<std::uint8_t>(bytes.begin(), bytes.end())) << r.width;
  }
}

TEST(tape_parser, marks_the_bytes_whose_pulses_a_faint_edge_bounds) {
  // The lead-in and the tape mark take the first 241 pulses; each byte
  // ten, from its start pulse to its stop pulse. An edge between two
  // pulses bounds both.
  constexpr std::size_t first_byte = 241, byte_pulses = 10;
  struct row {
    const char* name;
    std::vector<std::size_t> faint;  // pulses whose ending edge was faint
    std::vector<std::size_t> marked;
  };
  const row rows[] = {
      {"none", {}, {}},
      {"between two bits", {first_byte + byte_pulses + 3}, {1}},
      {"between a stop pulse and the next start pulse", {first_byte + 2 * byte_pulses - 1}, {1, 2}},
      {"on the lead-in", {100}, {}},
  };
  for (const row& r : rows) {
    const block b = read(tape_parser({.data_only = true, .note_bytes = true}), 6, 0, 0, 0,
                         std::numeric_limits<double>::infinity(), r.faint);
    ASSERT_TRUE(b.good()) << r.name;
    std::vector<std::size_t> marked;
    for (std::size_t i = 0; i < b.readings.size(); ++i)
      if ((b.readings[i].weak & weak_faint) != 0) marked.push_back(i);
    EXPECT_EQ(marked, r.marked) << r.name;
  }
}

TEST(tape_parser, joins_a_pulse_that_noise_split_and_doubts_its_byte) {
  constexpr double width = 6;
  // A long pulse in pieces of 3.5 and 8.5 frames, neither a width.
  const block joined = read(tape_parser({.data_only = true, .note_bytes = true, .join_broken = true}), width, 0, 3.5);
  EXPECT_TRUE(joined.good());
  EXPECT_EQ(joined.bytes, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  ASSERT_EQ(joined.sureness.size(), bytes.size() + checksum_size);
  EXPECT_EQ(joined.sureness[2], 0);
  EXPECT_GT(joined.sureness[1], 50);
  EXPECT_EQ(joined.weakest_margin, 0);  // the plain trigger's reading would not count
  // Without joining, two short pulses where a long one was: the byte
  // slips out of its frame.
  EXPECT_FALSE(read(tape_parser({.data_only = true, .note_bytes = true}), width, 0, 3.5).framing_ok);
}

// A pulse whose edge was found only faintly (see decoder) is read no surer
// than that, here every bit of the first byte: the byte is weak both ways,
// and its bits may be misread with the count of 1 bits kept.
TEST(tape_parser, reads_a_pulse_no_surer_than_its_edges_were_found) {
  constexpr double width = 6;
  const block b = read(tape_parser({.data_only = true, .note_bytes = true}), width, 0, 0, 0, 0.05);
  EXPECT_TRUE(b.good());
  EXPECT_EQ(b.bytes, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  ASSERT_EQ(b.readings.size(), bytes.size() + checksum_size);
  EXPECT_FLOAT_EQ(b.readings[0].margin, 0.05f);
  EXPECT_EQ(b.readings[0].weak, weak_long | weak_short | weak_order);  // 0x5A: short and long bits
  EXPECT_GT(b.readings[1].margin, 0.5f);
  EXPECT_EQ(b.readings[1].weak, 0);
  EXPECT_DOUBLE_EQ(b.weakest_margin, 0.05);
}

// The bytes `values` and their checksum, as the parser notes them, a byte
// every 100 frames; `margin` for each, the byte at `unframed` (if any) out
// of its frame.
block_bytes noted(std::vector<std::uint8_t> values, std::size_t unframed = block_bytes::none) {
  const std::uint16_t ones = count_ones(values, values.size());
  values.insert(values.end(), {static_cast<std::uint8_t>(ones >> 8), static_cast<std::uint8_t>(ones)});
  block_bytes read;
  for (std::size_t i = 0; i < values.size(); ++i)
    read.add(values[i], 10, {100.0 * static_cast<double>(i), 0.8f, i != unframed}, 0.8, true);
  return read;
}

TEST(make_block, ends_a_block_where_its_checksum_and_framing_hold) {
  const std::vector<std::uint8_t> data{0x12, 0x34, 0x56}, zeros{0x00, 0x00};
  block_bytes noise = noted(data);
  for (std::uint8_t extra : {0xF0, 0x0F}) noise.add(extra, 10, {700, 0.8f, true}, 0.8, true);
  struct row {
    const char* what;
    block_bytes read;
    block_end end;
    bool good, recording_ended;
    std::size_t bytes;
    double doubtful_time;
  };
  const row rows[] = {
      {"whole", noted(data), {.clean = true, .time = 500}, true, false, 3, 500},
      {"noise after the closing pulse", noise, {.time = 800, .cut_byte = 800}, true, false, 3, 800},
      // Cut where the recording ends: a checksum found further back is a
      // coincidence, and the byte cut short is where it failed.
      {"cut by the end", noise, {.time = 800, .recording_ended = true, .cut_byte = 790}, false, true, 5, 790},
      {"a byte out of its frame", noted(data, 1), {.clean = true, .time = 500}, false, false, 3, 100},
      {"information, too short", noted(data), {.information = true, .clean = true, .time = 500}, false, false, 3, 0},
      // 00 00 is the checksum of no 1 bits: an empty program's two bytes,
      // their last checksum byte misread, pass for one byte, unless the
      // size field says otherwise.
      {"a 00 byte short", noted(zeros, 3), {.clean = true, .time = 400}, true, false, 1, 0},
      {"a 00 byte short of the size field",
       noted(zeros, 3),
       {.clean = true, .time = 400, .promised = 4},
       false,
       false,
       2,
       300},
  };
  for (const row& r : rows) {
    const block b = make_block(r.read, r.end);
    EXPECT_EQ(b.good(), r.good) << r.what;
    EXPECT_EQ(b.recording_ended, r.recording_ended) << r.what;
    EXPECT_EQ(b.bytes.size(), r.bytes) << r.what;
    EXPECT_EQ(b.readings.size(), b.bytes.size() + checksum_size) << r.what;
    EXPECT_EQ(b.first_byte_time, 0) << r.what;
    if (!b.good()) {
      EXPECT_EQ(b.doubtful_time, r.doubtful_time) << r.what;
    }
  }
}

TEST(block_bytes, measures_the_short_pulse_from_the_first_byte_to_the_last) {
  // Bytes 10 short pulses long every 100 frames, whatever their margins.
  EXPECT_EQ(noted({0x12, 0x34}).period(0), 10);
  block_bytes one;
  one.add(0x12, 10, {100, 0.8f, true}, 0.8, false);
  EXPECT_EQ(one.period(6), 6);
}

TEST(tape_parser, a_recording_cut_in_the_checksums_last_bit_gives_it_only_from_a_sure_block) {
  constexpr double width = 6;
  struct row {
    const char* what;
    std::size_t cut;  // the closing pulse, the stop pulse, then bits
    double stretched;
    bool good;
  };
  // 2.6 frames on a short pulse of 6: read right, but near the threshold.
  for (const row& r : {row{"the last bit", 3, 0, true}, row{"two bits", 4, 0, false},
                       row{"the last bit of a block read unsurely", 3, 2.6, false}}) {
    const block b = read(tape_parser({.data_only = true}), width, r.stretched, 0, r.cut);
    EXPECT_EQ(b.good(), r.good) << r.what;
    EXPECT_EQ(b.recording_ended, !r.good) << r.what;
    if (r.good) {
      EXPECT_EQ(b.bytes, std::vector<std::uint8_t>(bytes.begin(), bytes.end())) << r.what;
    }
  }
}

// The signal breaks off inside the second byte (a pulse a hundred short
// ones long): the block ends there, or, when asked, goes on with the bytes
// after the break, marked where it took up again and never good.
TEST(tape_parser, takes_up_a_block_after_a_dropout_when_asked) {
  constexpr double width = 6, dropout = 100 * width;
  const block cut = read(tape_parser({.data_only = true, .note_bytes = true}), width, dropout);
  EXPECT_EQ(cut.bytes, std::vector<std::uint8_t>{0x5A});
  EXPECT_TRUE(cut.resumed.empty());
  const block resumed =
      read(tape_parser({.data_only = true, .note_bytes = true, .resume_after_break = true}), width, dropout);
  EXPECT_FALSE(resumed.good());
  EXPECT_GT(resumed.bytes.size(), cut.bytes.size());
  EXPECT_EQ(resumed.bytes.front(), 0x5A);
  ASSERT_FALSE(resumed.resumed.empty());
  EXPECT_EQ(resumed.resumed.front(), 1u);
  // A whole block reads alike either way.
  EXPECT_TRUE(read(tape_parser({.data_only = true, .note_bytes = true, .resume_after_break = true}), width, 0).good());
}

}  // namespace
}  // namespace beepread
