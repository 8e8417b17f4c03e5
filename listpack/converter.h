// The per-line driver: each line of a listing becomes one line record of the
// tape image (line number, token bytes, closing 0x00).
#pragma once

#include <cstddef>
#include <string>

#include "listpack/character.h"
#include "listpack/error.h"
#include "listpack/tape_image.h"
#include "listpack/text_input.h"
#include "listpack/tokenizer.h"

namespace listpack {

// The longest line converted, in characters, its newline counted.
constexpr std::size_t max_line_length = 512;
constexpr long max_line_number = 65535;

// Converts one line as read (newline included when it has one) into a line
// record of `image`; an empty line yields none. Normalises the line in place.
// Returns the line number stored, -1 for an empty line. A line without a
// number gets a warning, and so does a number not greater than `previous`.
// Throws conversion_error for a line that is too long, a line number out of
// range, and the errors of the tokenizer.
long convert_line(line_text& line, tape_image& image, const line_context& context = {}, long previous = -1);

// Converts every line of `input`, then adds the end marker and the
// information block named by `title` (a title typed is checked then).
// Warnings go to `warnings`, located in the listing named `listing_name`.
tape_image convert_listing(listing_reader& input, const tape_title& title, const std::string& listing_name,
                           bool replace_unknown, diagnostics::warning_list& warnings);

// The same with no warnings kept, refusing characters the machine lacks.
tape_image convert_listing(listing_reader& input, const tape_title& title);

}  // namespace listpack
