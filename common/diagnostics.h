// Warnings: library code records them in a warning_list as it works, and
// the program's main prints them in the GNU form, as its options say
// (--strict makes each one an error, --no-warnings drops them).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace diagnostics {

// Where a warning points: an input file and a line of it (counted from 1),
// or nothing when `file` is empty; a file without a line when `line` is 0.
struct location {
  std::string file;
  std::size_t line = 0;
};

struct warning {
  location where;
  std::string text;
};

class warning_list {
 public:
  void add(location where, std::string text) { items_.push_back({std::move(where), std::move(text)}); }
  void add(std::string text) { add({}, std::move(text)); }
  const std::vector<warning>& items() const { return items_; }
  bool empty() const { return items_.empty(); }

 private:
  std::vector<warning> items_;
};

enum class warning_mode { report, strict, silent };

// Takes --strict and --no-warnings: true (with `mode` set) when `arg` is
// one of them, so that an option scan can pass it on.
bool take_warning_option(std::string_view arg, warning_mode& mode);

// "PROGRAM: FILE:LINE: KIND: TEXT\n", "PROGRAM: FILE: KIND: TEXT\n" or
// "PROGRAM: KIND: TEXT\n", with KIND "warning", "error" or "note".
std::string format_diagnostic(std::string_view program, const location& where, std::string_view kind,
                              std::string_view text);

// Writes the warnings to `stream` as `mode` says: as warnings, as errors
// (strict) or not at all (silent). False when the run must now fail, that
// is when the mode is strict and there was a warning.
bool issue_warnings(std::FILE* stream, std::string_view program, const warning_list& warnings, warning_mode mode);

}  // namespace diagnostics
