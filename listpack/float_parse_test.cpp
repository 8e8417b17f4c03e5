/*
 * Holds parse_double to the results of strtod, first on chosen edge cases and then on 20000
 * generated strings. Both tests pass each string to one helper, which runs the two functions and
 * compares the count of characters taken and the value.
 */
#include "listpack/float_parse.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace listpack {
namespace {

// strtod in the C locale (the tests never change LC_NUMERIC for long) is the
// reference: same value bit for bit, same number of characters taken.
void expect_as_strtod(const std::string& text) {
  char* end = nullptr;
  const double expected = std::strtod(text.c_str(), &end);
  // Starts at -1 so that a missing write shows up: strtod returns 0 for text without a number.
  double value = -1;
  const std::size_t taken = parse_double(text, value);
  EXPECT_EQ(taken, static_cast<std::size_t>(end - text.c_str())) << '"' << text << '"';
  // A NaN equals nothing and its bits may differ, so only its kind is compared. The memcmp below
  // also tells -0.0 from 0.0, as `-1e-400` needs.
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(value)) << text;
  } else {
    EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0)
        << '"' << text << "\" gave " << value << ", strtod " << expected;
  }
}

TEST(parse_double, reads_as_strtod_does) {
  // clang-format off
  const char* const cases[] = {
      "", " ", "+", "-", ".", "e5", "1", "  12", "\t\v\f\r\n7", "+3", "-3", "--3", "+-3", "-+3",
      "1.", ".5", "1.5", "1.5.5", "1e", "1e+", "1e-", "1e5", "1E+05", "1e-5x", "1d5", "1,5",
      "123456789012345678901234567890", "0.1", "0.30000000000000004", "9007199254740993",
      "1.7976931348623157e308", "1.7976931348623159e308", "1e309", "-1e309", "1e99999999999",
      "4.9e-324", "2.4703282292062328e-324", "2.4703282292062327e-324", "1e-310", "1e-400",
      "-1e-400", "0.000000000000000000000000000000000000000000000000001e-300", "0e999999",
      "1000000000000000000000000000000e-330", "0x", "0x1", "0X1p3", "0x.8", "0x.", "0xg",
      "0x1.8p-1", "0x1p99999", "0x1p-99999", "0x-1", "inf", "-Infinity", "INFx", "in", "nan",
      "NaN(123)", "nanx", "0x1e", "00012", "1_000",
  };
  // clang-format on
  for (const char* text : cases) expect_as_strtod(text);
}

TEST(parse_double, reads_random_number_text_as_strtod_does) {
  static constexpr char alphabet[] = "0123456789.eE+-xXpP9a ";
  std::mt19937 random(12);
  std::uniform_int_distribution<std::size_t> length(1, 24);
  // The bounds are inclusive and sizeof counts the closing zero, so the last index is sizeof - 2,
  // the space.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
  for (int round = 0; round < 20000; ++round) {
    std::string text(length(random), ' ');
    for (char& c : text) c = alphabet[pick(random)];
    expect_as_strtod(text);
  }
}

}  // namespace
}  // namespace listpack
