// convert_listing: listpack's run on the page's bytes.
#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

#include "listpack/error.h"
#include "listpack/run.h"
#include "web/tool_result.h"

namespace tapetools {

namespace {

// The name that stands for the listing in messages.
constexpr char listing_name[] = "listing";
// The page is Unicode: its title, and lines quoted in messages.
constexpr char page_codeset[] = "UTF-8";

struct file_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

tool_result* convert(tool_result& result, const unsigned char* bytes, std::size_t size,
                     const std::vector<std::string>& options, const std::string& title) {
  std::vector<const char*> argv{listpack::program_name};
  for (const std::string& option : options) argv.push_back(option.c_str());
  listpack::run_request request;
  try {
    request.chosen = listpack::parse_options(static_cast<int>(argv.size()), argv.data());
  } catch (const listpack::conversion_error& error) {
    return result.fail(error.head);
  }
  // The page asks for a conversion alone.
  request.chosen.request = listpack::program_request::convert;
  request.operands = {title, listing_name, "image"};
  request.title_codeset = page_codeset;
  request.quote_codeset = page_codeset;
  char empty[1] = {};
  std::unique_ptr<std::FILE, file_closer> input;
  result = tool_result(listpack::run(request, [&] {
    // No bytes: an empty stream, since fmemopen refuses a size of 0 in the
    // browser's C library (and "w+" starts empty).
    input.reset(size ? fmemopen(const_cast<unsigned char*>(bytes), size, "rb") : fmemopen(empty, sizeof empty, "w+"));
    if (!input) throw std::bad_alloc();
    return input.get();
  }));
  drop_notes(result);  // the page suggests an encoding of its own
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
