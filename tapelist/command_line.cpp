// Option scan of tapelist. The encoding options and the encoding of the
// locale are the converter's own, so both programs read and write listings
// alike.
#include "command_line.h"

#include <string_view>

#include "error.h"
#include "options.h"  // the converter's option scan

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

namespace {

constexpr int max_operands = 2;

void set_flag(std::string_view arg, options& result) {
  if (arg == "--info") result.info = true;
  diagnostics::take_warning_option(arg, result.warnings);
}

}  // namespace

options parse_options(int argc, const char* const argv[]) {
  const listpack::options encoding = listpack::parse_options(argc, argv);
  options result;
  result.codeset = encoding.codeset;
  if (encoding.request != listpack::program_request::convert) {
    result.request = encoding.request == listpack::program_request::help ? program_request::help
                                                                         : program_request::version;
    return result;
  }
  for (int i = 1; i < encoding.first_operand; ++i) set_flag(argv[i], result);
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
