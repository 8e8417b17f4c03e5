// The calls each system's file module provides for the shared one.
#pragma once

#include <cstdio>
#include <string>

#include "platform/files.h"

namespace platform {

// open_input for a file name.
open_result open_input_file(const std::string& name, std::FILE*& stream);

// Renames `from` over `to`, replacing it. False when that failed.
bool replace_file(const std::string& from, const std::string& to);

void remove_file(const std::string& name);

// input_problem and output_problem once the empty name and the input
// itself are ruled out.
open_problem examine_input(const std::string& name);
open_problem examine_output(const std::string& name);

}  // namespace platform
