// The line tokenizer: turns the text of one line, after its line number, into
// the token bytes that the interpreter keeps, appended to the open record.
#pragma once

#include <cstddef>

#include "character.h"
#include "error.h"
#include "tape_image.h"

namespace listpack {

// Tokenises `line` (after the pre-pass) from `start` up to its newline or
// end and appends the bytes to the record in progress of `image`. May turn a
// U+00A5 in the line into U+005C. Throws conversion_error on its errors.
void tokenize_line(line_text& line, std::size_t start, tape_image& image);

}  // namespace listpack
