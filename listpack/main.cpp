// listpack: converts a BASIC listing into a tape image.
#include <clocale>
#include <cstdio>
#include <new>
#include <optional>
#include <string>

#include "converter.h"
#include "diagnostics.h"
#include "error.h"
#include "files.h"
#include "open_notes.h"
#include "options.h"
#include "output.h"
#include "text_input.h"

using namespace listpack;

namespace {

constexpr char program_name[] = "listpack";

int fail(const std::string& message) {
  std::fputs(message.c_str(), stdout);
  return 1;
}

}  // namespace

int main(int raw_argc, char* raw_argv[]) try {
  // The listing's default encoding is the environment's.
  std::setlocale(LC_CTYPE, "");
  platform::use_binary_standard_streams();
  const platform::argument_vector arguments(raw_argc, raw_argv);
  const int argc = arguments.argc();
  const char* const* argv = arguments.argv();
  options settings;
  try {
    settings = parse_options(argc, argv);
  } catch (const conversion_error& error) {
    return fail(error.head);
  }
  if (settings.request == program_request::help) {
    std::fputs(usage_text, stdout);
    return 0;
  }
  if (settings.request == program_request::version) {
    std::fputs("listpack " TAPETOOLS_VERSION "\n", stdout);
    return 0;
  }
  if (argc - settings.first_operand != operand_count) return fail(usage_text);
  if (!diagnostics::issue_warnings(stderr, program_name, settings.warnings,
                                   settings.warnings_shown))
    return 1;

  const std::string title = argv[settings.first_operand];
  const std::string input_name = argv[settings.first_operand + 1];
  const std::string output_name = argv[settings.first_operand + 2];
  if (output_name == "-" && platform::is_terminal(stdout))
    return fail("cannot write binary data to a terminal\n");
  text_codec codec(settings.codeset);
  diagnostics::warning_list warnings;
  try {
    tape_image image = [&] {
      input_file input(input_name);
      // The listing would be lost under its own image.
      const std::optional<platform::file_identity> listing = platform::identify(input.get());
      if (listing && platform::names_file(output_name, *listing))
        throw conversion_error{"cannot open " + output_name + "\n", {}, {}};
      listing_reader reader(input.get(), input_name, codec);
      return convert_listing(reader, title, input_name, settings.replace_unknown, warnings);
    }();
    if (!diagnostics::issue_warnings(stderr, program_name, warnings, settings.warnings_shown))
      return 1;
    // The image itself may be going to standard output.
    std::fputs("conversion end\n", output_name == "-" ? stderr : stdout);
    write_output(output_name, image.data(), image.length());
  } catch (const decode_error& error) {
    fail(error.head);
    const std::string hint =
        decode_hint(settings.codeset, error.column, error.byte, error.listing, can_open_codeset);
    std::fputs(diagnostics::format_diagnostic(program_name, {input_name, error.line}, "note", hint)
                   .c_str(),
               stderr);
    return 1;
  } catch (const conversion_error& error) {
    fail(error.head + codec.encode(error.text) + error.tail);
    std::fputs(diagnostics::cannot_open_note(program_name, error.head, input_name, output_name).c_str(),
               stderr);
    return 1;
  }
  return 0;
} catch (const std::bad_alloc&) {
  return fail("cannot allocate memory\n");
}
