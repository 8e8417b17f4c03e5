// Option scan of listpack and the choice of the listing's encoding.
#include "options.h"

#include <algorithm>
#include <array>
#include <cstdio>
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
  std::string_view name;                     // as hints call it
};

constexpr encoding_option encoding_options[] = {
    {"-w", {"UTF-8", ""}, "UTF-8"},
    {"-e", {"EUC-JP", ""}, "EUC-JP"},
    {"-s", {"CP932", "SHIFT_JIS"}, "Shift JIS"},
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
    else if (arg == "--replace-unknown")
      result.replace_unknown = true;
    else if (!diagnostics::take_warning_option(arg, result.warnings_shown))
      result.warnings.add("unknown option '" + std::string(arg) + "' passed over");
  }
  result.first_operand = index;
  if (result.codeset.empty()) result.codeset = locale_codeset(can_open);
  return result;
}

std::string decode_hint(const std::string& codeset, std::size_t column, unsigned byte,
                        const std::string& listing, codeset_probe can_open) {
  char value[8];
  std::snprintf(value, sizeof value, "0x%02X", byte & 0xFFu);
  std::string hint = byte == 0 ? "a NUL byte at column " + std::to_string(column) +
                                     " is not allowed in a listing"
                               : "byte " + std::string(value) + " at column " +
                                     std::to_string(column) + " does not decode as " + codeset;
  std::string others;
  if (listing.empty()) return hint;  // too long to keep, or nothing to try
  for (const encoding_option& option : encoding_options) {
    if (std::find(option.codesets.begin(), option.codesets.end(), codeset) !=
        option.codesets.end())
      continue;
    for (std::string_view name : option.codesets) {
      if (name.empty() || !can_open(std::string(name))) continue;
      if (decodes_whole(std::string(name), listing)) {
        others += others.empty() ? "; the whole listing decodes as " : " and as ";
        others += std::string(option.name) + " (try " + std::string(option.flag) + ")";
      }
      break;
    }
  }
  return hint + others;
}

options parse_options(int argc, const char* const argv[]) {
  return parse_options(argc, argv, can_open_codeset);
}

}  // namespace listpack
