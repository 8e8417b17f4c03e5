// listpack: converts a BASIC listing into a tape image.
#include <clocale>
#include <cstdio>
#include <new>
#include <optional>
#include <string>

#include "listpack/converter.h"
#include "common/diagnostics.h"
#include "listpack/error.h"
#include "platform/files.h"
#include "common/open_notes.h"
#include "listpack/options.h"
#include "listpack/output.h"
#include "listpack/text_input.h"
#include "listpack/title.h"

using namespace listpack;

namespace {

constexpr char program_name[] = "listpack";

// Where messages go: standard error while the image goes to standard
// output, which then carries the image or nothing.
std::FILE* messages = stdout;

int fail(const std::string& message) {
  std::fputs(message.c_str(), messages);
  return 1;
}

void note(const diagnostics::location& where, const std::string& text) {
  std::fputs(diagnostics::format_diagnostic(program_name, where, "note", text).c_str(), stderr);
}

}  // namespace

int main(int raw_argc, char* raw_argv[]) try {
  // The listing's default encoding is the environment's.
  std::setlocale(LC_CTYPE, "");
  platform::use_binary_standard_streams();
  const platform::argument_vector arguments(raw_argc, raw_argv);
  const int argc = arguments.argc();
  const char* const* argv = arguments.argv();
  const operand_scan operands = scan_operands(argc, argv);
  if (operands.output == "-") messages = stderr;
  options settings;
  try {
    settings = parse_options(argc, argv);
  } catch (const conversion_error& error) {
    return fail(error.head);
  }
  if (settings.request == program_request::help) {
    std::fputs(help_text, stdout);
    return 0;
  }
  if (settings.request == program_request::version) {
    std::fputs("listpack " TAPETOOLS_VERSION "\n", stdout);
    return 0;
  }
  // An unknown option is named also when the usage text follows.
  if (!diagnostics::issue_warnings(stderr, program_name, settings.warnings, settings.warnings_shown)) return 1;
  if (argc - settings.first_operand != operand_count) {
    fail(usage_text);
    if (!operands.late_options.empty()) note({}, late_options_hint(operands.late_options));
    return 1;
  }

  const std::string title = argv[settings.first_operand];
  const std::string input_name = argv[settings.first_operand + 1];
  const std::string output_name = argv[settings.first_operand + 2];
  if (output_name == "-" && platform::is_terminal(stdout)) return fail("cannot write binary data to a terminal\n");
  text_codec codec(settings.codeset);
  diagnostics::warning_list warnings;
  tape_title name(title);
  if (settings.machine_title) {
    const std::string title_codeset = platform::arguments_codeset().value_or(settings.codeset);
    text_codec title_codec(title_codeset);
    try {
      name = machine_title(title, title_codec, settings.replace_unknown, warnings);
    } catch (const decode_error& error) {
      fail(error.head);
      note({}, decode_hint(title_codeset, error.column, error.byte, {}, can_open_codeset));
      return 1;
    } catch (const unknown_character_error& error) {
      fail(error.head);
      note({}, unknown_title_character_hint(title_codeset, title_codec.encode(error.unknown)));
      return 1;
    }
  }
  try {
    tape_image image = [&] {
      input_file input(input_name);
      // The listing would be lost under its own image.
      const std::optional<platform::file_identity> listing = platform::identify(input.get());
      if (listing && platform::names_file(output_name, *listing))
        throw conversion_error{"cannot open " + output_name + "\n", {}, {}};
      listing_reader reader(input.get(), input_name, codec);
      try {
        return convert_listing(reader, name, input_name, settings.replace_unknown, warnings);
      } catch (unknown_character_error& error) {
        error.listing = reader.whole_listing();  // for the encodings the note may suggest
        throw;
      }
    }();
    if (!diagnostics::issue_warnings(stderr, program_name, warnings, settings.warnings_shown)) return 1;
    std::fputs("conversion end\n", messages);
    write_output(output_name, image.data(), image.length());
  } catch (const decode_error& error) {
    fail(error.head);
    note({input_name, error.line},
         decode_hint(settings.codeset, error.column, error.byte, error.listing, can_open_codeset));
    return 1;
  } catch (const unknown_character_error& error) {
    fail(error.head);
    note({input_name, error.line}, unknown_character_hint(settings.codeset, codec.encode(error.unknown), error.dropped,
                                                          error.listing, can_open_codeset));
    return 1;
  } catch (const conversion_error& error) {
    fail(error.head + codec.encode(error.text) + error.tail);
    std::fputs(diagnostics::cannot_open_note(program_name, error.head, input_name, output_name).c_str(), stderr);
    return 1;
  }
  return 0;
} catch (const std::bad_alloc&) {
  return fail("cannot allocate memory\n");
}
