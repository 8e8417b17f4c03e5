// Character classes of the listing, the same on every machine: letters and
// upper-casing from Unicode data, ASCII digits and the white space that the
// number conversions pass over.
#pragma once

#include "listpack/character.h"

namespace listpack {

bool is_letter(character c);      // general category Lu, Ll or Lt
character to_upper(character c);  // simple uppercase mapping, else c itself
bool is_digit(character c);       // '0' to '9'
bool is_hex_digit(character c);   // '0'-'9', 'A'-'F', 'a'-'f'
bool is_space(character c);       // space, tab, LF, VT, FF, CR

// Reads a base-10 (or base 8, 2, 16) integer from `text` as the C library's
// wcstol does: white space, an optional sign, digits (in base 16 an optional
// 0x or 0X first). Returns the number of characters taken, 0 when no digit
// was found. The value saturates at the limits of a signed 32-bit integer.
std::size_t read_long(const character* text, int base, long& value);

}  // namespace listpack
