// Properties of the pre-pass on arbitrary lines: it equals splitting and
// folding each character by itself, it grows the line by one character per
// split, and a second pass changes nothing.
#include "listpack/normalize.h"
#include "fuzz/properties.h"

namespace fuzz {

std::string check_line_preparation(const std::uint8_t* data, std::size_t size) {
  const std::u16string line = units_from_bytes(data, size);
  std::u16string expected;
  for (const char16_t c : line) {
    char16_t pair[2] = {0, 0};
    if (listpack::split_voiced_kana(c, pair)) {
      expected += listpack::fold_width(pair[0]);
      expected += listpack::fold_width(pair[1]);
    } else {
      expected += listpack::fold_width(c);
    }
  }

  std::u16string prepared = line;
  listpack::prepare_line(prepared);
  if (prepared != expected) return "pre-pass differs from splitting and folding each character";
  for (const char16_t c : prepared) {
    char16_t pair[2] = {0, 0};
    if (listpack::split_voiced_kana(c, pair)) return "a voiced kana is left after the pre-pass";
    if (listpack::fold_width(c) != c) return "a character is left unfolded";
  }
  std::u16string again = prepared;
  listpack::prepare_line(again);
  if (again != prepared) return "a second pre-pass changes the line";
  return "";
}

}  // namespace fuzz
