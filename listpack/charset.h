// The machine character code: the 256-entry machine character table and the
// shift codes of lower-case letters and hiragana inside shifted runs.
#pragma once

#include <cstdint>
#include <string>

#include "listpack/character.h"

namespace listpack {

// Literal text stores a run of lower-case letters and hiragana between these
// two bytes, each by its shift code.
constexpr std::uint8_t run_open = 0x10;
constexpr std::uint8_t run_close = 0x11;

// Japanese keyboards type U+00A5 for the backslash, whose code the machine
// shows as its yen sign.
constexpr character yen_sign = u'\u00A5';
constexpr character backslash = u'\\';

// The machine code of `c`, or `c` itself when the table lacks it. Callers
// keep the low 8 bits.
unsigned to_machine_code(character c);

// Whether the machine character table holds `c` (ASCII always counts).
bool has_machine_code(character c);

// 0x41-0x5A for a-z, 0x86-0x8F and 0x91-0xBD for the kana shift table's
// hiragana, 0 for every other character (U+30FC included).
unsigned shift_code(character c);

// Whether the machine shows `c`: by its own code or, inside a shifted run,
// by a shift code.
bool is_machine_character(character c);

// "U+XXXX" (four to six hex digits), as messages name a character.
std::string code_point_name(char32_t code_point);

// "no machine character for U+XXXX", the head of the message and warning
// for a character the machine lacks.
std::string no_machine_character(char32_t code_point);

// The table entry at machine code `code` (U+0000 for a code without one).
character machine_character(unsigned code);

}  // namespace listpack
