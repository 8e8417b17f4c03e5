// EUC-JP's byte structure and the assigned cells of JIS X 0208.
#include "platform/euc_jp_check.h"

namespace platform {

namespace {

constexpr unsigned char single_shift_2 = 0x8E;  // a half-width kana follows
constexpr unsigned char single_shift_3 = 0x8F;  // a JIS X 0212 code follows
constexpr unsigned char graphic_first = 0xA1, graphic_last = 0xFE;
constexpr unsigned char kana_first = 0xA1, kana_last = 0xDF;

// The cells of JIS X 0208 that hold a character, as rows (lead bytes) and
// the range of second bytes in them; every other pair is refused.
struct cell_range {
  unsigned char lead_first, lead_last, trail_first, trail_last;
};

// clang-format off
constexpr cell_range assigned_cells[] = {
    {0xA1, 0xA1, 0xA1, 0xFE},  // row 1: punctuation and symbols
    {0xA2, 0xA2, 0xA1, 0xAE},  // row 2: symbols, in six runs
    {0xA2, 0xA2, 0xBA, 0xC1},
    {0xA2, 0xA2, 0xCA, 0xD0},
    {0xA2, 0xA2, 0xDC, 0xEA},
    {0xA2, 0xA2, 0xF2, 0xF9},
    {0xA2, 0xA2, 0xFE, 0xFE},
    {0xA3, 0xA3, 0xB0, 0xB9},  // row 3: digits
    {0xA3, 0xA3, 0xC1, 0xDA},  //        upper-case letters
    {0xA3, 0xA3, 0xE1, 0xFA},  //        lower-case letters
    {0xA4, 0xA4, 0xA1, 0xF3},  // row 4: hiragana
    {0xA5, 0xA5, 0xA1, 0xF6},  // row 5: katakana
    {0xA6, 0xA6, 0xA1, 0xB8},  // row 6: Greek
    {0xA6, 0xA6, 0xC1, 0xD8},
    {0xA7, 0xA7, 0xA1, 0xC1},  // row 7: Cyrillic
    {0xA7, 0xA7, 0xD1, 0xF1},
    {0xA8, 0xA8, 0xA1, 0xC0},  // row 8: box drawing
    {0xB0, 0xCE, 0xA1, 0xFE},  // rows 16 to 46: kanji, level 1
    {0xCF, 0xCF, 0xA1, 0xD3},  // row 47
    {0xD0, 0xF3, 0xA1, 0xFE},  // rows 48 to 83: kanji, level 2
    {0xF4, 0xF4, 0xA1, 0xA6},  // row 84
};
// clang-format on

bool in(unsigned char c, unsigned char first, unsigned char last) { return c >= first && c <= last; }

bool assigned(unsigned char lead, unsigned char trail) {
  for (const cell_range& r : assigned_cells)
    if (in(lead, r.lead_first, r.lead_last) && in(trail, r.trail_first, r.trail_last)) return true;
  return false;
}

// The bytes of the character at the start of `rest`: its length when
// valid, 0 when not, and past the end of `rest` when incomplete.
std::size_t character_length(std::string_view rest) {
  const auto byte = [&rest](std::size_t i) { return static_cast<unsigned char>(rest[i]); };
  const unsigned char lead = byte(0);
  // ASCII and the C1 controls other than the two shifts stand alone.
  if (lead < single_shift_2 || in(lead, 0x90, 0x9F)) return 1;
  if (lead == 0xFF) return 0;
  const std::size_t length = lead == single_shift_3 ? 3 : 2;
  for (std::size_t i = 1; i < length; ++i) {
    if (i == rest.size()) return length;
    if (!in(byte(i), graphic_first, graphic_last)) return 0;
  }
  if (lead == single_shift_2) return in(byte(1), kana_first, kana_last) ? 2 : 0;
  if (lead == single_shift_3) return 3;
  return assigned(lead, byte(1)) ? 2 : 0;  // 0xA0 leads no cell
}

}  // namespace

std::optional<std::size_t> euc_jp_refused_at(std::string_view bytes, bool cut) {
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = character_length(bytes.substr(at));
    if (length == 0) return at;
    if (at + length > bytes.size()) return cut ? std::nullopt : std::optional<std::size_t>(at);
    at += length;
  }
  return std::nullopt;
}

}  // namespace platform
