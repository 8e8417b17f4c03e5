// Option scan of tapelist. The encoding options and the encoding of the
// locale are the converter's own, so both programs read and write listings
// alike.
#include "tapelist/command_line.h"

#include <string_view>

#include "listpack/error.h"
#include "listpack/options.h"  // the converter's option scan

namespace tapelist {

const char usage_text[] =
    "usage: tapelist [option] image [listing]\n"
    "option:\n"
    " -w utf-8\n"
    " -e euc-jp\n"
    " -s shift jis\n"
    " --info summary of the image\n"
    " --strict warnings are errors\n"
    " --no-warnings no warnings\n"
    "default: system locale\n";

const char help_text[] =
    "usage: tapelist [option] image [listing]\n"
    "  image          the tape image (.mzt), - for standard input\n"
    "  listing        the listing to write, - (the default) for standard output\n"
    "option:\n"
    "  -w             the listing in UTF-8\n"
    "  -e             the listing in EUC-JP\n"
    "  -s             the listing in Shift JIS\n"
    "  --info         a summary of the image instead of the listing\n"
    "  --title        the title that gives listpack this image's name field\n"
    "  --strict       warnings are errors\n"
    "  --no-warnings  no warnings\n"
    "  --help         print this text\n"
    "  --version      print the version\n"
    "default encoding: the locale's (UTF-8 where it is plain ASCII)\n";

namespace {

constexpr int max_operands = 2;

bool is_encoding_option(std::string_view arg) { return arg == "-w" || arg == "-e" || arg == "-s"; }

// The converter's scan has set the encoding; the rest is ours, and what is
// neither is passed over with a warning.
void set_flag(std::string_view arg, options& result) {
  if (arg == "--info") result.show = shown::info;
  else if (arg == "--title") result.show = shown::title;
  else if (!is_encoding_option(arg) && !diagnostics::take_warning_option(arg, result.warnings))
    result.option_warnings.add("unknown option '" + std::string(arg) + "' passed over");
}

}  // namespace

options parse_options(int argc, const char* const argv[]) {
  const listpack::options encoding = listpack::parse_options(argc, argv);
  options result;
  result.codeset = encoding.codeset;
  if (encoding.request != listpack::program_request::convert) {
    result.request =
        encoding.request == listpack::program_request::help ? program_request::help : program_request::version;
    return result;
  }
  for (int i = 1; i < encoding.first_operand; ++i) set_flag(argv[i], result);
  // An option after the image would be taken for the listing's name.
  for (int i = encoding.first_operand + 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.size() > 1 && arg.front() == '-') {
      result.request = program_request::usage;
      result.late_option = arg;
      return result;
    }
  }
  const int operands = argc - encoding.first_operand;
  if (operands < 1 || operands > max_operands) {
    result.request = program_request::usage;
    return result;
  }
  result.image = argv[encoding.first_operand];
  if (operands == max_operands) result.listing = argv[encoding.first_operand + 1];
  return result;
}

}  // namespace tapelist
