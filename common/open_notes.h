// The note after "cannot open NAME": why the file did not open, and what to
// do where that is plain. The text of every such note lives here.
#pragma once

#include <string>
#include <string_view>

#include "platform/files.h"

namespace diagnostics {

// "PROGRAM: NAME: note: TEXT\n" (without "NAME: " for an empty name) for
// `problem` with the input or the output `name`; empty when the problem is
// unknown.
std::string open_note(std::string_view program, const std::string& name, platform::open_problem problem, bool output);

// The note for the message "cannot open NAME\n" of a program with one input
// and one output operand: NAME is told apart and looked at again. Empty for
// any other message and for standard output.
std::string cannot_open_note(std::string_view program, std::string_view message, const std::string& input,
                             const std::string& output);

}  // namespace diagnostics
