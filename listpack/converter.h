// The per-line driver: each line of a listing becomes one line record of the
// tape image (line number, token bytes, closing 0x00).
#pragma once

#include <cstddef>
#include <string>

#include "character.h"
#include "error.h"
#include "tape_image.h"
#include "text_input.h"

namespace listpack {

// The longest line converted, in characters, its newline counted.
constexpr std::size_t max_line_length = 512;
constexpr long max_line_number = 65535;

// Converts one line as read (newline included when it has one) into a line
// record of `image`; an empty line yields none. Normalises the line in place.
// Throws conversion_error for a line that is too long, a line number out of
// range, and the errors of the tokenizer.
void convert_line(line_text& line, tape_image& image);

// Converts every line of `input`, then adds the end marker and the
// information block named by `title`.
tape_image convert_listing(listing_reader& input, const std::string& title);

}  // namespace listpack
