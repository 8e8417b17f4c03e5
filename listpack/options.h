// The command line of listpack: options that choose the listing's encoding,
// then three operands (title, input file, output file).
#pragma once

#include <string>

#include "diagnostics.h"

namespace listpack {

constexpr int operand_count = 3;

// The six lines printed for a wrong command line and for --help.
extern const char usage_text[];

enum class program_request { convert, help, version };

struct options {
  program_request request = program_request::convert;
  int first_operand = 1;  // index in argv of the first operand
  std::string codeset;    // the listing's encoding, a name iconv knows
  bool replace_unknown = false;  // store '?' for a character the machine lacks
  diagnostics::warning_mode warnings_shown = diagnostics::warning_mode::report;
  diagnostics::warning_list warnings;  // of the command line itself
};

// Tells whether iconv can convert the named encoding both ways.
using codeset_probe = bool (*)(const std::string& codeset);

// Scans the options after the program name, up to the first argument that
// does not begin with '-' or is just "-". Each of -w, -e and -s selects an
// encoding in turn, so the last one decides; --help and --version end the
// scan; any other option is passed over with a warning. Without an encoding option the
// encoding is that of the LC_CTYPE locale, or UTF-8 when that is plain ASCII
// or unknown to iconv. Throws conversion_error {"cannot set locale\n"} when
// no encoding of an option can be opened.
options parse_options(int argc, const char* const argv[], codeset_probe can_open);
options parse_options(int argc, const char* const argv[]);

// The hint after "cannot decode line N": which byte of the line stopped the
// decoding and which other encodings of the options decode all of `listing`.
std::string decode_hint(const std::string& codeset, std::size_t column, unsigned byte,
                        const std::string& listing, codeset_probe can_open);

}  // namespace listpack
