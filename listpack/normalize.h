// Normalisation of character forms before a line is tokenised: composed
// voiced kana split into base and sound mark, and width folding.
#pragma once

#include "listpack/character.h"

namespace listpack {

// The spacing sound marks that follow a base kana.
constexpr character voiced_sound_mark = 0x309B;
constexpr character semi_voiced_sound_mark = 0x309C;

// For a composed voiced or semi-voiced kana: writes the base kana and the
// spacing sound mark (U+309B or U+309C) and returns true; otherwise false,
// leaving `out` alone.
bool split_voiced_kana(character c, character out[2]);

// The character that replaces `c`: full-width ASCII to ASCII, half-width
// kana and marks to full-width, light box pieces to heavy, a few typographic
// marks to ASCII; `c` itself when none does.
character fold_width(character c);

// The pre-pass over a whole line: every voiced kana split, every character
// folded. The line grows by one character per split.
void prepare_line(line_text& line);

}  // namespace listpack
