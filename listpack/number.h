// Numeric constants as the interpreter stores them: small integers, 16-bit
// integers, &O/&B/&H constants and the single and double floating formats.
#pragma once

#include <cstddef>
#include <cstdint>

#include "listpack/character.h"
#include "listpack/error.h"

namespace listpack {

constexpr std::size_t number_token_size = 9;

// Type bytes of number tokens; the tokenizer makes line-number references
// from them.
constexpr std::uint8_t small_integer_first_type = 0x01;  // 0 to 9 as 0x01 to 0x0A, no payload
constexpr std::uint8_t small_integer_last_type = 0x0A;
constexpr std::uint8_t line_reference_type = 0x0B;
constexpr std::uint8_t octal_type = 0x0D;
constexpr std::uint8_t binary_type = 0x0E;
constexpr std::uint8_t hex_type = 0x0F;
constexpr std::uint8_t integer_type = 0x12;
constexpr std::uint8_t single_type = 0x15;
constexpr std::uint8_t double_type = 0x18;

// Reads the constant at the start of `text` (zero-terminated) and writes its
// number token into `token`. Returns the number of characters taken, 0 when
// no constant begins there. Throws conversion_error {"over flow: ", the
// characters taken so far, "\n"} when the value does not fit its type.
std::size_t encode_number(const character* text, std::uint8_t token[number_token_size]);

// Payload bytes that follow a number token's type byte.
std::size_t number_payload_size(std::uint8_t type_byte);

}  // namespace listpack
