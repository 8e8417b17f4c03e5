// tapelist: lists the BASIC program of a tape image.
#include <clocale>
#include <cstdio>
#include <string>

#include "command_line.h"
#include "diagnostics.h"
#include "error.h"
#include "files.h"
#include "image.h"
#include "image_file.h"
#include "info.h"
#include "listing.h"
#include "open_notes.h"
#include "text_input.h"

using namespace tapelist;

namespace {

int fail(const std::string& message) {
  std::fputs(message.c_str(), stderr);
  return 1;
}

// A line too long for the converter, pointed at by its place in the listing.
diagnostics::warning_list long_line_warnings(const options& settings, const listing& result) {
  diagnostics::warning_list warnings;
  for (const long_line& line : result.long_lines) {
    warnings.add({settings.image, line.listing_line},
                 "line " + std::to_string(line.line_number) +
                     " is longer than 512 characters; it will not convert back");
  }
  return warnings;
}

void write(const options& settings, const std::string& text) {
  switch (platform::write_whole_file(settings.listing, text.data(), text.size())) {
    case platform::write_result::written: return;
    case platform::write_result::cannot_open:
      throw listpack::conversion_error{"cannot open " + settings.listing + "\n", {}, {}};
    case platform::write_result::cannot_write:
      throw listpack::conversion_error{"cannot write " + settings.listing + "\n", {}, {}};
  }
}

int run(const options& settings) {
  if (!diagnostics::issue_warnings(stderr, "tapelist", settings.option_warnings, settings.warnings))
    return 1;
  listpack::text_codec codec(settings.codeset);
  const std::string bytes = read_image_file(settings.image, settings.listing);
  const tape_contents contents = read_image(bytes);
  const std::string foreign = attribute_problem(contents);
  if (settings.info) {
    write(settings, info_text(contents));
    // The record walk means nothing in a file of another kind.
    const std::string problem = foreign.empty() ? contents.damage : foreign;
    return problem.empty() ? 0 : fail(problem);
  }
  if (!foreign.empty()) return fail(foreign);

  const listing result = list_program(contents, codec, writable_in(codec));
  if (!diagnostics::issue_warnings(stderr, "tapelist", long_line_warnings(settings, result),
                                   settings.warnings))
    return 1;
  write(settings, result.bytes);
  return contents.damage.empty() ? 0 : fail(contents.damage);
}

// run(), with the note that says why after "cannot open NAME".
int run_with_notes(const options& settings) {
  try {
    return run(settings);
  } catch (const listpack::conversion_error& error) {
    fail(error.head);
    std::fputs(diagnostics::cannot_open_note("tapelist", error.head, settings.image, settings.listing)
                   .c_str(),
               stderr);
    return 1;
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  std::setlocale(LC_CTYPE, "");
  platform::use_binary_standard_streams();
  const platform::argument_vector arguments(argc, argv);
  try {
    const options settings = parse_options(arguments.argc(), arguments.argv());
    switch (settings.request) {
      case program_request::help:
        std::fputs(usage_text, stdout);
        return 0;
      case program_request::version:
        std::fputs("tapelist " TAPETOOLS_VERSION "\n", stdout);
        return 0;
      case program_request::usage:
        return fail(usage_text);
      case program_request::list:
        return run_with_notes(settings);
    }
  } catch (const listpack::conversion_error& error) {
    return fail(error.head);
  }
  return 1;
}
