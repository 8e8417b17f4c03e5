// The parser tells short pulses from long ones where the sample grid makes
// every pulse a whole number of frames, and joins a pulse that noise split
// in two, doubting the byte it belongs to.
#include "beepread/tape_parser.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

namespace beepread {
namespace {

const std::vector<unsigned> bytes{0x5A, 0x01, 0xFF};

// A data block whose short pulse lasts `width` frames, as the edges give
// its pulses: `stretched` is added to the first bit of the second byte, a
// short one, and the first bit of the third, a long one, is split at
// `split` frames when that is not 0.
block read(tape_parser&& parser, double width, double stretched, double split = 0) {
  double time = 0;
  const auto pulse = [&](double period) { parser.pulse(period, time += period); };
  const auto run = [&](bool is_long, int n) {
    for (int i = 0; i < n; ++i) pulse(is_long ? 2 * width : width);
  };
  const auto byte = [&](unsigned value, std::size_t i) {
    pulse(2 * width);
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
  parser.finish(time + 100 * width);
  return parser.files().size() == 1 ? *parser.files()[0].data : block{};
}

TEST(tape_parser, tells_short_from_long_pulses_on_the_sample_grid) {
  struct row {
    double width, stretched;
  };
  // Pulses of exactly 4 frames measured a little under, and one short
  // pulse measured 0.7 frames long; at 2.1 frames, one short pulse of 3.
  for (const row& r : {row{3.98, 0.7}, row{2.1, 0.9}, row{6, 1.5}}) {
    const block b = read(tape_parser(true), r.width, r.stretched);
    EXPECT_TRUE(b.good()) << r.width;
    EXPECT_EQ(b.bytes, std::vector<std::uint8_t>(bytes.begin(), bytes.end())) << r.width;
  }
}

TEST(tape_parser, joins_a_pulse_that_noise_split_and_doubts_its_byte) {
  constexpr double width = 6;
  // A long pulse in pieces of 3.5 and 8.5 frames, neither a width.
  const block joined = read(tape_parser(true, false, true, true), width, 0, 3.5);
  EXPECT_TRUE(joined.good());
  EXPECT_EQ(joined.bytes, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  ASSERT_EQ(joined.sureness.size(), bytes.size() + checksum_size);
  EXPECT_EQ(joined.sureness[2], 0);
  EXPECT_GT(joined.sureness[1], 50);
  EXPECT_EQ(joined.weakest_margin, 0);  // the plain trigger's reading would not count
  // Without joining, two short pulses where a long one was: the byte
  // slips out of its frame.
  EXPECT_FALSE(read(tape_parser(true, false, true), width, 0, 3.5).framing_ok);
}

// The signal breaks off inside the second byte (a pulse a hundred short
// ones long): the block ends there, or, when asked, goes on with the bytes
// after the break, marked where it took up again and never good.
TEST(tape_parser, takes_up_a_block_after_a_dropout_when_asked) {
  constexpr double width = 6, dropout = 100 * width;
  const block cut = read(tape_parser(true, false, true), width, dropout);
  EXPECT_EQ(cut.bytes, std::vector<std::uint8_t>{0x5A});
  EXPECT_TRUE(cut.resumed.empty());
  const block resumed = read(tape_parser(true, false, true, false, true), width, dropout);
  EXPECT_FALSE(resumed.good());
  EXPECT_GT(resumed.bytes.size(), cut.bytes.size());
  EXPECT_EQ(resumed.bytes.front(), 0x5A);
  ASSERT_FALSE(resumed.resumed.empty());
  EXPECT_EQ(resumed.resumed.front(), 1u);
  // A whole block reads alike either way.
  EXPECT_TRUE(read(tape_parser(true, false, true, false, true), width, 0).good());
}

}  // namespace
}  // namespace beepread
