// list_tape: tapelist's steps as its main runs them, on bytes.
#include <string>
#include <vector>

#include "tapelist/command_line.h"
#include "common/diagnostics.h"
#include "listpack/error.h"
#include "tapelist/image.h"
#include "tapelist/image_file.h"
#include "tapelist/info.h"
#include "tapelist/listing.h"
#include "listpack/text_input.h"
#include "tapelist/title_operand.h"
#include "web/tool_result.h"

namespace tapetools {

namespace {

constexpr char program[] = "tapelist";

// Messages name the image as the page's user knows it, not by its scratch
// file.
void rename_image(tool_result& result, const std::string& scratch_name, const std::string& name) {
  for (tool_result::message& message : result.messages)
    for (std::size_t at = message.text.find(scratch_name); at != std::string::npos;
         at = message.text.find(scratch_name, at + name.size()))
      message.text.replace(at, scratch_name.size(), name);
}

// The warnings of a listing, in the order and form the program prints them;
// false when they make the run fail.
bool pass_on_warnings(tool_result& result, const tapelist::options& settings, const tapelist::listing& listing) {
  const bool strict = settings.warnings == diagnostics::warning_mode::strict;
  if (settings.warnings == diagnostics::warning_mode::silent) return true;
  for (const tapelist::long_line& line : listing.long_lines)
    result.say(diagnostics::format_diagnostic(
        program, {settings.image, line.listing_line}, strict ? "error" : "warning",
        "line " + std::to_string(line.line_number) + " is longer than 512 characters; it will not convert back"));
  if (strict && !listing.long_lines.empty()) result.status = 1;
  return result.status == 0;
}

void list(tool_result& result, const std::string& image_name, const tapelist::options& settings) {
  listpack::text_codec codec(settings.codeset);
  const std::string image = tapelist::read_image_file(image_name, "-");
  const tapelist::tape_contents contents = tapelist::read_image(image);
  const std::string foreign = tapelist::attribute_problem(contents);
  std::string text;
  if (settings.show != tapelist::shown::listing) {
    tapelist::name_reader names(settings.codeset);
    if (settings.show == tapelist::shown::info) {
      text = tapelist::info_text(contents, names);
    } else {
      const tapelist::title_choice title = tapelist::title_of(contents.name_field, names);
      diagnostics::warning_list problems;
      for (const std::string& problem : title.problems) problems.add({image_name}, problem);
      if (!report_warnings(result, program, problems, settings.warnings)) return;
      text = title.operand + "\n";
      if (const std::string how = tapelist::title_note(title); !how.empty())
        result.say(diagnostics::format_diagnostic(program, {image_name}, "note", how));
    }
    // The record walk means nothing in a file of another kind.
    if (!foreign.empty()) result.fail(tapelist::about_image(image_name, foreign));
    else if (!contents.damage.empty()) result.fail(tapelist::about_image(image_name, contents.damage));
  } else {
    if (!foreign.empty()) {
      result.fail(tapelist::about_image(image_name, foreign));
      return;
    }
    const tapelist::listing listing = tapelist::list_program(contents, codec, tapelist::writable_in(codec));
    if (!pass_on_warnings(result, settings, listing)) return;
    text = listing.bytes;
    if (!contents.damage.empty()) result.fail(tapelist::about_image(image_name, contents.damage));
  }
  result.bytes.assign(text.begin(), text.end());
}

tool_result* list_tape(tool_result& result, const unsigned char* bytes, std::size_t size,
                       const std::vector<std::string>& options, const std::string& name) {
  scratch_folder scratch;
  const std::string image_name = scratch.file("image");
  write_file(image_name, bytes, size);
  std::vector<const char*> argv{program};
  for (const std::string& option : options) argv.push_back(option.c_str());
  argv.push_back(image_name.c_str());
  try {
    const tapelist::options settings = tapelist::parse_options(static_cast<int>(argv.size()), argv.data());
    if (settings.request != tapelist::program_request::list) result.fail(tapelist::usage_text);
    else list(result, image_name, settings);
  } catch (const listpack::conversion_error& error) {
    result.bytes.clear();
    result.fail(error.head + error.tail);
  }
  rename_image(result, image_name, name);
  return &result;
}

}  // namespace

}  // namespace tapetools

extern "C" tool_result* list_tape(const unsigned char* bytes, size_t size, const char* const* options, int option_count,
                                  const char* name) {
  return tapetools::run([&](tool_result& result) {
    return tapetools::list_tape(result, bytes, size, tapetools::words(options, option_count), name);
  });
}
