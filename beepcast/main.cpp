// beepcast: renders a tape image as a WAV file of its cassette signal.
#include <cstdio>
#include <string>
#include <vector>

#include "error.h"
#include "files.h"
#include "options.h"
#include "render.h"

int main(int argc, char** argv) {
  using namespace beepcast;
  platform::use_binary_standard_streams();
  command_line line;
  try {
    const std::vector<std::string> arguments = platform::arguments(argc, argv);
    line = scan_command_line(std::vector<std::string>(arguments.begin() + 1, arguments.end()));
  } catch (const error& e) {
    std::fputs(e.what(), stdout);
    return 1;
  }
  switch (line.action) {
    case command::help:
      std::fputs(usage_text(line.signal).c_str(), stdout);
      return 0;
    case command::version:
      std::fputs(version_text().c_str(), stdout);
      return 0;
    case command::usage:
      std::fputs(usage_text(line.signal).c_str(), stdout);
      return 1;
    case command::render:
      break;
  }
  try {
    render_tape(line.input, line.output, line.signal);
  } catch (const error& e) {
    // With the WAV on standard output, messages must not mix into it.
    std::fputs(e.what(), line.output == "-" ? stderr : stdout);
    return 1;
  }
  return 0;
}
