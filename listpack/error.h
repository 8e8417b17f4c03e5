// The one kind of failure the converter reports.
#pragma once

#include <cstddef>
#include <string>

#include "listpack/character.h"

namespace listpack {

// A conversion failure. The message shown to the user is `head`, then
// `text` printed in the listing's encoding, then `tail`; `text` is empty for
// messages that show no part of a line.
struct conversion_error {
  std::string head;
  line_text text;
  std::string tail;
};

// "no machine character for U+XXXX in line N" (or "in the title"), with what
// the note after it names.
struct unknown_character_error : conversion_error {
  std::size_t line = 0;  // in the listing; 0 for the title
  line_text unknown;     // the character, one or two units
  bool dropped = false;  // --replace-unknown would drop it rather than store '?'
  std::string listing;   // the listing's bytes, filled in by whoever holds them
};

}  // namespace listpack
