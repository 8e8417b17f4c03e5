// Option scan of listpack and the choice of the listing's encoding.
#include "listpack/options.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "listpack/character.h"
#include "listpack/charset.h"
#include "platform/encoding.h"
#include "listpack/error.h"
#include "listpack/normalize.h"
#include "listpack/text_input.h"

namespace listpack {

const char usage_text[] =
    "usage: listpack [option] title input-file output-file\n"
    "option:\n"
    " -w utf-8\n"
    " -e euc-jp\n"
    " -s shift jis\n"
    "default: system locale\n";

// The help_text test looks for each option as a line break, two spaces, the option and a space,
// and compares the whole first line, so keep that layout when adding one.
const char help_text[] =
    "usage: listpack [option] title input-file output-file\n"
    "Converts a BASIC listing into a tape image; '-' is standard input or output.\n"
    "options (before the operands):\n"
    "  -w                 the listing is in UTF-8\n"
    "  -e                 the listing is in EUC-JP\n"
    "  -s                 the listing is in Shift JIS\n"
    "  (none of these)    the listing is in the locale's encoding, or UTF-8\n"
    "  --machine-title    store the title in machine characters, kana as kana\n"
    "  --replace-unknown  store '?' for a character the machine lacks\n"
    "  --strict           make every warning an error\n"
    "  --no-warnings      print no warnings\n"
    "  --help             print this help and exit\n"
    "  --version          print the version and exit\n";

namespace {

// Encoding options and the encodings each tries, in order.
struct encoding_option {
  std::string_view flag;
  std::array<std::string_view, 2> codesets;  // an empty name ends the list
  std::string_view name;                     // as hints call it
};

// -s tries CP932 first and SHIFT_JIS only when that cannot be opened. parse_options and
// other_encodings both walk this table, so a new row takes effect in both.
constexpr encoding_option encoding_options[] = {
    {"-w", {"UTF-8", ""}, "UTF-8"},
    {"-e", {"EUC-JP", ""}, "EUC-JP"},
    {"-s", {"CP932", "SHIFT_JIS"}, "Shift JIS"},
};

constexpr std::string_view fallback_codeset = "UTF-8";

// Names the C library gives the plain ASCII of the C and POSIX locales.
constexpr std::string_view ascii_codesets[] = {"ANSI_X3.4-1968", "ASCII", "US-ASCII"};

// A lone "-" means standard input or output and so is an operand, as is an empty argument. The
// empty check must come first, since front() on an empty string_view is undefined.
bool looks_like_option(std::string_view arg) { return !arg.empty() && arg.front() == '-' && arg != "-"; }

bool ends_the_scan(std::string_view arg) { return arg == "--help" || arg == "--version"; }

// Matches the whole argument, so -ew is not split into two options. The pointer leads into the
// constant table and stays valid; null means no encoding option.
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

// Plain ASCII is replaced before the probe, because iconv could open it and the listing would then
// fail at the first byte above 0x7F. UTF-8 reads ASCII text the same. The fallback itself is not
// probed.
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
  for (; index < argc && looks_like_option(argv[index]); ++index) {
    const std::string_view arg = argv[index];
    if (ends_the_scan(arg)) {
      result.request = arg == "--help" ? program_request::help : program_request::version;
      // Leaves index on the --help or --version argument, so first_operand points at it and later
      // options are not looked at.
      break;
    }
    // An encoding is probed as soon as its option is met, so one that cannot be opened throws even
    // if a later option would replace it; otherwise the last one stays.
    if (const encoding_option* option = find_encoding_option(arg))
      result.codeset = open_option_codeset(*option, can_open);
    else if (arg == "--replace-unknown") result.replace_unknown = true;
    else if (arg == "--machine-title") result.machine_title = true;
    else if (!diagnostics::take_warning_option(arg, result.warnings_shown))
      result.warnings.add("unknown option '" + std::string(arg) + "' passed over");
  }
  result.first_operand = index;
  // Empty here means that no encoding option was met, as open_option_codeset returns a name or
  // throws.
  if (result.codeset.empty()) result.codeset = locale_codeset(can_open);
  return result;
}

// Walks the leading options by the same rule as parse_options but takes none of them, so it opens
// no encoding and cannot fail over one; the output operand can be found even where parse_options
// throws.
operand_scan scan_operands(int argc, const char* const argv[]) {
  operand_scan scan;
  int index = 1;
  for (; index < argc && looks_like_option(argv[index]); ++index)
    if (ends_the_scan(argv[index])) break;
  scan.first = index;
  if (index < argc && ends_the_scan(argv[index])) return scan;
  std::vector<std::string> others;
  for (int i = index; i < argc; ++i) (looks_like_option(argv[i]) ? scan.late_options : others).push_back(argv[i]);
  // Exactly three arguments are taken as they stand: in "t -x.bas -" the output is "-", though
  // -x.bas is also listed as late. With "t in out -w" there are four, so the third of the others,
  // out, is used.
  if (argc - index == operand_count) scan.output = argv[index + 2];
  else if (others.size() == operand_count) scan.output = others[2];
  return scan;
}

namespace {

// Whether all of `bytes` decodes in `codeset` into characters the machine
// has (after the pre-pass, as lines are tokenised).
bool reads_as_machine_text(const std::string& codeset, std::string_view bytes) {
  line_text text;
  if (!text_codec(codeset).decode(bytes, text)) return false;
  if (!text.empty() && text.front() == byte_order_mark) text.erase(0, 1);
  // Must run before the check, which has to judge the characters as the pre-pass leaves them.
  prepare_line(text);
  return std::all_of(text.begin(), text.end(),
                     [](character c) { return c != u'\0' && (c == yen_sign || is_machine_character(c)); });
}

// The encodings of the options, other than `codeset`, that read all of
// `listing` as `fits` asks, each as "NAME (try -X)".
std::vector<std::string> other_encodings(const std::string& codeset, const std::string& listing, codeset_probe can_open,
                                         bool (*fits)(const std::string&, std::string_view)) {
  std::vector<std::string> found;
  if (listing.empty()) return found;  // too long to keep, or nothing to try
  for (const encoding_option& option : encoding_options) {
    // Any name of a row rules out the whole row: a listing read as SHIFT_JIS gets no advice to try
    // -s through CP932.
    if (std::find(option.codesets.begin(), option.codesets.end(), codeset) != option.codesets.end()) continue;
    // Only the first name that opens is tried, the one the option itself would select, so each
    // option appears at most once.
    for (std::string_view name : option.codesets) {
      if (name.empty() || !can_open(std::string(name))) continue;
      if (fits(std::string(name), listing))
        found.push_back(std::string(option.name) + " (try " + std::string(option.flag) + ")");
      break;
    }
  }
  return found;
}

// Three items with the glue " and " give "A, B and C", two give "A and B", one stands alone and
// none gives an empty text.
std::string joined(const std::vector<std::string>& items, std::string_view last_glue) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? last_glue : ", ";
    text += items[i];
  }
  return text;
}

// A listing saved as UTF-16 (as some Windows editors do) begins with its
// byte-order mark; none of the encodings reads it.
std::string utf16_hint(const std::string& listing) {
  if (listing.size() < 2) return {};
  // Without the cast a signed char would hold 0xFF as -1 and not equal it.
  const auto first = static_cast<unsigned char>(listing[0]);
  const auto second = static_cast<unsigned char>(listing[1]);
  const bool little_endian = first == 0xFF && second == 0xFE;
  if (!little_endian && !(first == 0xFE && second == 0xFF)) return {};
  return std::string("the listing is in UTF-16 (it begins with the byte-order mark ") +
         (little_endian ? "FF FE" : "FE FF") +
         "); save it as UTF-8, or convert it with 'iconv -f UTF-16 -t UTF-8', and use -w";
}

std::string lacking_machine_character(const std::string& shown) {
  return "'" + shown + "' is not among the machine's characters; ";
}

}  // namespace

std::string decode_hint(const std::string& codeset, std::size_t column, unsigned byte, const std::string& listing,
                        codeset_probe can_open) {
  if (std::string utf16 = utf16_hint(listing); !utf16.empty()) return utf16;
  char value[8];
  // The mask keeps the number to two digits, so "0xFF" and its end mark fit the 8 characters.
  std::snprintf(value, sizeof value, "0x%02X", byte & 0xFFu);
  std::string hint = byte == 0 ? "a NUL byte at column " + std::to_string(column) + " is not allowed in a listing"
                               : "byte " + std::string(value) + " at column " + std::to_string(column) +
                                     " does not decode as " + codeset;
  const std::vector<std::string> others = other_encodings(codeset, listing, can_open, decodes_whole);
  if (!others.empty()) hint += "; the whole listing decodes as " + joined(others, " and as ");
  return hint;
}

std::string unknown_character_hint(const std::string& codeset, const std::string& shown, bool dropped,
                                   const std::string& listing, codeset_probe can_open) {
  if (std::string utf16 = utf16_hint(listing); !utf16.empty()) return utf16;
  std::string hint =
      lacking_machine_character(shown) + (dropped ? "--replace-unknown drops it, as it stands outside strings, "
                                                    "comments and DATA"
                                                  : "--replace-unknown stores '?' for it");
  // Asks for machine characters, not mere decoding as decode_hint does: an encoding may decode the
  // listing and still yield characters the machine lacks.
  const std::vector<std::string> others = other_encodings(codeset, listing, can_open, reads_as_machine_text);
  if (!others.empty())
    hint += "; read as " + joined(others, " or as ") + ", the whole listing holds only machine characters";
  return hint;
}

std::string unknown_title_character_hint(const std::string& codeset, const std::string& shown) {
  return lacking_machine_character(shown) + "--replace-unknown stores '?' for it (the title is read as " + codeset +
         ")";
}

// Expects at least one option, as the text opens with their names. For -w and --strict it begins
// "'-w' and '--strict' after the operands count as operands".
std::string late_options_hint(const std::vector<std::string>& late_options) {
  std::vector<std::string> quoted;
  for (const std::string& option : late_options) quoted.push_back("'" + option + "'");
  return joined(quoted, " and ") +
         (quoted.size() == 1 ? " after the operands counts as an operand" : " after the operands count as operands") +
         "; options come first, before the title";
}

options parse_options(int argc, const char* const argv[]) { return parse_options(argc, argv, can_open_codeset); }

}  // namespace listpack
