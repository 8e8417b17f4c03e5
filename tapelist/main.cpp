// tapelist: lists the BASIC program of a tape image.
#include <clocale>
#include <cstdio>
#include <string>

#include "character.h"
#include "command_line.h"
#include "files.h"
#include "image.h"
#include "info.h"
#include "listing.h"
#include "output.h"
#include "text_input.h"

using namespace tapelist;

namespace {

int fail(const std::string& message) {
  std::fputs(message.c_str(), stderr);
  return 1;
}

// "tapelist: IMAGE:N: warning: line L is longer than 512 characters; it
// will not convert back", one for each such line.
std::string long_line_reports(const options& settings, const listing& result) {
  const char* kind = settings.strict ? "error" : "warning";
  std::string reports;
  for (const long_line& line : result.long_lines) {
    reports += "tapelist: " + settings.image + ":" + std::to_string(line.listing_line) + ": " +
               kind + ": line " + std::to_string(line.line_number) +
               " is longer than 512 characters; it will not convert back\n";
  }
  return reports;
}

void write(const options& settings, const std::string& text) {
  listpack::write_output(settings.listing, reinterpret_cast<const std::uint8_t*>(text.data()),
                         text.size());
}

int run(const options& settings) {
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
  const std::string reports = long_line_reports(settings, result);
  if (settings.strict && !reports.empty()) return fail(reports);
  if (!settings.no_warnings) std::fputs(reports.c_str(), stderr);
  write(settings, result.bytes);
  return contents.damage.empty() ? 0 : fail(contents.damage);
}

}  // namespace

int main(int argc, char* argv[]) {
  std::setlocale(LC_CTYPE, "");
  try {
    const options settings = parse_options(argc, argv);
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
        return run(settings);
    }
  } catch (const listpack::conversion_error& error) {
    return fail(error.head);
  }
  return 1;
}
