// Properties of the keyword matcher on arbitrary text: a token only from an
// entry that holds a keyword, the buffer untouched when nothing matches, and
// the same result for the matched characters alone and in either case.
#include <algorithm>
#include <vector>

#include "listpack/char_class.h"
#include "listpack/keywords.h"
#include "fuzz/properties.h"

namespace fuzz {

namespace {

constexpr std::size_t longest_keyword = 10;
constexpr std::uint8_t untouched[2] = {0x5A, 0xA5};
constexpr std::uint8_t one_byte_first = 0x80, one_byte_last = 0xFD;
constexpr std::uint8_t fe_prefix = 0xFE, fe_last = 0xAE;
constexpr std::uint8_t ff_prefix = 0xFF, ff_last = 0xCD;
constexpr std::uint8_t second_first = 0x80;

// Codes of the entries that hold no keyword, as (first byte, second byte).
// clang-format off
constexpr std::uint8_t empty_entries[][2] = {
    {0xA6, 0}, {0xA7, 0}, {0xAC, 0}, {0xAD, 0}, {0xB3, 0}, {0xB9, 0}, {0xD0, 0}, {0xDF, 0},
    {0xFE, 0x80}, {0xFE, 0x84}, {0xFE, 0x85}, {0xFE, 0x86}, {0xFE, 0x87}, {0xFE, 0x88},
    {0xFE, 0x89}, {0xFE, 0x8A}, {0xFE, 0x8C}, {0xFE, 0x8E}, {0xFE, 0x8F}, {0xFE, 0x90},
    {0xFE, 0x91}, {0xFE, 0x92}, {0xFE, 0x93}, {0xFE, 0xA9}, {0xFE, 0xAA},
    {0xFF, 0x9F}, {0xFF, 0xA9}, {0xFF, 0xAA}, {0xFF, 0xB1}, {0xFF, 0xB2}, {0xFF, 0xB8},
    {0xFF, 0xB9}, {0xFF, 0xC5}, {0xFF, 0xC6}, {0xFF, 0xC9}, {0xFF, 0xCA}, {0xFF, 0xCC},
};
// clang-format on

struct match {
  std::size_t length;
  std::uint8_t token[2];
  bool operator==(const match& other) const {
    return length == other.length && token[0] == other.token[0] && token[1] == other.token[1];
  }
};

// Matches on an exactly sized copy, so that a read past the terminator shows.
match match_at(std::u16string text) {
  std::vector<char16_t> line(text.begin(), text.end());
  line.push_back(0);
  match result{0, {untouched[0], untouched[1]}};
  result.length = listpack::match_keyword(line.data(), result.token);
  return result;
}

bool valid_token(const std::uint8_t token[2]) {
  if (token[1] == 0) return token[0] >= one_byte_first && token[0] <= one_byte_last;
  if (token[0] == fe_prefix) return token[1] >= second_first && token[1] <= fe_last;
  if (token[0] == ff_prefix) return token[1] >= second_first && token[1] <= ff_last;
  return false;
}

bool empty_entry(const std::uint8_t token[2]) {
  return std::any_of(std::begin(empty_entries), std::end(empty_entries),
                     [&](const std::uint8_t* code) { return code[0] == token[0] && code[1] == token[1]; });
}

}  // namespace

std::string check_keyword_match(const std::uint8_t* data, std::size_t size) {
  std::u16string text = units_from_bytes(data, size);
  text = text.substr(0, text.find(u'\0'));  // the line ends at its zero
  const match found = match_at(text);
  if (found.length == 0) {
    if (found.token[0] != untouched[0] || found.token[1] != untouched[1]) return "buffer written without a match";
    return "";
  }
  if (found.length > longest_keyword || found.length > text.size()) return "match longer than possible";
  if (!valid_token(found.token)) return "token outside the three tables";
  if (empty_entry(found.token)) return "token of an entry without keyword";
  for (std::size_t q = 0; q < found.length; ++q)
    if (text[q] == u' ' || listpack::is_digit(text[q])) return "space or digit inside a keyword";

  // The first match in search order is also the longest, so the matched
  // characters by themselves match the same keyword.
  const std::u16string matched = text.substr(0, found.length);
  if (!(match_at(matched) == found)) return "matched characters alone match otherwise";

  std::u16string upper = matched, lower = matched;
  for (auto& c : upper) c = listpack::to_upper(c);
  for (auto& c : lower)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  if (!(match_at(upper) == found) || !(match_at(lower) == found)) return "match depends on letter case";
  return "";
}

}  // namespace fuzz
