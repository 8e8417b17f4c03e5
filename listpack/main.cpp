// listpack: converts a BASIC listing into a tape image.
#include <clocale>
#include <cstdio>
#include <string>

#include "character.h"
#include "converter.h"
#include "error.h"
#include "files.h"
#include "options.h"
#include "output.h"
#include "text_input.h"

using namespace listpack;

namespace {

int fail(const std::string& message) {
  std::fputs(message.c_str(), stdout);
  return 1;
}

}  // namespace

int main(int raw_argc, char* raw_argv[]) {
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

  const std::string title = argv[settings.first_operand];
  const std::string input_name = argv[settings.first_operand + 1];
  const std::string output_name = argv[settings.first_operand + 2];
  text_codec codec(settings.codeset);
  try {
    tape_image image = [&] {
      input_file input(input_name);
      listing_reader reader(input.get(), input_name, codec);
      return convert_listing(reader, title);
    }();
    // The image itself may be going to standard output.
    std::fputs("conversion end\n", output_name == "-" ? stderr : stdout);
    write_output(output_name, image.data(), image.length());
  } catch (const conversion_error& error) {
    return fail(error.head + codec.encode(error.text) + error.tail);
  }
  return 0;
}
