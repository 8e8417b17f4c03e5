// beepcast: renders a tape image as a WAV file of its cassette signal.
#include <cstdio>
#include <string>
#include <vector>

#include "beepcast/run.h"
#include "common/run_result.h"
#include "platform/files.h"

int main(int argc, char** argv) {
  // Comes before any input or output: translated line ends would corrupt a tape image or WAV file
  // passed through the standard streams.
  platform::use_binary_standard_streams();
  const std::vector<std::string> arguments = platform::arguments(argc, argv);
  // With an empty argument list there is no program name to skip, and begin() + 1 would be out of
  // range.
  const auto after_name = arguments.begin() + (arguments.empty() ? 0 : 1);
  const diagnostics::run_result result =
      beepcast::run(std::vector<std::string>(after_name, arguments.end()), platform::is_terminal(stdout), {},
                    [](beepcast::tape_render& render, const std::string& output) { render.write(output); });
  return diagnostics::print(result);
}
