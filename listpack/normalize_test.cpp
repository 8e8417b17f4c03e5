#include "listpack/normalize.h"

#include <gtest/gtest.h>

#include "listpack/charset.h"

namespace listpack {
namespace {

constexpr unsigned all_characters = 0x10000;
constexpr character voiced_mark = 0x309B;
constexpr character semi_voiced_mark = 0x309C;

TEST(split_voiced_kana, gives_base_and_spacing_mark) {
  struct split_case {
    character c, base, mark;
  };
  const split_case cases[] = {
      {0x304C, 0x304B, voiced_mark},       // が, the first row
      {0x30DC, 0x30DB, voiced_mark},       // ボ, the last row minus one
      {0x30F4, 0x30A6, voiced_mark},       // ヴ onto ウ
      {0x3071, 0x306F, semi_voiced_mark},  // ぱ, the first semi-voiced row
      {0x30DD, 0x30DB, semi_voiced_mark},  // ポ, the last row
  };
  for (const auto& [c, base, mark] : cases) {
    character out[2] = {};
    ASSERT_TRUE(split_voiced_kana(c, out)) << std::hex << "U+" << unsigned{c};
    EXPECT_EQ(out[0], base) << std::hex << "U+" << unsigned{c};
    EXPECT_EQ(out[1], mark) << std::hex << "U+" << unsigned{c};
  }
}

TEST(normalize, leaves_alone_what_neither_table_names) {
  // clang-format off
  const character untouched[] = {
      0x3094,                          // ゔ
      0x30F7, 0x30F8, 0x30F9, 0x30FA,  // ヷ to ヺ
      0x304B, 0x30AB,                  // か, カ
      0x309B, 0x309C, 0x3099, 0x309A,  // spacing and combining marks
      0xFF02, 0xFF07, 0xFF0D, 0xFF3F, 0xFF40,
      0xFF5B, 0xFF5C, 0xFF5D, 0xFF5E, 0xFFE5,
      0x2212,  // minus sign
      0x301C,  // wave dash
      0x2501, 0x2503, 0x250F, 0x2513, 0x2517, 0x251B,
      0x2523, 0x252B, 0x2533, 0x253B, 0x254B,  // heavy box pieces
  };
  // clang-format on
  for (const character c : untouched) {
    character out[2] = {u'x', u'y'};
    EXPECT_FALSE(split_voiced_kana(c, out)) << std::hex << "U+" << unsigned{c};
    EXPECT_EQ(out[0], u'x');
    EXPECT_EQ(out[1], u'y');
    EXPECT_EQ(fold_width(c), c) << std::hex << "U+" << unsigned{c};
  }
  for (character c = 0; c < 0x80; ++c) EXPECT_EQ(fold_width(c), c);
}

TEST(fold_width, replacements) {
  struct fold_case {
    character c, expected;
  };
  // clang-format off
  const fold_case cases[] = {
      {0x3000, 0x0020}, {0xFF01, 0x0021}, {0xFF10, 0x0030},
      {0xFF21, 0x0041}, {0xFF41, 0x0061},  // lower case stays lower case
      {0xFF5A, 0x007A}, {0xFF3E, 0x005E}, {0x2191, 0x005E},
      {0x201D, 0x0022}, {0x201C, 0x0022}, {0x2019, 0x0027},
      {0x2018, 0x0027}, {0x2010, 0x002D}, {0x266F, 0x0023},
      {0x3014, 0x005B}, {0x3015, 0x005D}, {0xFF61, 0x3002},
      {0xFF66, 0x30F2}, {0xFF76, 0x30AB}, {0xFF70, 0x30FC},
      {0xFF71, 0x30A2}, {0xFF9D, 0x30F3}, {0xFF9E, 0x309B},
      {0xFF9F, 0x309C}, {0x2500, 0x2501}, {0x253C, 0x254B},
      {0x2502, 0x2503}, {0x251C, 0x2523}, {0x2518, 0x251B},
  };
  // clang-format on
  for (const auto& [c, expected] : cases) {
    EXPECT_EQ(fold_width(c), expected) << std::hex << "U+" << unsigned{c};
  }
}

// The half-width forms fold onto the machine characters at 0x81-0xBF in
// order.
TEST(fold_width, half_width_forms_follow_the_machine_table) {
  for (unsigned i = 0; i < 63; ++i) {
    EXPECT_EQ(fold_width(static_cast<character>(0xFF61 + i)), machine_character(0x81 + i)) << "i = " << i;
  }
}

// 169 characters fold and 51 split; everything written is a machine
// character or has a shift code, and is left alone by a second pass.
TEST(normalize, tables_over_every_character) {
  const auto storable = [](character c) {
    const unsigned code = to_machine_code(c);
    return (code < 0x100 && machine_character(code) == c) || shift_code(c) != 0;
  };
  unsigned folded = 0;
  unsigned split = 0;
  for (unsigned u = 0; u < all_characters; ++u) {
    const auto c = static_cast<character>(u);
    const character f = fold_width(c);
    if (f != c) {
      ++folded;
      EXPECT_TRUE(storable(f)) << std::hex << "U+" << u;
      EXPECT_EQ(fold_width(f), f) << std::hex << "U+" << u;
      character again[2];
      EXPECT_FALSE(split_voiced_kana(f, again)) << std::hex << "U+" << u;
    }
    character out[2];
    if (split_voiced_kana(c, out)) {
      ++split;
      for (const character part : out) {
        EXPECT_TRUE(storable(part)) << std::hex << "U+" << u;
        EXPECT_EQ(fold_width(part), part) << std::hex << "U+" << u;
        character again[2];
        EXPECT_FALSE(split_voiced_kana(part, again)) << std::hex << "U+" << u;
      }
    }
  }
  EXPECT_EQ(folded, 169u);
  EXPECT_EQ(split, 51u);
}

TEST(prepare_line, every_spelling_of_a_voiced_kana_ends_alike) {
  struct line_case {
    line_text in, expected;
  };
  // clang-format off
  const line_case cases[] = {
      {u"\u30AC", u"\u30AB\u309B"},        // ガ composed
      {u"\uFF76\uFF9E", u"\u30AB\u309B"},  // half-width カ and mark
      {u"\u30AB\u309B", u"\u30AB\u309B"},  // already split
      {u"\u30AB\uFF9E", u"\u30AB\u309B"},  // full-width カ, half-width mark
      {u"\uFF8A\uFF9F", u"\u30CF\u309C"},  // half-width ハ and semi-voiced mark
      {u"\u3071", u"\u306F\u309C"},        // ぱ
      {u"10 PRINT \uFF02\uFF21\u304C\u30DD\uFF02\n",
       u"10 PRINT \uFF02A\u304B\u309B\u30DB\u309C\uFF02\n"},
      {u"\uFF11\uFF10\u3000\u201CA\u201D", u"10 \"A\""},
      {u"", u""},
  };
  // clang-format on
  for (const auto& [in, expected] : cases) {
    line_text line = in;
    prepare_line(line);
    EXPECT_EQ(line, expected);
  }
}

// The position-by-position pre-pass, inserting each mark where its kana was.
line_text prepare_stepwise(line_text line) {
  for (std::size_t q = 0; q < line.size(); ++q) {
    character out[2];
    if (split_voiced_kana(line[q], out)) {
      line[q] = out[0];
      line.insert(q + 1, 1, out[1]);
    }
    line[q] = fold_width(line[q]);
  }
  return line;
}

TEST(prepare_line, grows_by_one_character_per_split) {
  line_text mixed;
  for (unsigned u = 0x3000; u < 0x3100; ++u) {
    mixed += static_cast<character>(u);
    mixed += u'A';
  }
  for (unsigned u = 0xFF01; u < 0xFFA0; ++u) mixed += static_cast<character>(u);
  line_text line = mixed;
  prepare_line(line);
  EXPECT_EQ(line.size(), mixed.size() + 51);  // every voiced kana is in there
  EXPECT_EQ(line, prepare_stepwise(mixed));

  line_text longest(512, 0x30D1);  // パ, the longest line all voiced
  prepare_line(longest);
  ASSERT_EQ(longest.size(), 1024u);
  for (std::size_t q = 0; q < longest.size(); q += 2) {
    EXPECT_EQ(longest[q], 0x30CF);
    EXPECT_EQ(longest[q + 1], semi_voiced_mark);
  }
}

}  // namespace
}  // namespace listpack
