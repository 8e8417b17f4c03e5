// The command line of the renderer: the option scan that fills the settings,
// the checks of the values, and the usage text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics.h"
#include "settings.h"

namespace beepcast {

enum class command { render, usage, help, version };

struct command_line {
  command action = command::render;
  settings signal;
  std::string input;   // "-" is standard input
  std::string output;  // "-" is standard output
  diagnostics::warning_mode warnings_shown = diagnostics::warning_mode::report;
  diagnostics::warning_list warnings;  // of the command line itself
};

// Leading white space, an optional sign, then decimal digits up to the first
// other character; no digits gives 0. Digits beyond 64 bits wrap around, so
// the low bits of the number as typed always survive.
std::int64_t parse_decimal(std::string_view text);

// A width in whole microseconds as seconds, rounded once to a double.
double microseconds_to_width(std::int32_t microseconds);

// Scans the arguments that follow the program name. An argument that
// begins with '-' and is no option is passed over with a warning. Throws
// error with the message of the first bad value or width; the usage text is
// the caller's.
command_line scan_command_line(const std::vector<std::string>& args);

// The nine lines of the usage text, the last one showing `current`.
std::string usage_text(const settings& current);

std::string version_text();

}  // namespace beepcast
