// The GNU form of warnings and the policy of --strict and --no-warnings.
#include "common/diagnostics.h"

namespace diagnostics {

// The match is exact, and an argument that is neither option leaves `mode` untouched. Each match
// overwrites `mode`, so when both options are given the later one wins.
bool take_warning_option(std::string_view arg, warning_mode& mode) {
  if (arg == "--strict") mode = warning_mode::strict;
  else if (arg == "--no-warnings") mode = warning_mode::silent;
  else return false;
  return true;
}

std::string format_diagnostic(std::string_view program, const location& where, std::string_view kind,
                              std::string_view text) {
  std::string line(program);
  line += ": ";
  // The line number counts only together with a file name: {"", 5} prints as "PROGRAM: KIND:
  // TEXT", without the 5.
  if (!where.file.empty()) {
    line += where.file;
    if (where.line != 0) {
      line += ':';  // appended piece by piece: gcc 12 misreads ":" + string
      line += std::to_string(where.line);
    }
    line += ": ";
  }
  line += kind;
  line += ": ";
  line += text;
  line += '\n';
  return line;
}

bool issue_warnings(std::FILE* stream, std::string_view program, const warning_list& warnings, warning_mode mode) {
  if (mode == warning_mode::silent) return true;
  const std::string_view kind = mode == warning_mode::strict ? "error" : "warning";
  for (const warning& item : warnings.items())
    std::fputs(format_diagnostic(program, item.where, kind, item.text).c_str(), stream);
  // Silent mode has already returned true above, so dropped warnings cannot fail the run; strict
  // mode with an empty list passes too.
  return mode != warning_mode::strict || warnings.empty();
}

}  // namespace diagnostics
