// beepcast's flow, once for the program and the web page: the words of the
// command line in, the messages out, the signal rendered into the output
// that the caller provides.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "beepcast/render.h"
#include "common/run_result.h"

namespace beepcast {

inline constexpr char program_name[] = "beepcast";

// Gives the input operand's bytes as a stream (closed by the run), for a
// caller that holds them itself; without one the run opens the operand.
using input_opener = std::function<std::FILE*(const std::string& name)>;
// Renders the signal into the output operand; throws error when it cannot.
using signal_writer = std::function<void(tape_render& render, const std::string& output)>;

// Scans `args` (the command line after the program's name) and renders the
// input that `open` gives through `write`, in the order the program prints
// its messages: command-line warnings, then a failure or the input's
// warnings, then a failure of the output with the note that says why.
// With the WAV on standard output, failures go to standard error, else to
// standard output.
diagnostics::run_result run(const std::vector<std::string>& args, bool output_on_terminal, const input_opener& open,
                            const signal_writer& write);

}  // namespace beepcast
