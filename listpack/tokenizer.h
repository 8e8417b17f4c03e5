// The line tokenizer: turns the text of one line, after its line number, into
// the token bytes that the interpreter keeps, appended to the open record.
#pragma once

#include <cstddef>
#include <string>

#include "listpack/character.h"
#include "common/diagnostics.h"
#include "listpack/error.h"
#include "listpack/tape_image.h"

namespace listpack {

// What a line is converted with besides its text: where its warnings go
// and what becomes of a character the machine lacks.
struct line_context {
  diagnostics::warning_list* warnings = nullptr;  // none: warnings are not kept
  diagnostics::location where;                    // the listing and the line in it
  bool replace_unknown = false;                   // '?' in literal text and dropped elsewhere, not an error

  void warn(std::string text) const {
    if (warnings) warnings->add(where, std::move(text));
  }
};

// Tokenises `line` (after the pre-pass) from `start` up to its newline or
// end and appends the bytes to the record in progress of `image`. May turn a
// U+00A5 in the line into U+005C. Throws conversion_error on its errors,
// and unknown_character_error {"no machine character for U+XXXX in line N\n"}
// for a character from U+0080 up that the machine character table lacks
// (unless the context replaces it).
void tokenize_line(line_text& line, std::size_t start, tape_image& image, const line_context& context = {});

}  // namespace listpack
