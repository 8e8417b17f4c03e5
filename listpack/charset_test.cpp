#include "listpack/charset.h"

#include <gtest/gtest.h>

#include <set>

namespace listpack {
namespace {

constexpr unsigned all_characters = 0x10000;

struct code_case {
  character c;
  unsigned expected;
};

TEST(to_machine_code, gives_the_code_or_the_character_itself) {
  const code_case cases[] = {
      {0x0041, 0x41},  // A
      {0x30A2, 0x91},  // ア
      {0x30FC, 0x90},  // ー
      {0x309B, 0xBE},  // spacing voiced mark
      {0x309C, 0xBF},  // spacing semi-voiced mark
      {0x00A9, 0x0C},  // ©
      {0x53F3, 0x1C},  // 右
      {0x2190, 0x5F},  // ←
      {0x2193, 0x80},  // ↓
      {0x2192, 0xC0},  // →
      {0xFFE5, 0x7D},  // full-width yen
      {0x00D7, 0xF6},  // ×
      {0x03C0, 0xFF},  // π
      {0x0000, 0x00},
      // Characters the machine lacks come back unchanged.
      {0x0061, 0x0061},  // a: stored as 0x61
      {0x3042, 0x3042},  // あ: stored as 0x42
      {0x005F, 0x005F},  // low line: stored as 0x5F, the code of ←
      {0x2191, 0x2191},  // ↑
      {0x3099, 0x3099},  // combining voiced mark
      {0x30AC, 0x30AC},  // ガ, split before it gets here
      {0x2500, 0x2500},  // light box piece
  };
  for (const auto& [c, expected] : cases) {
    EXPECT_EQ(to_machine_code(c), expected) << std::hex << "U+" << unsigned{c};
  }
}

TEST(shift_code, lower_case_letters_and_hiragana_only) {
  // clang-format off
  const code_case cases[] = {
      {u'a', 0x41},    {u'z', 0x5A},    {u'A', 0},
      {0x3092, 0x86},  // を
      {0x3041, 0x87},  // ぁ
      {0x3042, 0x91},  // あ
      {0x304B, 0x96},  // か
      {0x3093, 0xBD},  // ん
      {0x30FC, 0},     // ー has a table place but never shifts
      {0x309B, 0},     {0x309C, 0},
      {0x30A2, 0},  // ア
      {0x304C, 0},  // が
      {0x3094, 0},  // ゔ
      {0x308E, 0},  // ゎ
      {0x3090, 0},  // ゐ
      {0x3096, 0},  // ゖ
      {0xFF41, 0},  // full-width a
      {0x0000, 0},
  };
  // clang-format on
  for (const auto& [c, expected] : cases) {
    EXPECT_EQ(shift_code(c), expected) << std::hex << "U+" << unsigned{c};
  }
}

// 172 codes hold a character, and each character stands at one code only.
TEST(machine_character, every_character_has_one_code) {
  unsigned characters = 0;
  for (unsigned code = 0; code < 0x100; ++code) {
    const character c = machine_character(code);
    if (c == 0) continue;
    ++characters;
    EXPECT_EQ(to_machine_code(c), code) << std::hex << "code 0x" << code;
  }
  EXPECT_EQ(characters, 172u);
  EXPECT_EQ(machine_character(0x100), 0);

  // Any other character comes back as itself.
  for (unsigned u = 1; u < all_characters; ++u) {
    const unsigned code = to_machine_code(static_cast<character>(u));
    if (code != u) {
      EXPECT_EQ(machine_character(code), u) << std::hex << "U+" << u;
    }
  }
}

// A shift code is the plain code of the matching upper-case letter or
// katakana; the 81 shifting characters cover exactly the documented ranges.
TEST(shift_code, equals_the_code_of_the_upper_case_or_katakana_form) {
  std::set<unsigned> codes;
  unsigned kana = 0;
  for (unsigned u = 0; u < all_characters; ++u) {
    const auto c = static_cast<character>(u);
    const unsigned code = shift_code(c);
    if (code == 0) continue;
    EXPECT_TRUE(codes.insert(code).second) << std::hex << "U+" << u;
    EXPECT_NE(code & 0xFF, 0u);
    if (c >= u'a' && c <= u'z') {
      EXPECT_EQ(code, to_machine_code(c - 0x20));
    } else {
      ++kana;
      EXPECT_EQ(code, to_machine_code(c + 0x60)) << std::hex << "U+" << u;
    }
  }
  EXPECT_EQ(kana, 55u);  // the 56 table entries less the prolonged sound mark
  std::set<unsigned> expected;
  for (unsigned code = 0x41; code <= 0x5A; ++code) expected.insert(code);
  for (unsigned code = 0x86; code <= 0xBD; ++code) {
    if (code != 0x90) expected.insert(code);
  }
  EXPECT_EQ(codes, expected);
}

}  // namespace
}  // namespace listpack
