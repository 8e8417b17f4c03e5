// list_tape: tapelist's run on the page's bytes.
#include <string>
#include <vector>

#include "listpack/error.h"
#include "tapelist/run.h"
#include "web/tool_result.h"

namespace tapetools {

namespace {

// The operand that stands for the image while the options are read; the
// page's name for it replaces it after, so that no name is read as an option.
constexpr char image_operand[] = "image";

tool_result* list_tape(tool_result& result, const unsigned char* bytes, std::size_t size,
                       const std::vector<std::string>& options, const std::string& name) {
  std::vector<const char*> argv{tapelist::program_name};
  for (const std::string& option : options) argv.push_back(option.c_str());
  argv.push_back(image_operand);
  try {
    tapelist::options settings = tapelist::parse_options(static_cast<int>(argv.size()), argv.data());
    // The page asks for the listing alone: anything else is a wrong call.
    if (settings.request != tapelist::program_request::list) settings.request = tapelist::program_request::usage;
    settings.late_option.clear();
    settings.image = name;
    result = tool_result(tapelist::run(settings, [&] { return std::string(bytes, bytes + size); }));
  } catch (const listpack::conversion_error& error) {
    result = tool_result(tapelist::refused(error.head + error.tail));
  }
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
