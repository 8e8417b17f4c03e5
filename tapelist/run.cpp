// tapelist's steps: option warnings, the image checked, then the listing,
// the summary or the title, each with its warnings and notes.
#include "tapelist/run.h"

#include "listpack/error.h"
#include "listpack/text_input.h"
#include "tapelist/image.h"
#include "tapelist/image_file.h"
#include "tapelist/info.h"
#include "tapelist/line_writer.h"
#include "tapelist/listing.h"
#include "tapelist/title_operand.h"

namespace tapelist {

namespace {

using diagnostics::message_kind;
using diagnostics::run_result;

// A line too long for the converter, pointed at by its place in the listing.
diagnostics::warning_list long_line_warnings(const options& settings, const listing& result) {
  diagnostics::warning_list warnings;
  for (const long_line& line : result.long_lines) {
    // Two different numbers are given: the position is where the line stands in the listing, while
    // the message names the program's own line number.
    warnings.add({settings.image, line.listing_line}, "line " + std::to_string(line.line_number) + " is longer than " +
                                                          std::to_string(max_line_length) +
                                                          " characters; it will not convert back");
  }
  return warnings;
}

// The title, then a note of how to give it to listpack.
void title_run(run_result& result, const options& settings, const tape_contents& contents, name_reader& names) {
  const title_choice title = title_of(contents.name_field, names);
  diagnostics::warning_list problems;
  for (const std::string& problem : title.problems) problems.add({settings.image}, problem);
  // The warnings go first because a false return must leave the title unset; list_run then looks
  // at the status before it adds a failure of its own.
  if (!diagnostics::add_warnings(result, program_name, problems, settings.warnings)) return;
  result.set_output(title.operand + "\n");
  // An empty note means there is nothing to explain, and the title stands alone.
  if (const std::string how = title_note(title); !how.empty())
    diagnostics::add_note(result, program_name, {settings.image}, how);
}

// Runs from the cheapest check to the costliest, and each step may end the run: by a false
// add_warnings, by a failure set on the result, or by a conversion_error that run catches.
void list_run(run_result& result, const options& settings, const image_source& read) {
  // Comes before read() so that a refused option warning ends the run with the image unread.
  if (!diagnostics::add_warnings(result, program_name, settings.option_warnings, settings.warnings)) return;
  listpack::text_codec codec(settings.codeset);
  const std::string bytes = read();
  // Its only way to stop the run is to throw, which has to happen before read_image goes through
  // the bytes.
  check_image_size(settings.image, bytes);
  const tape_contents contents = read_image(bytes);
  // Both problems are kept as text instead of being reported at once, because the info and the
  // title are still worth showing for a foreign or damaged image.
  const std::string foreign = attribute_problem(contents);
  const std::string damage = contents.damage.empty() ? "" : about_image(settings.image, contents.damage);
  if (settings.show != shown::listing) {
    name_reader names(settings.codeset);
    if (settings.show == shown::info) result.set_output(info_text(contents, names));
    else title_run(result, settings, contents, names);
    // title_run may already have failed over its warnings; without this return a second failure
    // would be added to the first.
    if (result.status != 0) return;
    // The record walk means nothing in a file of another kind.
    const std::string problem = foreign.empty() ? damage : about_image(settings.image, foreign);
    // The failure is added after the output, and drop_output is not called, so a damaged image
    // gives its info or title together with the error.
    if (!problem.empty()) result.fail(problem);
    return;
  }
  // A listing, unlike the info and the title, is not attempted for a foreign file: the run fails
  // before list_program and sets no output.
  if (!foreign.empty()) {
    result.fail(about_image(settings.image, foreign));
    return;
  }
  const listing made = list_program(contents, codec, writable_in(codec));
  if (!diagnostics::add_warnings(result, program_name, long_line_warnings(settings, made), settings.warnings)) return;
  // For a damaged image the lines that could be read are set as output first, and the damage is
  // then reported as a failure.
  result.set_output(made.bytes);
  if (!damage.empty()) result.fail(damage);
}

}  // namespace

// Help, version and usage return from the switch without calling read; only a list request goes on
// to the try block.
run_result run(const options& settings, const image_source& read) {
  run_result result;
  switch (settings.request) {
    case program_request::help:
      result.add(help_text, message_kind::text, 0, diagnostics::message_stream::standard_output);
      return result;
    case program_request::version:
      result.add("tapelist " TAPETOOLS_VERSION "\n", message_kind::text, 0,
                 diagnostics::message_stream::standard_output);
      return result;
    case program_request::usage:
      result.fail(usage_text);
      if (!settings.late_option.empty())
        diagnostics::add_note(result, program_name, {},
                              "'" + settings.late_option + "' follows the operands; options come first");
      return result;
    case program_request::list: break;
  }
  try {
    list_run(result, settings, read);
  } catch (const listpack::conversion_error& error) {
    // An exception can arrive after output was set, for instance from title_note once the title is
    // in place, so the output is dropped before the failure is recorded.
    result.drop_output();
    result.fail(error.head + error.tail);  // a tail is the note that says why
  }
  return result;
}

// Gives a failure in the same form that run returns, with no output and no need for options.
run_result refused(const std::string& message) {
  run_result result;
  result.fail(message);
  return result;
}

}  // namespace tapelist
