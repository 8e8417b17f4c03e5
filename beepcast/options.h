// The command line of the renderer: the option scan that fills the settings,
// the checks of the values, and the usage text.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "common/diagnostics.h"
#include "beepcast/error.h"
#include "beepcast/settings.h"

namespace beepcast {

enum class command { render, usage, help, version };

struct command_line {
  command action = command::render;
  settings signal;
  std::string input;   // "-" is standard input
  std::string output;  // "-" is standard output
  diagnostics::warning_mode warnings_shown = diagnostics::warning_mode::report;
  diagnostics::warning_list warnings;  // of the command line itself
  std::string note;                    // with the usage text: why the file names did not fit
};

// A value the scan refuses. Besides its message it carries the note that
// says what to do (empty where the message says it all) and the warnings of
// the arguments before it, which explain it (a rate read as 0, say).
class option_error : public error {
 public:
  option_error(const std::string& message, std::string note, const command_line& so_far)
      : error(message), note_(std::move(note)), warnings_(so_far.warnings), warnings_shown_(so_far.warnings_shown) {}
  const std::string& note() const { return note_; }
  const diagnostics::warning_list& warnings() const { return warnings_; }
  diagnostics::warning_mode warnings_shown() const { return warnings_shown_; }

 private:
  std::string note_;
  diagnostics::warning_list warnings_;
  diagnostics::warning_mode warnings_shown_;
};

// Leading white space, an optional sign, then decimal digits up to the first
// other character; no digits gives 0. Digits beyond 64 bits wrap around, so
// the low bits of the number as typed always survive.
std::int64_t parse_decimal(std::string_view text);

// A width in whole microseconds as seconds, rounded once to a double.
double microseconds_to_width(std::int32_t microseconds);

// Scans the arguments that follow the program name. A value follows its
// option as the next argument or attached to it ("-r44100"). An argument
// that begins with '-' and is no option is passed over with a warning, and
// so is a value that loses high bits to its setting. Throws option_error
// with the message of the first bad value or width; the usage text is the
// caller's.
command_line scan_command_line(const std::vector<std::string>& args);

// The nine lines of the usage text, the last one showing `current`.
std::string usage_text(const settings& current);

// The text of --help: every option on a line of its own, and the same last
// line as the usage text.
std::string help_text(const settings& current);

std::string version_text();

}  // namespace beepcast
