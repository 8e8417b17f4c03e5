#include "beepcast/sample_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/pulse_model.h"

namespace beepcast {
namespace {

soft_extended ext(double d) { return soft_extended::from_double(d); }

std::uint64_t index_in_full(std::uint32_t rate, double t) { return reference::pulse_model(rate).index_of(t); }

double time_in_full(std::uint32_t rate, std::uint32_t n) { return reference::pulse_model(rate).time_of(n); }

double end_in_full(double start, double span) {
  soft_extended end = ext(start) + ext(span);
  double nearest = end.to_double();
  return ext(nearest) < end ? std::nextafter(nearest, INFINITY) : nearest;
}

// Doubles within a few units of the last place of d, both sides.
std::vector<double> around(double d, int reach = 3) {
  std::vector<double> values{d};
  double up = d, down = d;
  for (int i = 0; i < reach; ++i) {
    values.push_back(up = std::nextafter(up, INFINITY));
    if (down > 0) values.push_back(down = std::nextafter(down, 0.0));
  }
  return values;
}

const std::uint32_t rates[] = {1,     3,      4000,    11025,    22050,   24000,       44100,      48000,
                               96000, 192000, 1000003, 1u << 20, 3000000, 4000000000u, 0xFFFFFFFFu};

struct lcg {
  std::uint32_t state = 0x2545F491;
  std::uint32_t next() { return state = state * 1664525 + 1013904223; }
};

// Frames counted from 0, a few at every power of two, and frames far along,
// up to the end of the grid.
std::vector<std::uint32_t> frame_numbers() {
  std::vector<std::uint32_t> numbers;
  for (std::uint32_t n = 0; n < 3000; ++n) numbers.push_back(n);
  for (int bit = 12; bit <= 31; ++bit)
    for (std::uint32_t delta = 0; delta < 40; ++delta) {
      std::uint32_t power = static_cast<std::uint32_t>(std::uint64_t{1} << bit);
      numbers.push_back(power - 1 - delta);
      if (bit < 31) numbers.push_back(power + delta);
    }
  lcg random;
  for (int i = 0; i < 3000; ++i) numbers.push_back(random.next() >> 1);
  return numbers;
}

TEST(sample_grid, time_of_a_frame_is_the_extended_quotient_rounded) {
  std::vector<std::uint32_t> numbers = frame_numbers();
  for (std::uint32_t rate : rates) {
    sample_grid grid(rate);
    for (std::uint32_t n : numbers) ASSERT_EQ(grid.time_of(n), time_in_full(rate, n)) << n << " / " << rate;
  }
}

TEST(sample_grid, times_that_round_onto_a_midpoint_twice_are_found) {
  // Where the 64-bit quotient is a midpoint of doubles, rounding it again
  // differs from rounding the quotient once; such frames must occur.
  int double_roundings = 0;
  sample_grid grid(44100);
  for (std::uint32_t n = 1; n < 200000; ++n) {
    double once = static_cast<double>(n) / 44100;
    double twice = time_in_full(44100, n);
    if (once != twice) ++double_roundings;
    ASSERT_EQ(grid.time_of(n), twice) << n;
  }
  EXPECT_GT(double_roundings, 0);
}

TEST(sample_grid, index_is_the_extended_product_truncated) {
  std::vector<std::uint32_t> numbers = frame_numbers();
  for (std::uint32_t rate : rates) {
    sample_grid grid(rate);
    for (std::uint32_t n : numbers) {
      // Frame times and their neighbours, where truncation is decided by a hair.
      for (double t : around(time_in_full(rate, n))) {
        std::uint64_t expected = index_in_full(rate, t);
        std::uint64_t index = grid.index_of(t);
        if (expected >= 0x80000000u) ASSERT_GE(index, 0x80000000u) << t << " x " << rate;
        else ASSERT_EQ(index, expected) << t << " x " << rate;
      }
    }
  }
  EXPECT_EQ(sample_grid(24000).index_of(0.0), 0u);
  EXPECT_GE(sample_grid(24000).index_of(1e300), 0x80000000u);
}

TEST(sample_grid, end_is_the_least_double_not_below_the_extended_sum) {
  std::vector<double> spans{250e-6, 500e-6, 333e-6, 666e-6, 1e-6, 125e-6, 1e-3, 0.75, 3.0};
  std::vector<std::uint32_t> numbers = frame_numbers();
  for (std::uint32_t rate : {24000u, 44100u, 48000u, 11025u, 4000u, 1000001u}) {
    sample_grid grid(rate);
    for (std::uint32_t n : numbers)
      for (double span : spans)
        for (double start : around(grid.time_of(n), 1))
          ASSERT_EQ(end_at_or_above(start, span), end_in_full(start, span)) << start << " + " << span;
  }
  // Starts and spans whose sum falls just beside a double, above and below.
  lcg random;
  for (int i = 0; i < 50000; ++i) {
    double start = std::ldexp(static_cast<double>(random.next()), -static_cast<int>(random.next() % 40));
    double span = std::ldexp(1.0 + random.next() * 0x1p-32, -static_cast<int>(random.next() % 60));
    ASSERT_EQ(end_at_or_above(start, span), end_in_full(start, span)) << start << " + " << span;
  }
  EXPECT_EQ(end_at_or_above(0, 250e-6), 250e-6);
}

}  // namespace
}  // namespace beepcast
