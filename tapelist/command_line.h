// The command line of tapelist: options, then the image and, optionally,
// the listing to write.
#pragma once

#include <string>

#include "diagnostics.h"

namespace tapelist {

// Printed for a wrong command line (to standard error) and for --help.
extern const char usage_text[];

enum class program_request { list, help, version, usage };

struct options {
  program_request request = program_request::list;
  std::string codeset;  // the listing's encoding, a name iconv knows
  bool info = false;
  diagnostics::warning_mode warnings = diagnostics::warning_mode::report;
  std::string image;
  std::string listing = "-";
};

// -w, -e and -s choose the encoding as for listpack (the last one decides);
// --info, --strict and --no-warnings as their names say; --help and
// --version end the scan; any other option is passed over. One or two
// operands must follow, or the request is `usage`. Throws
// conversion_error {"cannot set locale\n"} when no encoding of an option
// can be opened.
options parse_options(int argc, const char* const argv[]);

}  // namespace tapelist
