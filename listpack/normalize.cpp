// Normalisation of character forms before a line is tokenised: composed
// voiced kana split into base kana and spacing sound mark, then width folding
// onto the forms the machine character table holds.
#include "listpack/normalize.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace listpack {
namespace {

struct character_pair {
  character key;
  character value;
};

// Composed kana (key) and their bases (value). Rows before the first semi-voiced row take
// the voiced mark, the rest the semi-voiced one.
constexpr std::size_t first_semi_voiced_row = 41;
constexpr std::array<character_pair, 51> voiced_kana_table = {{
    /*   0 */ {0x304C, 0x304B}, {0x304E, 0x304D}, {0x3050, 0x304F}, {0x3052, 0x3051}, {0x3054, 0x3053},
    /*   5 */ {0x3056, 0x3055}, {0x3058, 0x3057}, {0x305A, 0x3059}, {0x305C, 0x305B}, {0x305E, 0x305D},
    /*  10 */ {0x3060, 0x305F}, {0x3062, 0x3061}, {0x3065, 0x3064}, {0x3067, 0x3066}, {0x3069, 0x3068},
    /*  15 */ {0x3070, 0x306F}, {0x3073, 0x3072}, {0x3076, 0x3075}, {0x3079, 0x3078}, {0x307C, 0x307B},
    /*  20 */ {0x30AC, 0x30AB}, {0x30AE, 0x30AD}, {0x30B0, 0x30AF}, {0x30B2, 0x30B1}, {0x30B4, 0x30B3},
    /*  25 */ {0x30B6, 0x30B5}, {0x30B8, 0x30B7}, {0x30BA, 0x30B9}, {0x30BC, 0x30BB}, {0x30BE, 0x30BD},
    /*  30 */ {0x30C0, 0x30BF}, {0x30C2, 0x30C1}, {0x30C5, 0x30C4}, {0x30C7, 0x30C6}, {0x30C9, 0x30C8},
    /*  35 */ {0x30D0, 0x30CF}, {0x30D3, 0x30D2}, {0x30D6, 0x30D5}, {0x30D9, 0x30D8}, {0x30DC, 0x30DB},
    /*  40 */ {0x30F4, 0x30A6},
    /*  41 */ {0x3071, 0x306F}, {0x3074, 0x3072}, {0x3077, 0x3075}, {0x307A, 0x3078}, {0x307D, 0x307B},
    /*  46 */ {0x30D1, 0x30CF}, {0x30D4, 0x30D2}, {0x30D7, 0x30D5}, {0x30DA, 0x30D8}, {0x30DD, 0x30DB},
}};

// Replacements, in five groups: full-width ASCII (the space, quotation mark,
// apostrophe and hyphen-minus rows keyed by the ideographic space, the closing
// quotes and the hyphen instead), full-width lower-case letters, half-width
// forms onto the machine characters at 0x81 onwards, light box-drawing pieces
// onto heavy ones, and typographic marks onto ASCII.
constexpr std::array<character_pair, 169> width_folding_table = {{
    /*   0 */ {0x3000, 0x0020}, {0xFF01, 0x0021}, {0x201D, 0x0022}, {0xFF03, 0x0023},
    /*   4 */ {0xFF04, 0x0024}, {0xFF05, 0x0025}, {0xFF06, 0x0026}, {0x2019, 0x0027},
    /*   8 */ {0xFF08, 0x0028}, {0xFF09, 0x0029}, {0xFF0A, 0x002A}, {0xFF0B, 0x002B},
    /*  12 */ {0xFF0C, 0x002C}, {0x2010, 0x002D}, {0xFF0E, 0x002E}, {0xFF0F, 0x002F},
    /*  16 */ {0xFF10, 0x0030}, {0xFF11, 0x0031}, {0xFF12, 0x0032}, {0xFF13, 0x0033},
    /*  20 */ {0xFF14, 0x0034}, {0xFF15, 0x0035}, {0xFF16, 0x0036}, {0xFF17, 0x0037},
    /*  24 */ {0xFF18, 0x0038}, {0xFF19, 0x0039}, {0xFF1A, 0x003A}, {0xFF1B, 0x003B},
    /*  28 */ {0xFF1C, 0x003C}, {0xFF1D, 0x003D}, {0xFF1E, 0x003E}, {0xFF1F, 0x003F},
    /*  32 */ {0xFF20, 0x0040}, {0xFF21, 0x0041}, {0xFF22, 0x0042}, {0xFF23, 0x0043},
    /*  36 */ {0xFF24, 0x0044}, {0xFF25, 0x0045}, {0xFF26, 0x0046}, {0xFF27, 0x0047},
    /*  40 */ {0xFF28, 0x0048}, {0xFF29, 0x0049}, {0xFF2A, 0x004A}, {0xFF2B, 0x004B},
    /*  44 */ {0xFF2C, 0x004C}, {0xFF2D, 0x004D}, {0xFF2E, 0x004E}, {0xFF2F, 0x004F},
    /*  48 */ {0xFF30, 0x0050}, {0xFF31, 0x0051}, {0xFF32, 0x0052}, {0xFF33, 0x0053},
    /*  52 */ {0xFF34, 0x0054}, {0xFF35, 0x0055}, {0xFF36, 0x0056}, {0xFF37, 0x0057},
    /*  56 */ {0xFF38, 0x0058}, {0xFF39, 0x0059}, {0xFF3A, 0x005A}, {0xFF3B, 0x005B},
    /*  60 */ {0xFF3C, 0x005C}, {0xFF3D, 0x005D}, {0xFF3E, 0x005E},

    /*  63 */ {0xFF41, 0x0061}, {0xFF42, 0x0062}, {0xFF43, 0x0063}, {0xFF44, 0x0064},
    /*  67 */ {0xFF45, 0x0065}, {0xFF46, 0x0066}, {0xFF47, 0x0067}, {0xFF48, 0x0068},
    /*  71 */ {0xFF49, 0x0069}, {0xFF4A, 0x006A}, {0xFF4B, 0x006B}, {0xFF4C, 0x006C},
    /*  75 */ {0xFF4D, 0x006D}, {0xFF4E, 0x006E}, {0xFF4F, 0x006F}, {0xFF50, 0x0070},
    /*  79 */ {0xFF51, 0x0071}, {0xFF52, 0x0072}, {0xFF53, 0x0073}, {0xFF54, 0x0074},
    /*  83 */ {0xFF55, 0x0075}, {0xFF56, 0x0076}, {0xFF57, 0x0077}, {0xFF58, 0x0078},
    /*  87 */ {0xFF59, 0x0079}, {0xFF5A, 0x007A},

    /*  89 */ {0xFF61, 0x3002}, {0xFF62, 0x300C}, {0xFF63, 0x300D}, {0xFF64, 0x3001},
    /*  93 */ {0xFF65, 0x30FB}, {0xFF66, 0x30F2}, {0xFF67, 0x30A1}, {0xFF68, 0x30A3},
    /*  97 */ {0xFF69, 0x30A5}, {0xFF6A, 0x30A7}, {0xFF6B, 0x30A9}, {0xFF6C, 0x30E3},
    /* 101 */ {0xFF6D, 0x30E5}, {0xFF6E, 0x30E7}, {0xFF6F, 0x30C3}, {0xFF70, 0x30FC},
    /* 105 */ {0xFF71, 0x30A2}, {0xFF72, 0x30A4}, {0xFF73, 0x30A6}, {0xFF74, 0x30A8},
    /* 109 */ {0xFF75, 0x30AA}, {0xFF76, 0x30AB}, {0xFF77, 0x30AD}, {0xFF78, 0x30AF},
    /* 113 */ {0xFF79, 0x30B1}, {0xFF7A, 0x30B3}, {0xFF7B, 0x30B5}, {0xFF7C, 0x30B7},
    /* 117 */ {0xFF7D, 0x30B9}, {0xFF7E, 0x30BB}, {0xFF7F, 0x30BD}, {0xFF80, 0x30BF},
    /* 121 */ {0xFF81, 0x30C1}, {0xFF82, 0x30C4}, {0xFF83, 0x30C6}, {0xFF84, 0x30C8},
    /* 125 */ {0xFF85, 0x30CA}, {0xFF86, 0x30CB}, {0xFF87, 0x30CC}, {0xFF88, 0x30CD},
    /* 129 */ {0xFF89, 0x30CE}, {0xFF8A, 0x30CF}, {0xFF8B, 0x30D2}, {0xFF8C, 0x30D5},
    /* 133 */ {0xFF8D, 0x30D8}, {0xFF8E, 0x30DB}, {0xFF8F, 0x30DE}, {0xFF90, 0x30DF},
    /* 137 */ {0xFF91, 0x30E0}, {0xFF92, 0x30E1}, {0xFF93, 0x30E2}, {0xFF94, 0x30E4},
    /* 141 */ {0xFF95, 0x30E6}, {0xFF96, 0x30E8}, {0xFF97, 0x30E9}, {0xFF98, 0x30EA},
    /* 145 */ {0xFF99, 0x30EB}, {0xFF9A, 0x30EC}, {0xFF9B, 0x30ED}, {0xFF9C, 0x30EF},
    /* 149 */ {0xFF9D, 0x30F3}, {0xFF9E, 0x309B}, {0xFF9F, 0x309C},

    /* 152 */ {0x251C, 0x2523},
    /* 153 */ {0x2514, 0x2517},
    /* 154 */ {0x2510, 0x2513},
    /* 155 */ {0x250C, 0x250F},
    /* 156 */ {0x2534, 0x253B},
    /* 157 */ {0x252C, 0x2533},
    /* 158 */ {0x2524, 0x252B},
    /* 159 */ {0x2518, 0x251B},
    /* 160 */ {0x2500, 0x2501},
    /* 161 */ {0x253C, 0x254B},
    /* 162 */ {0x2502, 0x2503},

    /* 163 */ {0x201C, 0x0022},
    /* 164 */ {0x266F, 0x0023},
    /* 165 */ {0x2018, 0x0027},
    /* 166 */ {0x3014, 0x005B},
    /* 167 */ {0x3015, 0x005D},
    /* 168 */ {0x2191, 0x005E},
}};

// The tables sorted by key, so that a lookup is a binary search. Keys occur
// once (checked below), so this finds the same row as a scan in row order.
struct split_entry {
  character key;
  character base;
  character mark;
};

constexpr auto voiced_kana_index = [] {
  std::array<split_entry, voiced_kana_table.size()> index{};
  for (std::size_t row = 0; row < voiced_kana_table.size(); ++row) {
    const character mark = row < first_semi_voiced_row ? voiced_sound_mark : semi_voiced_sound_mark;
    index[row] = {voiced_kana_table[row].key, voiced_kana_table[row].value, mark};
  }
  std::sort(index.begin(), index.end(), [](const split_entry& a, const split_entry& b) { return a.key < b.key; });
  return index;
}();

constexpr auto width_folding_index = [] {
  auto index = width_folding_table;
  std::sort(index.begin(), index.end(), [](const character_pair& a, const character_pair& b) { return a.key < b.key; });
  return index;
}();

template <typename Entry, std::size_t n>
constexpr const Entry* find_key(const std::array<Entry, n>& index, character c) {
  // Most characters of a listing lie below every key.
  if (c < index.front().key || c > index.back().key) return nullptr;
  const auto found = std::lower_bound(index.begin(), index.end(), c,
                                      [](const Entry& entry, character key) { return entry.key < key; });
  return found != index.end() && found->key == c ? &*found : nullptr;
}

template <typename Entry, std::size_t n>
constexpr bool keys_unique(const std::array<Entry, n>& index) {
  for (std::size_t i = 1; i < n; ++i) {
    if (index[i - 1].key == index[i].key) return false;
  }
  return true;
}

// Nothing either step writes is a key of either table: the two steps commute
// and folding twice changes nothing.
constexpr bool outputs_are_final() {
  for (const auto& row : width_folding_table) {
    if (find_key(width_folding_index, row.value) || find_key(voiced_kana_index, row.value)) {
      return false;
    }
  }
  for (const auto& entry : voiced_kana_index) {
    if (find_key(width_folding_index, entry.base) || find_key(width_folding_index, entry.mark) ||
        find_key(voiced_kana_index, entry.base) || find_key(voiced_kana_index, entry.mark)) {
      return false;
    }
  }
  return true;
}

static_assert(keys_unique(voiced_kana_index));
static_assert(keys_unique(width_folding_index));
static_assert(outputs_are_final());

}  // namespace

bool split_voiced_kana(character c, character out[2]) {
  const split_entry* entry = find_key(voiced_kana_index, c);
  if (!entry) return false;
  out[0] = entry->base;
  out[1] = entry->mark;
  return true;
}

character fold_width(character c) {
  const character_pair* row = find_key(width_folding_index, c);
  return row ? row->value : c;
}

// Splitting first and folding after gives the same line as doing both at
// each position in turn, since neither step produces input for the other.
// The splits are made in one pass from the end, so that a line full of voiced
// kana takes time in proportion to its length, not to its square.
void prepare_line(line_text& line) {
  character pair[2];
  const std::size_t length = line.size();
  std::size_t splits = 0;
  for (std::size_t q = 0; q < length; ++q) {
    if (split_voiced_kana(line[q], pair)) ++splits;
  }
  if (splits > 0) {
    line.resize(length + splits);
    std::size_t to = line.size();
    for (std::size_t from = length; from-- > 0;) {
      if (split_voiced_kana(line[from], pair)) {
        line[--to] = pair[1];
        line[--to] = pair[0];
      } else {
        line[--to] = line[from];
      }
    }
  }
  for (character& c : line) c = fold_width(c);
}

}  // namespace listpack
