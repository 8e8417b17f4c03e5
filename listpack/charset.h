// The machine character code: the 256-entry machine character table and the
// shift codes of lower-case letters and hiragana inside shifted runs.
#pragma once

#include "character.h"

namespace listpack {

// The machine code of `c`, or `c` itself when the table lacks it. Callers
// keep the low 8 bits.
unsigned to_machine_code(character c);

// Whether the machine character table holds `c` (ASCII always counts).
bool has_machine_code(character c);

// 0x41-0x5A for a-z, 0x86-0x8F and 0x91-0xBD for the kana shift table's
// hiragana, 0 for every other character (U+30FC included).
unsigned shift_code(character c);

// The table entry at machine code `code` (U+0000 for a code without one).
character machine_character(unsigned code);

}  // namespace listpack
