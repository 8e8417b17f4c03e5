// The machine character code: the table of the machine's 256 character codes,
// the kana shift table, and the two lookups the tokenizer applies to text.
#include "listpack/charset.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>

namespace listpack {
namespace {

constexpr character none = 0x0000;  // a code without a character
constexpr std::size_t code_count = 256;

// Entry i is the character the machine shows for code i.
// clang-format off
constexpr std::array<character, code_count> machine_table = {
    /* 0x00 */ none,   none,   none,   none,   none,   none,   none,   none,   none,   none,   none,   none,   0x00A9, none,   none,   none,
    /* 0x10 */ none,   none,   none,   none,   none,   none,   none,   none,   none,   none,   none,   none,   0x53F3, 0x5DE6, 0x4E0A, 0x4E0B,
    /* 0x20 */ 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    /* 0x30 */ 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    /* 0x40 */ 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    /* 0x50 */ 0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x2190,
    /* 0x60 */ none,   none,   none,   none,   none,   none,   none,   none,   none,   0x86C7, none,   none,   none,   none,   none,   none,
    /* 0x70 */ 0x65E5, 0x6708, 0x706B, 0x6C34, 0x6728, 0x91D1, 0x571F, 0x751F, 0x5E74, 0x6642, 0x5206, 0x79D2, 0x5186, 0xFFE5, 0x00A3, none,
    /* 0x80 */ 0x2193, 0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5, 0x30E7, 0x30C3,
    /* 0x90 */ 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3, 0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD,
    /* 0xA0 */ 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC, 0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE,
    /* 0xB0 */ 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4, 0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C,
    /* 0xC0 */ 0x2192, none,   none,   none,   none,   none,   0x7DB2, none,   0x25A0, none,   none,   0x2523, 0x25A1, 0x2517, 0x2513, none,
    /* 0xD0 */ 0x250F, 0x253B, 0x2533, 0x252B, none,   none,   none,   none,   none,   none,   none,   none,   none,   0x251B, none,   none,
    /* 0xE0 */ 0x2501, 0x25B2, none,   none,   none,   none,   none,   none,   none,   none,   none,   none,   none,   none,   none,   none,
    /* 0xF0 */ none,   0x25CF, none,   0x25BC, none,   none,   0x00D7, 0x25CB, 0x2605, none,   0x25C6, 0x254B, none,   0x2503, none,   0x03C0,
};
// clang-format on

// Inside a shifted run, entry p stands for code 0x86 + p: the hiragana of the
// katakana at that code. The prolonged sound mark keeps its place at 0x90 but
// never enters a run.
constexpr unsigned first_kana_shift_code = 0x86;
constexpr std::array<character, 56> kana_shift_table = {
    /* 0x86 */ 0x3092, 0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3083, 0x3085,
    /* 0x8E */ 0x3087, 0x3063, 0x30FC, 0x3042, 0x3044, 0x3046, 0x3048, 0x304A,
    /* 0x96 */ 0x304B, 0x304D, 0x304F, 0x3051, 0x3053, 0x3055, 0x3057, 0x3059,
    /* 0x9E */ 0x305B, 0x305D, 0x305F, 0x3061, 0x3064, 0x3066, 0x3068, 0x306A,
    /* 0xA6 */ 0x306B, 0x306C, 0x306D, 0x306E, 0x306F, 0x3072, 0x3075, 0x3078,
    /* 0xAE */ 0x307B, 0x307E, 0x307F, 0x3080, 0x3081, 0x3082, 0x3084, 0x3086,
    /* 0xB6 */ 0x3088, 0x3089, 0x308A, 0x308B, 0x308C, 0x308D, 0x308F, 0x3093,
};

constexpr character prolonged_sound_mark = 0x30FC;
constexpr character katakana_offset = 0x60;  // katakana above hiragana
constexpr character first_lower_case = u'a';
constexpr character last_lower_case = u'z';
constexpr unsigned first_letter_shift_code = 0x41;  // the code of 'A'

// Reverse index of the machine table: (character, code) sorted by character,
// so that a lookup is a binary search instead of a scan of 256 codes.
struct code_of {
  character c;
  unsigned code;
};

constexpr std::size_t count_characters() {
  return static_cast<std::size_t>(
      std::count_if(machine_table.begin(), machine_table.end(), [](character c) { return c != none; }));
}

constexpr std::size_t character_count = count_characters();

constexpr auto sorted_codes = [] {
  std::array<code_of, character_count> index{};
  std::size_t n = 0;
  for (unsigned code = 0; code < code_count; ++code) {
    if (machine_table[code] != none) index[n++] = {machine_table[code], code};
  }
  std::sort(index.begin(), index.end(), [](const code_of& a, const code_of& b) { return a.c < b.c; });
  return index;
}();

constexpr bool no_character_twice() {
  for (std::size_t i = 1; i < sorted_codes.size(); ++i) {
    if (sorted_codes[i - 1].c == sorted_codes[i].c) return false;
  }
  return true;
}

// Codes of the ASCII characters, the bulk of any listing, for a lookup
// without a search.

constexpr auto ascii_codes = [] {
  std::array<unsigned char, ascii_limit> codes{};
  for (character c = 0; c < ascii_limit; ++c) {
    codes[c] = static_cast<unsigned char>(c);  // absent: the character itself
    for (unsigned code = code_count; code-- > 0;) {
      if (machine_table[code] == c) codes[c] = static_cast<unsigned char>(code);
    }
  }
  return codes;
}();

static_assert(character_count == 172);
static_assert(no_character_twice(),
              "a character at two codes would make the reverse index differ "
              "from the first code in ascending order");

// Shift codes of the hiragana block, indexed by code point from its first
// letter; 0 where a letter has none.
constexpr character first_hiragana = 0x3041;
constexpr character last_hiragana = 0x3096;

constexpr auto hiragana_shift_codes = [] {
  std::array<unsigned char, last_hiragana - first_hiragana + 1> index{};
  for (std::size_t p = 0; p < kana_shift_table.size(); ++p) {
    const character c = kana_shift_table[p];
    if (c == prolonged_sound_mark) continue;
    if (index[c - first_hiragana] == 0) {
      index[c - first_hiragana] = static_cast<unsigned char>(first_kana_shift_code + p);
    }
  }
  return index;
}();

constexpr bool kana_shift_table_fits() {
  for (std::size_t p = 0; p < kana_shift_table.size(); ++p) {
    const character c = kana_shift_table[p];
    const character katakana = machine_table[first_kana_shift_code + p];
    if (c == prolonged_sound_mark) {
      if (katakana != prolonged_sound_mark) return false;
    } else if (c < first_hiragana || c > last_hiragana || katakana != c + katakana_offset) {
      return false;
    }
  }
  return true;
}

static_assert(kana_shift_table_fits(), "every shifted hiragana stands at the code of its katakana");

const code_of* find_code(character c) {
  const auto end = sorted_codes.end();
  const auto found =
      std::lower_bound(sorted_codes.begin(), end, c, [](const code_of& entry, character key) { return entry.c < key; });
  return found != end && found->c == c ? &*found : nullptr;
}

}  // namespace

unsigned to_machine_code(character c) {
  if (c < ascii_limit) return ascii_codes[c];
  const code_of* found = find_code(c);
  return found ? found->code : c;
}

bool has_machine_code(character c) { return c < ascii_limit || find_code(c) != nullptr; }

unsigned shift_code(character c) {
  if (c >= first_lower_case && c <= last_lower_case) {
    return first_letter_shift_code + (c - first_lower_case);
  }
  if (c >= first_hiragana && c <= last_hiragana) {
    return hiragana_shift_codes[c - first_hiragana];
  }
  return 0;
}

bool is_machine_character(character c) { return has_machine_code(c) || shift_code(c) != 0; }

std::string code_point_name(char32_t code_point) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code_point));
  return name;
}

std::string no_machine_character(char32_t code_point) {
  return "no machine character for " + code_point_name(code_point);
}

character machine_character(unsigned code) { return code < code_count ? machine_table[code] : none; }

}  // namespace listpack
