// The interpreter's keyword vocabulary: three keyword tables and the matcher.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "listpack/character.h"

namespace listpack {

// Looks for a keyword at the start of `text` (a zero-terminated line from the
// current position). Returns its length in characters and puts its token into
// token[0..1] (second byte 0 for a one-byte token); returns 0 and leaves
// `token` alone when none begins there.
std::size_t match_keyword(const character* text, std::uint8_t token[2]);

// The keyword of a token, the way back: (0x80 + index, 0) for the one-byte
// table, (0xFE or 0xFF, 0x80 + index) for the two others. Empty for a code
// that holds no keyword.
std::string_view keyword_text(std::uint8_t first, std::uint8_t second);

}  // namespace listpack
