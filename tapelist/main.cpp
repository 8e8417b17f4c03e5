// tapelist: lists the BASIC program of a tape image.
#include <clocale>

#include "common/run_result.h"
#include "listpack/error.h"
#include "platform/files.h"
#include "tapelist/image_file.h"
#include "tapelist/run.h"

using namespace tapelist;

int main(int argc, char* argv[]) {
  // A C program starts in the "C" locale; this takes the character type from the user's
  // environment before anything below runs.
  std::setlocale(LC_CTYPE, "");
  platform::use_binary_standard_streams();
  const platform::argument_vector arguments(argc, argv);
  // Declared outside the try because the final call needs both even after a failure; if parsing
  // throws, the settings keep their defaults.
  options settings;
  diagnostics::run_result result;
  try {
    settings = parse_options(arguments.argc(), arguments.argv());
    // The image is read only if run calls back, still inside this try.
    result = run(settings, [&] { return read_image_file(settings.image, settings.listing); });
  } catch (const listpack::conversion_error& error) {
    result = refused(error.head + error.tail);
  }
  return diagnostics::finish(
      program_name, result,
      [&] { return diagnostics::write_output(settings.listing, result.bytes.data(), result.bytes.size()); },
      settings.image, settings.listing);
}
