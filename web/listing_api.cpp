// convert_listing: listpack's steps as its main runs them, on bytes.
#include <cstdio>
#include <string>
#include <vector>

#include "listpack/converter.h"
#include "listpack/options.h"
#include "listpack/text_input.h"
#include "listpack/title.h"
#include "web/tool_result.h"

namespace tapetools {

namespace {

// The number of the line that the reader was in when it had taken the
// first `taken` bytes: the line ending there, its newline included.
int line_at(const unsigned char* bytes, long taken) {
  int line = 1;
  for (long i = 0; i + 1 < taken; ++i)
    if (bytes[i] == '\n') ++line;
  return line;
}

// Lines quoted in messages are shown in UTF-8, whatever the listing's
// encoding: the page is Unicode.
std::string show(const listpack::conversion_error& error) {
  listpack::text_codec page_text("UTF-8");
  return error.head + page_text.encode(error.text) + error.tail;
}

tool_result* convert(tool_result& result, const unsigned char* bytes, std::size_t size,
                     const std::vector<std::string>& options, const std::string& title) {
  std::vector<const char*> argv{"listpack"};
  for (const std::string& option : options) argv.push_back(option.c_str());
  scratch_folder scratch;
  const std::string input_name = scratch.file("listing");
  write_file(input_name, bytes, size);
  try {
    const listpack::options chosen = listpack::parse_options(static_cast<int>(argv.size()), argv.data());
    listpack::text_codec codec(chosen.codeset);
    listpack::input_file input(input_name);
    listpack::listing_reader reader(input.get(), input_name, codec);
    diagnostics::warning_list warnings = chosen.warnings;
    listpack::tape_title name(title);
    if (chosen.machine_title) {
      listpack::text_codec page_text("UTF-8");  // the page's title is Unicode
      name = listpack::machine_title(title, page_text, chosen.replace_unknown, warnings);
    }
    try {
      listpack::tape_image image = listpack::convert_listing(reader, name, "listing", chosen.replace_unknown, warnings);
      if (!report_warnings(result, "listpack", warnings, chosen.warnings_shown)) return &result;
      result.say("conversion end\n");
      result.bytes.assign(image.data(), image.data() + image.length());
    } catch (const listpack::conversion_error& error) {
      return result.fail(show(error), line_at(bytes, std::ftell(input.get())));
    }
  } catch (const listpack::conversion_error& error) {
    return result.fail(show(error));
  }
  return &result;
}

}  // namespace

}  // namespace tapetools

extern "C" tool_result* convert_listing(const unsigned char* bytes, size_t size, const char* const* options,
                                        int option_count, const char* title) {
  return tapetools::run([&](tool_result& result) {
    return tapetools::convert(result, bytes, size, tapetools::words(options, option_count), title);
  });
}
