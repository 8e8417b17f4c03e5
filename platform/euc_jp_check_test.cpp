// The EUC-JP check refuses what iconv refuses, at the same byte: every
// single byte and byte pair, in the middle of a text and at its end, and
// the byte structure of the three-byte codes.
#include "platform/euc_jp_check.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/encoding.h"

namespace {

// Where iconv stops in `bytes`; none when it decodes them.
std::optional<std::size_t> iconv_refuses_at(platform::text_converter& euc_jp, const std::string& bytes, bool cut) {
  std::u16string text;
  std::size_t stopped_at = 0;
  if (euc_jp.decode(bytes, text, cut, &stopped_at)) return std::nullopt;
  return stopped_at;
}

TEST(euc_jp_check, refuses_what_iconv_refuses_at_the_same_byte) {
  platform::text_converter euc_jp("EUC-JP");
  std::vector<std::string> texts;
  for (int first = 0; first < 256; ++first) {
    texts.push_back(std::string{'A', static_cast<char>(first)});
    for (int second = 0; second < 256; ++second)
      texts.push_back(std::string{'A', static_cast<char>(first), static_cast<char>(second), 'B'});
  }
  int compared = 0;
  for (const std::string& text : texts) {
    for (bool cut : {false, true}) {
      EXPECT_EQ(platform::euc_jp_refused_at(text, cut), iconv_refuses_at(euc_jp, text, cut))
          << std::hex << static_cast<int>(static_cast<unsigned char>(text[1])) << " "
          << static_cast<int>(static_cast<unsigned char>(text.size() > 2 ? text[2] : 0)) << " cut " << cut;
      ++compared;
    }
  }
  EXPECT_EQ(compared, 2 * 256 * 257);
}

// Codes of the supplementary set are checked for their bytes: where the
// check refuses, iconv refuses at the same byte; where iconv reads one, the
// check takes it.
TEST(euc_jp_check, takes_the_byte_structure_of_supplementary_codes) {
  platform::text_converter euc_jp("EUC-JP");
  const unsigned char samples[] = {0x00, 0x41, 0x8E, 0xA0, 0xA1, 0xB0, 0xDF, 0xE0, 0xFE, 0xFF};
  for (unsigned char second : samples) {
    for (unsigned char third : samples) {
      const std::string text = std::string("A\x8F") + static_cast<char>(second) + static_cast<char>(third) + "B";
      const auto ours = platform::euc_jp_refused_at(text, false);
      const auto theirs = iconv_refuses_at(euc_jp, text, false);
      if (ours) {
        EXPECT_EQ(ours, theirs) << std::hex << int{second} << " " << int{third};
      }
      if (!theirs) {
        EXPECT_EQ(ours, std::nullopt) << std::hex << int{second} << " " << int{third};
      }
    }
  }
  EXPECT_EQ(platform::euc_jp_refused_at("A\x8F\xB0", false), 1u);
  EXPECT_EQ(platform::euc_jp_refused_at("A\x8F\xB0", true), std::nullopt);
}

}  // namespace
