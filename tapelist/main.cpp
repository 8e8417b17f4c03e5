// tapelist: lists the BASIC program of a tape image.
#include <clocale>
#include <cstdio>
#include <string>

#include "tapelist/command_line.h"
#include "common/diagnostics.h"
#include "listpack/error.h"
#include "platform/files.h"
#include "tapelist/image.h"
#include "tapelist/image_file.h"
#include "tapelist/info.h"
#include "tapelist/listing.h"
#include "common/open_notes.h"
#include "listpack/text_input.h"
#include "tapelist/title_operand.h"

using namespace tapelist;

namespace {

constexpr char program_name[] = "tapelist";

int fail(const std::string& message) {
  std::fputs(message.c_str(), stderr);
  return 1;
}

void note(const std::string& file, const std::string& text) {
  std::fputs(diagnostics::format_diagnostic(program_name, {file}, "note", text).c_str(), stderr);
}

// A line too long for the converter, pointed at by its place in the listing.
diagnostics::warning_list long_line_warnings(const options& settings, const listing& result) {
  diagnostics::warning_list warnings;
  for (const long_line& line : result.long_lines) {
    warnings.add({settings.image, line.listing_line}, "line " + std::to_string(line.line_number) +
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

// The title, then a note of how to give it to listpack.
bool write_title(const options& settings, const tape_contents& contents, name_reader& names) {
  const title_choice title = title_of(contents.name_field, names);
  diagnostics::warning_list problems;
  for (const std::string& problem : title.problems) problems.add({settings.image}, problem);
  if (!diagnostics::issue_warnings(stderr, program_name, problems, settings.warnings)) return false;
  write(settings, title.operand + "\n");
  if (const std::string how = title_note(title); !how.empty()) note(settings.image, how);
  return true;
}

int run(const options& settings) {
  if (!diagnostics::issue_warnings(stderr, program_name, settings.option_warnings, settings.warnings)) return 1;
  listpack::text_codec codec(settings.codeset);
  const std::string bytes = read_image_file(settings.image, settings.listing);
  const tape_contents contents = read_image(bytes);
  const std::string foreign = attribute_problem(contents);
  const std::string damage = contents.damage.empty() ? "" : about_image(settings.image, contents.damage);
  if (settings.show != shown::listing) {
    name_reader names(settings.codeset);
    if (settings.show == shown::info) write(settings, info_text(contents, names));
    else if (!write_title(settings, contents, names)) return 1;
    // The record walk means nothing in a file of another kind.
    const std::string problem = foreign.empty() ? damage : about_image(settings.image, foreign);
    return problem.empty() ? 0 : fail(problem);
  }
  if (!foreign.empty()) return fail(about_image(settings.image, foreign));

  const listing result = list_program(contents, codec, writable_in(codec));
  if (!diagnostics::issue_warnings(stderr, program_name, long_line_warnings(settings, result), settings.warnings))
    return 1;
  write(settings, result.bytes);
  return damage.empty() ? 0 : fail(damage);
}

// run(), with the note that says why after "cannot open NAME".
int run_with_notes(const options& settings) {
  try {
    return run(settings);
  } catch (const listpack::conversion_error& error) {
    fail(error.head + error.tail);
    std::fputs(diagnostics::cannot_open_note("tapelist", error.head, settings.image, settings.listing).c_str(), stderr);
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
      case program_request::help: std::fputs(help_text, stdout); return 0;
      case program_request::version: std::fputs("tapelist " TAPETOOLS_VERSION "\n", stdout); return 0;
      case program_request::usage:
        fail(usage_text);
        if (!settings.late_option.empty())
          note({}, "'" + settings.late_option + "' follows the operands; options come first");
        return 1;
      case program_request::list: return run_with_notes(settings);
    }
  } catch (const listpack::conversion_error& error) {
    return fail(error.head + error.tail);
  }
  return 1;
}
