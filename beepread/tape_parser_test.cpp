// The parser tells short pulses from long ones where the sample grid makes
// every pulse a whole number of frames.
#include "tape_parser.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

namespace beepread {
namespace {

// Pulses of a data block whose short pulse lasts `width` frames, as the
// edges give them: `stretched` is added to the first bit of the second byte.
struct pulses {
  double width;
  double time = 0;
  tape_parser parser{true};
  void pulse(double period) { parser.pulse(period, time += period); }
  void run(bool is_long, int n) {
    for (int i = 0; i < n; ++i) pulse(is_long ? 2 * width : width);
  }
  void byte(unsigned value, double stretched = 0) {
    pulse(2 * width);
    for (int bit = 7; bit >= 0; --bit) pulse(((value >> bit & 1) != 0 ? 2 * width : width) + (bit == 7 ? stretched : 0));
    pulse(width);
  }
};

TEST(tape_parser, tells_short_from_long_pulses_on_the_sample_grid) {
  struct row {
    double width, stretched;
  };
  // Pulses of exactly 4 frames measured a little under, and one short
  // pulse measured 0.7 frames long; at 2.1 frames, one short pulse of 3.
  for (const row& r : {row{3.98, 0.7}, row{2.1, 0.9}, row{6, 1.5}}) {
    pulses p{r.width};
    p.run(false, 200);
    p.run(true, 20);
    p.run(false, 20);
    p.run(true, 1);
    const std::vector<unsigned> bytes{0x5A, 0x01, 0xFF};
    unsigned ones = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      p.byte(bytes[i], i == 1 ? r.stretched : 0);
      ones += static_cast<unsigned>(std::popcount(bytes[i]));
    }
    p.byte(ones >> 8);
    p.byte(ones & 0xFF);
    p.run(true, 1);
    p.parser.finish(p.time + 100 * r.width);
    ASSERT_EQ(p.parser.files().size(), 1u) << r.width;
    const block& b = *p.parser.files()[0].data;
    EXPECT_TRUE(b.good()) << r.width;
    EXPECT_EQ(b.bytes, std::vector<std::uint8_t>(bytes.begin(), bytes.end())) << r.width;
  }
}

}  // namespace
}  // namespace beepread
