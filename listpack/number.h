// Numeric constants as the interpreter stores them: small integers, 16-bit
// integers, &O/&B/&H constants and the single and double floating formats.
#pragma once

#include <cstddef>
#include <cstdint>

#include "character.h"
#include "error.h"

namespace listpack {

constexpr std::size_t number_token_size = 9;

// Reads the constant at the start of `text` (zero-terminated) and writes its
// number token into `token`. Returns the number of characters taken, 0 when
// no constant begins there. Throws conversion_error {"over flow: ", the
// characters taken so far, "\n"} when the value does not fit its type.
std::size_t encode_number(const character* text, std::uint8_t token[number_token_size]);

// Payload bytes that follow a number token's type byte.
std::size_t number_payload_size(std::uint8_t type_byte);

}  // namespace listpack
