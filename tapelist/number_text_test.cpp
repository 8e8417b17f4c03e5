/*
 * Checks number_text from two sides. A fixed table pins the exact text chosen for known tokens,
 * including those that must give no text, and a seeded random sweep encodes constants, turns each
 * token into text and encodes that text again. The table catches a text that is correct but longer
 * than needed, which the sweep would let pass, since it compares token bytes and not spellings.
 */
#include "tapelist/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "listpack/number.h"

namespace tapelist {
namespace {

std::string narrow(const std::u16string& text) { return {text.begin(), text.end()}; }

// Table rows hold just the type byte and its payload; the zero padding gives number_text a buffer
// of full token size whatever the type.
std::string text_of(std::vector<std::uint8_t> token) {
  token.resize(listpack::number_token_size);
  return narrow(number_text(token.data()));
}

TEST(number_text, writes_the_shortest_text_that_encodes_the_same) {
  // To work out a row by hand, take 0x15 0x81 0x40 0x00 0x00 0x00: restoring the leading 1 gives
  // the mantissa 0xC0000000, the scale is 129 - 129 - 31 = -31, and 0xC0000000 / 2^31 is 1.5.
  struct example {
    std::vector<std::uint8_t> token;
    std::string text;
  };
  // clang-format off
  const std::vector<example> examples = {
      {{0x01}, "0"},
      {{0x0A}, "9"},
      {{0x12, 0x0A, 0x00}, "10"},
      {{0x12, 0xFF, 0x7F}, "32767"},
      {{0x0B, 0x40, 0x9C}, "40000"},
      {{0x0B, 0x00, 0x00}, "0"},
      {{0x0F, 0x00, 0xD0}, "&HD000"},
      {{0x0F, 0x00, 0x00}, "&H0"},
      {{0x0E, 0x05, 0x00}, "&B101"},
      {{0x0D, 0xFF, 0x01}, "&O777"},
      {{0x15, 0x90, 0x00, 0x00, 0x00, 0x00}, "32768"},
      {{0x15, 0x90, 0x7F, 0xFF, 0x00, 0x00}, "65535"},
      {{0x15, 0x81, 0x40, 0x00, 0x00, 0x00}, "1.5"},
      {{0x15, 0x80, 0x00, 0x00, 0x00, 0x00}, ".5"},
      {{0x15, 0x7D, 0x4C, 0xCC, 0xCC, 0xCC}, ".1"},
      {{0x15, 0x87, 0x48, 0x00, 0x00, 0x00}, "1E2"},   // shorter than 100!
      {{0x15, 0x83, 0x20, 0x00, 0x00, 0x00}, "5!"},    // 5 alone is an integer
      {{0x15, 0x98, 0x3C, 0x61, 0x4E, 0x00}, "12345678!"},
      {{0x15, 0x01, 0x02, 0xAB, 0x1E, 0x27}, "3E-39"},
      {{0x15, 0xFF, 0x16, 0x76, 0x99, 0x50}, "1E38"},
      {{0x15, 0x00, 0x00, 0x00, 0x00, 0x00}, "0!"},
      {{0x18, 0x7D, 0x4C, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xD0}, ".1#"},
      {{0x18, 0x98, 0x3C, 0x61, 0x4E, 0x00, 0x00, 0x00, 0x00}, "12345678"},
      {{0x18, 0x83, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "5#"},
      {{0x18, 0x82, 0x49, 0x0F, 0xDA, 0xA2, 0x21, 0x68, 0x88}, "3.14159265358979"},
      {{0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "0#"},
      // No text: a 16-bit 5 or -1, a negative or a stray-bit zero, bits
      // below a double's mantissa.
      {{0x12, 0x05, 0x00}, ""},
      {{0x12, 0xFF, 0xFF}, ""},
      {{0x15, 0x81, 0xC0, 0x00, 0x00, 0x00}, ""},
      {{0x15, 0x00, 0x00, 0x00, 0x01, 0x00}, ""},
      {{0x18, 0x81, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}, ""},
  };
  // clang-format on
  for (const example& e : examples) EXPECT_EQ(text_of(e.token), e.text) << e.text;
}

// Random constants of every form: the text of each token encodes to it.
TEST(number_text, every_encoded_constant_reads_back) {
  // The fixed seed makes a failure repeat on the next run.
  std::mt19937_64 random(7);
  // Drawing the exponent evenly spreads the values over all magnitudes; drawing the value itself
  // would leave nearly all of them close to 1E38.
  std::uniform_real_distribution<double> exponent(-38.0, 38.0);
  const char* formats[] = {"%.7g", "%.7g!", "%.17g#", "%.3g", "%.12g", "%.9g!", "%.0f"};
  for (int i = 0; i < 4000; ++i) {
    char text[64];
    std::snprintf(text, sizeof text, formats[i % std::size(formats)], std::pow(10.0, exponent(random)));
    const std::u16string wide(text, text + std::strlen(text));
    std::uint8_t token[listpack::number_token_size] = {};
    try {
      // A count of 0 means that no number was read, so there is no token to test.
      if (listpack::encode_number(wide.c_str(), token) == 0) continue;
    } catch (const listpack::conversion_error&) {
      continue;  // beyond the floating range
    }
    const std::u16string back = number_text(token);
    std::uint8_t again[listpack::number_token_size] = {};
    ASSERT_EQ(listpack::encode_number(back.c_str(), again), back.size()) << text;
    // Nine bytes cover the longest token, a type and eight payload bytes; both buffers start
    // zeroed, so the unused tail of a shorter token compares equal.
    EXPECT_EQ(std::vector<std::uint8_t>(token, token + 9), std::vector<std::uint8_t>(again, again + 9))
        << text << " came back as " << narrow(back);
  }
}

}  // namespace
}  // namespace tapelist
