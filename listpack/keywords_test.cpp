#include "listpack/keywords.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace listpack {
namespace {

constexpr std::uint8_t untouched = 0x55;

struct match_case {
  line_text text;
  std::size_t count;
  std::uint8_t first, second;
};

TEST(match_keyword, first_entry_in_search_order) {
  const match_case cases[] = {
      {u"goto 100", 4, 0x80, 0x00},
      {u"GoSub 200", 5, 0x81, 0x00},
      {u"GO TO 10", 2, 0x82, 0x00},  // a space is never part of a keyword
      {u"GOT", 2, 0x82, 0x00},       // the end of the line stops GOTO
      {u"TOTAL", 2, 0xE0, 0x00},     // no word boundaries
      {u"FORM", 3, 0x8D, 0x00},
      {u"OFFSET", 3, 0xA1, 0x00},
      {u"INPUT A", 5, 0x91, 0x00},
      {u"INP(1)", 3, 0xFF, 0x90},
      {u"INKEY$", 6, 0xFF, 0xBD},
      {u"DEFINT A-Z", 6, 0xAE, 0x00},
      {u"DEF FNA", 3, 0xB2, 0x00},
      {u"ERROR 5", 5, 0xC1, 0x00},
      {u"ERR=5", 3, 0xFF, 0xB3},
      {u"ERRO", 3, 0xFF, 0xB3},
      {u"LOCATE 1,2", 6, 0xC5, 0x00},
      {u"LOC(1)", 3, 0xFF, 0x97},
      {u"MODE 1", 4, 0xC6, 0x00},
      {u"MOD 3", 3, 0xF9, 0x00},
      {u">=", 2, 0xF3, 0x00},
      {u"=>", 2, 0xF2, 0x00},
      {u"> 1", 1, 0xF5, 0x00},
      {u"<>", 2, 0xEF, 0x00},
      {u"><", 2, 0xEE, 0x00},
      {u"=<", 2, 0xF0, 0x00},
      {u"<=", 2, 0xF1, 0x00},
      {u"=", 1, 0xF4, 0x00},
      {u"+", 1, 0xF7, 0x00},
      {u"-1", 1, 0xF8, 0x00},
      {u"\\", 1, 0xFA, 0x00},
      {u"^2", 1, 0xFD, 0x00},
      {u"PSET(", 4, 0xFE, 0x81},
      {u"DEVO$", 5, 0xFE, 0xAE},
      {u"klist", 5, 0xFE, 0xA8},
      {u"CHARACTER$(", 10, 0xFF, 0xCD},
      {u"RANDOMIZE", 9, 0xCB, 0x00},
      {u"int(x)", 3, 0xFF, 0x80},
      {u"fn", 2, 0xFF, 0xC7},
      // Letters whose upper case is an ASCII letter match as that letter.
      {u"\u0131f", 2, 0x93, 0x00},     // dotless i: IF
      {u"\u017Ftop", 4, 0x99, 0x00},   // long s: STOP
      {u"go\u017Fub", 5, 0x81, 0x00},  // GOSUB
      // No keyword begins here.
      {u"X 1", 0, untouched, untouched},  // XOR needs its O and R
      {u"G", 0, untouched, untouched},
      {u"?", 0, untouched, untouched},
      {u" PRINT", 0, untouched, untouched},
      {u"1", 0, untouched, untouched},
      {u"", 0, untouched, untouched},
      {u"\uFF27\uFF2F", 0, untouched, untouched},  // full-width GO
      {u"\u212AEY", 0, untouched, untouched},      // Kelvin sign is no K
  };
  for (const auto& [text, count, first, second] : cases) {
    std::uint8_t token[2] = {untouched, untouched};
    const std::string at = "at " + testing::PrintToString(text);
    EXPECT_EQ(match_keyword(text.c_str(), token), count) << at;
    EXPECT_EQ(token[0], first) << at;
    EXPECT_EQ(token[1], second) << at;
  }
}

// Every text of up to three keyword characters: no unused code comes out, no
// match runs past the end of the text, and each short keyword is reachable.
TEST(match_keyword, never_gives_an_unused_code) {
  // clang-format off
  const std::set<unsigned> unused = {
      0xA6,   0xA7,   0xAC,   0xAD,   0xB3,   0xB9,   0xD0,   0xDF,
      0xFE80, 0xFE84, 0xFE85, 0xFE86, 0xFE87, 0xFE88, 0xFE89, 0xFE8A,
      0xFE8C, 0xFE8E, 0xFE8F, 0xFE90, 0xFE91, 0xFE92, 0xFE93, 0xFEA9,
      0xFEAA, 0xFF9F, 0xFFA9, 0xFFAA, 0xFFB1, 0xFFB2, 0xFFB8, 0xFFB9,
      0xFFC5, 0xFFC6, 0xFFC9, 0xFFCA, 0xFFCC,
  };
  // clang-format on
  ASSERT_EQ(unused.size(), 37u);
  const line_text alphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ$+-*/^\\<>=";
  std::set<unsigned> seen;
  const auto check = [&](const line_text& text) {
    std::uint8_t token[2] = {untouched, untouched};
    const std::size_t count = match_keyword(text.c_str(), token);
    ASSERT_LE(count, text.size());
    if (count == 0) return;
    const unsigned code = token[1] == 0 ? token[0] : token[0] << 8 | token[1];
    EXPECT_EQ(unused.count(code), 0u) << std::hex << code;
    seen.insert(code);
  };
  for (const character a : alphabet) {
    check(line_text{a});
    for (const character b : alphabet) {
      check(line_text{a, b});
      for (const character c : alphabet) check(line_text{a, b, c});
    }
  }
  EXPECT_EQ(seen.size(), 81u);  // every keyword of up to three characters
}

// The way back: each token's text matches as that token, whole, and the
// unused codes have none.
TEST(keyword_text, reads_back_as_the_same_token) {
  std::size_t keywords = 0;
  for (unsigned first = 0x80; first <= 0xFF; ++first) {
    const bool prefixed = first >= 0xFE;
    for (unsigned second = prefixed ? 0x80 : 0; second <= (prefixed ? 0xFFu : 0u); ++second) {
      const std::string_view word = keyword_text(static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(second));
      if (word.empty()) continue;
      ++keywords;
      const line_text text(word.begin(), word.end());
      std::uint8_t token[2] = {untouched, untouched};
      EXPECT_EQ(match_keyword(text.c_str(), token), word.size()) << word;
      EXPECT_EQ(token[0], first) << word;
      EXPECT_EQ(token[1], second) << word;
    }
  }
  EXPECT_EQ(keywords, 214u);
  EXPECT_EQ(keyword_text(0xA6, 0), "");
  EXPECT_EQ(keyword_text(0xFE, 0x80), "");
  EXPECT_EQ(keyword_text(0xFF, 0xCE), "");
  EXPECT_EQ(keyword_text(0x8F, 0), "PRINT");
}

}  // namespace
}  // namespace listpack
