// The command line of beepread.
#pragma once

#include <string>
#include <vector>

#include "common/diagnostics.h"

namespace beepread {

enum class command { decode, help, version };

struct options {
  command action = command::decode;
  bool data_only = false;  // -d: data blocks only, as `beepcast -d` writes them
  int channel = -1;        // --channel: 0 left, 1 right; -1 the one that decodes
  bool verbose = false;    // -v
  bool force = false;      // --force: write images whose blocks fail too
  diagnostics::warning_mode warnings = diagnostics::warning_mode::report;  // --strict, --no-warnings
  std::string recording;                // "-" is standard input; the first of several takes
  std::vector<std::string> recordings;  // every take, the first one too
  std::string output;                   // a tape image file, "-", or a directory
  std::string report;                   // --report: the picture of the tape (SVG); empty for none
  std::string codeset = "UTF-8";        // of names quoted in messages and in file names
};

// Throws error with the message (and, for a wrong count of operands, the
// usage text) when the command line is bad.
options scan_options(const std::vector<std::string>& args);

// Printed after a wrong command line.
std::string usage_text();
// Printed for --help: every option, one line each.
std::string help_text();
std::string version_text();

}  // namespace beepread
