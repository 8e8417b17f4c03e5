// Names are read the way literal text of the listing is: the same machine
// character table, shifted runs and voiced kana, and the same test of what
// the user's encoding carries.
#include "tapelist/name_text.h"

#include <algorithm>
#include <cstdint>

#include "tapelist/listing.h"
#include "listpack/options.h"  // the converter's choice of encoding
#include "tapelist/pieces.h"
#include "common/tape_layout.h"
#include "listpack/text_input.h"

namespace tapelist {

namespace {

constexpr std::uint8_t printable_first = 0x20;
constexpr std::uint8_t printable_last = 0x7E;
constexpr std::uint8_t ascii_end = 0x80;
constexpr std::size_t title_limit = 16;  // listpack keeps the first 16 bytes of a title
constexpr char16_t voiced_mark = 0x309B;
constexpr char16_t semi_voiced_mark = 0x309C;

bool is_printable(char c) {
  const auto byte = static_cast<std::uint8_t>(c);
  return byte >= printable_first && byte <= printable_last;
}

// The length of the UTF-8 sequence that `lead` starts, 0 for a byte that
// starts none.
std::size_t sequence_length(std::uint8_t lead) {
  if (lead < ascii_end) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether the continuation byte at position `i` of a sequence led by `lead`
// is allowed: no overlong forms, no surrogates, nothing past U+10FFFF.
bool continues(std::uint8_t lead, std::size_t i, std::uint8_t byte) {
  if (i == 1 && lead == 0xE0) return byte >= 0xA0 && byte <= 0xBF;
  if (i == 1 && lead == 0xED) return byte >= 0x80 && byte <= 0x9F;
  if (i == 1 && lead == 0xF0) return byte >= 0x90 && byte <= 0xBF;
  if (i == 1 && lead == 0xF4) return byte >= 0x80 && byte <= 0x8F;
  return byte >= 0x80 && byte <= 0xBF;
}

// Valid UTF-8; a name of the full 16 bytes may end inside a character, as
// a longer title cut there does.
bool is_utf8(std::string_view name) {
  for (std::size_t at = 0; at < name.size();) {
    const auto lead = static_cast<std::uint8_t>(name[at]);
    const std::size_t length = sequence_length(lead);
    if (length == 0) return false;
    for (std::size_t i = 1; i < length; ++i) {
      if (at + i == name.size()) return name.size() == title_limit;
      if (!continues(lead, i, static_cast<std::uint8_t>(name[at + i]))) return false;
    }
    at += length;
  }
  return true;
}

name_form form_of(std::string_view name) {
  if (std::all_of(name.begin(), name.end(), is_printable)) return name_form::ascii;
  const bool beyond_ascii =
      std::any_of(name.begin(), name.end(), [](char c) { return static_cast<std::uint8_t>(c) >= ascii_end; });
  return beyond_ascii && is_utf8(name) ? name_form::typed_utf8 : name_form::machine;
}

bool is_sound_mark(const std::u16string& characters) {
  return characters.size() == 1 && (characters[0] == voiced_mark || characters[0] == semi_voiced_mark);
}

}  // namespace

struct name_reader::state {
  listpack::text_codec codec;
  writable_characters writable;
  explicit state(const std::string& codeset) : codec(codeset), writable(writable_in(codec)) {}
};

name_reader::name_reader(const std::string& codeset) : codeset_(codeset), state_(std::make_unique<state>(codeset)) {}

name_reader::~name_reader() = default;

std::string name_reader::encode(const std::u16string& characters) { return state_->codec.encode(characters); }

bool name_reading::whole() const {
  return std::all_of(pieces.begin(), pieces.end(), [](const name_piece& p) { return !p.characters.empty(); });
}

name_reading name_reader::read(std::string_view name) {
  name_reading reading;
  reading.form = form_of(name);
  if (reading.form != name_form::machine) {
    for (std::size_t at = 0; at < name.size(); ++at) {
      const std::string_view byte = name.substr(at, 1);
      if (is_printable(byte[0]))
        reading.pieces.push_back({byte, std::u16string(1, static_cast<char16_t>(byte[0])), std::string(byte)});
      else reading.pieces.push_back({byte, {}, {}});
    }
    return reading;
  }
  for (std::size_t at = 0; at < name.size();) {
    const piece p = literal_piece(name, at, state_->writable);
    std::vector<name_piece>& pieces = reading.pieces;
    const char16_t voiced = is_sound_mark(p.text) && !pieces.empty() && pieces.back().characters.size() == 1
                                ? voiced_kana(pieces.back().characters[0], p.text[0])
                                : 0;
    if (voiced != 0 && state_->writable(voiced)) {
      name_piece& kana = pieces.back();
      kana.bytes = name.substr(kana.bytes.data() - name.data(), kana.bytes.size() + p.size);
      kana.characters = std::u16string(1, voiced);
    } else {
      pieces.push_back({name.substr(at, p.size), p.text, {}});
    }
    at += p.size;
  }
  for (name_piece& p : reading.pieces) p.text = encode(p.characters);
  return reading;
}

std::string_view name_without_filler(std::string_view field) {
  while (!field.empty() && static_cast<std::uint8_t>(field.back()) == tape_layout::name_filler) field.remove_suffix(1);
  return field;
}

std::string locale_codeset() {
  const char* const no_options[] = {"", nullptr};
  return listpack::parse_options(1, no_options).codeset;
}

}  // namespace tapelist
