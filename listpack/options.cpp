// Option scan of listpack and the choice of the listing's encoding.
#include "options.h"

#include <array>
#include <string_view>

#include "character.h"
#include "encoding.h"
#include "error.h"
#include "text_input.h"

namespace listpack {

const char usage_text[] =
    "usage: listpack [option] title input-file output-file\n"
    "option:\n"
    " -w utf-8\n"
    " -e euc-jp\n"
    " -s shift jis\n"
    "default: system locale\n";

namespace {

// Encoding options and the encodings each tries, in order.
struct encoding_option {
  std::string_view flag;
  std::array<std::string_view, 2> codesets;  // an empty name ends the list
};

constexpr encoding_option encoding_options[] = {
    {"-w", {"UTF-8", ""}},
    {"-e", {"EUC-JP", ""}},
    {"-s", {"CP932", "SHIFT_JIS"}},
};

constexpr std::string_view fallback_codeset = "UTF-8";

// Names the C library gives the plain ASCII of the C and POSIX locales.
constexpr std::string_view ascii_codesets[] = {"ANSI_X3.4-1968", "ASCII", "US-ASCII"};

const encoding_option* find_encoding_option(std::string_view arg) {
  for (const encoding_option& option : encoding_options)
    if (option.flag == arg) return &option;
  return nullptr;
}

std::string open_option_codeset(const encoding_option& option, codeset_probe can_open) {
  for (std::string_view codeset : option.codesets)
    if (!codeset.empty() && can_open(std::string(codeset))) return std::string(codeset);
  throw conversion_error{"cannot set locale\n", {}, {}};
}

std::string locale_codeset(codeset_probe can_open) {
  const std::string codeset = platform::system_codeset();
  for (std::string_view ascii : ascii_codesets)
    if (codeset == ascii) return std::string(fallback_codeset);
  return can_open(codeset) ? codeset : std::string(fallback_codeset);
}

}  // namespace

options parse_options(int argc, const char* const argv[], codeset_probe can_open) {
  options result;
  int index = 1;
  for (; index < argc; ++index) {
    const std::string_view arg = argv[index];
    if (arg.empty() || arg.front() != '-' || arg == "-") break;
    if (arg == "--help" || arg == "--version") {
      result.request = arg == "--help" ? program_request::help : program_request::version;
      break;
    }
    if (const encoding_option* option = find_encoding_option(arg))
      result.codeset = open_option_codeset(*option, can_open);
  }
  result.first_operand = index;
  if (result.codeset.empty()) result.codeset = locale_codeset(can_open);
  return result;
}

options parse_options(int argc, const char* const argv[]) {
  return parse_options(argc, argv, can_open_codeset);
}

}  // namespace listpack
