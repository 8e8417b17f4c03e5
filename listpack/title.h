// --machine-title: the title operand in the machine's own characters, as
// literal text of a line is stored, for a name the machine shows as typed.
#pragma once

#include <string>

#include "common/diagnostics.h"
#include "listpack/tape_image.h"
#include "listpack/text_input.h"

namespace listpack {

// The title `typed`, decoded by `codec`, as machine codes: kana and
// symbols by their codes, a voiced kana as its base and sound mark, ASCII
// letters upper-cased, hiragana and other lower-case letters in shifted runs.
// Cut to 16 bytes between characters as typed (a run is closed inside the
// 16 bytes), with a warning. Throws decode_error {"cannot decode the
// title\n"} (line 0) for bytes the codec refuses, and unknown_character_error
// {"no machine character for U+XXXX in the title\n"} for a character the
// machine lacks, or with `replace_unknown` stores '?' for it with a warning.
tape_title machine_title(const std::string& typed, text_codec& codec, bool replace_unknown,
                         diagnostics::warning_list& warnings);

}  // namespace listpack
