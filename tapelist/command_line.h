// The command line of tapelist: options, then the image and, optionally,
// the listing to write.
#pragma once

#include <string>

#include "common/diagnostics.h"

namespace tapelist {

// Printed for a wrong command line (to standard error).
extern const char usage_text[];
// Printed for --help: every option, one line each.
extern const char help_text[];

enum class program_request { list, help, version, usage };

// What is written in place of the listing.
enum class shown { listing, info, title };

struct options {
  program_request request = program_request::list;
  std::string codeset;          // the listing's encoding, a name iconv knows
  shown show = shown::listing;  // --info, --title: the last one decides
  diagnostics::warning_mode warnings = diagnostics::warning_mode::report;
  diagnostics::warning_list option_warnings;  // options passed over
  std::string image;
  std::string listing = "-";
  std::string late_option;  // an option found after the operands (a usage request)
};

// -w, -e and -s choose the encoding as for listpack (the last one decides);
// --info, --title, --strict and --no-warnings as their names say; --help
// and --version end the scan; any other option is passed over with a
// warning. One or two operands must follow, none of them but the image an
// option (`late_option`), or the request is `usage`. Throws
// conversion_error {"cannot set locale\n"} when no encoding of an option
// can be opened.
options parse_options(int argc, const char* const argv[]);

}  // namespace tapelist
