// The conversion run: opens the input and the output, renders the signal of
// the tape image and completes the WAV file.
#pragma once

#include <string>

#include "settings.h"

namespace beepcast {

// Renders the file `input` ("-": standard input) as the WAV file `output`
// ("-": standard output). Throws error with the one message to print.
void render_tape(const std::string& input, const std::string& output, const settings& s);

}  // namespace beepcast
