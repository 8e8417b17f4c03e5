// The token bytes of a line record cut into pieces, each the bytes of one
// token or character with the text that the tokenizer reads back as them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tapelist/number_text.h"

namespace tapelist {

// The characters that the listing's encoding can carry and read back.
class writable_characters {
 public:
  writable_characters() : writable_(code_space) {}  // none yet
  void allow(char16_t c) { writable_[c] = true; }
  bool operator()(char16_t c) const { return writable_[c]; }

  // What a listing may hold: ASCII, the machine character table, the
  // hiragana and the katakana.
  static std::vector<char16_t> candidates();

 private:
  static constexpr std::size_t code_space = 0x10000;
  std::vector<bool> writable_;
};

// What the tokenizer's line state makes of a piece written as text.
enum class piece_effect { none, quote, colon, starts_data, starts_rem };

// The line state that decides how bytes read: inside a string, REM text or
// DATA text every byte is a character.
struct scan_state {
  bool in_string = false;
  bool in_rem = false;
  bool in_data = false;
  bool literal() const { return in_string || in_rem || in_data; }
  void apply(piece_effect effect);
};

struct piece {
  std::size_t size;     // bytes of the record it stands for, at least 1
  std::u16string text;  // empty: no text gives these bytes back
  piece_effect effect = piece_effect::none;
};

// The piece that begins at `at` in literal text (a string, REM or DATA):
// one machine character, or a shifted run of lower-case letters and hiragana.
piece literal_piece(std::string_view tokens, std::size_t at, const writable_characters& writable);

// The voiced kana of a base kana and a sound mark (U+309B or U+309C), 0 when
// there is none.
char16_t voiced_kana(char16_t base, char16_t mark);

// The piece that begins at `at` in `tokens`, read in the state `state`.
piece next_piece(std::string_view tokens, std::size_t at, const scan_state& state, const writable_characters& writable,
                 number_texts& numbers);

}  // namespace tapelist
