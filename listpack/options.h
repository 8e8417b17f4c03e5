// The command line of listpack: options that choose the listing's encoding,
// then three operands (title, input file, output file).
#pragma once

#include <string>
#include <vector>

#include "common/diagnostics.h"

namespace listpack {

constexpr int operand_count = 3;

// The six lines printed for a wrong command line.
extern const char usage_text[];

// --help: the usage line and every option, one line each.
extern const char help_text[];

enum class program_request { convert, help, version };

struct options {
  program_request request = program_request::convert;
  int first_operand = 1;         // index in argv of the first operand
  std::string codeset;           // the listing's encoding, a name iconv knows
  bool replace_unknown = false;  // store '?' for a character the machine lacks
  bool machine_title = false;    // the title in machine characters, not as typed
  diagnostics::warning_mode warnings_shown = diagnostics::warning_mode::report;
  diagnostics::warning_list warnings;  // of the command line itself
};

// What a command line holds after its options, before any option is taken.
struct operand_scan {
  int first = 1;  // index in argv of the first operand (or of --help, --version)
  // Arguments after the first operand that look like options: they count as
  // operands, but were surely meant as options.
  std::vector<std::string> late_options;
  // The output operand: the third operand, or, when options follow the
  // operands, the third of the others; empty when the command line names none.
  std::string output;
};
operand_scan scan_operands(int argc, const char* const argv[]);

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
// decoding and which other encodings of the options decode all of `listing`;
// for a listing in UTF-16 how to convert it instead.
std::string decode_hint(const std::string& codeset, std::size_t column, unsigned byte, const std::string& listing,
                        codeset_probe can_open);

// The hint after "no machine character for U+XXXX in line N": the character
// itself (`shown`, in the listing's encoding), what --replace-unknown does with
// it, and which other encodings of the options read all of `listing` as
// machine characters only; for a listing in UTF-16 how to convert it instead.
std::string unknown_character_hint(const std::string& codeset, const std::string& shown, bool dropped,
                                   const std::string& listing, codeset_probe can_open);

// The hint after "no machine character for U+XXXX in the title", read in
// `codeset`.
std::string unknown_title_character_hint(const std::string& codeset, const std::string& shown);

// The note after the usage text for options placed after the operands.
std::string late_options_hint(const std::vector<std::string>& late_options);

}  // namespace listpack
