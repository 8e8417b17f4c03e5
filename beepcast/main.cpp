// beepcast: renders a tape image as a WAV file of its cassette signal.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "common/diagnostics.h"
#include "beepcast/error.h"
#include "platform/files.h"
#include "common/open_notes.h"
#include "beepcast/options.h"
#include "beepcast/render.h"

namespace {

constexpr char program_name[] = "beepcast";

// A note says why a message came and what to do; many messages need none.
void print_note(const std::string& note) {
  if (!note.empty()) std::fputs(diagnostics::format_diagnostic(program_name, {}, "note", note).c_str(), stderr);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace beepcast;
  platform::use_binary_standard_streams();
  command_line line;
  try {
    const std::vector<std::string> arguments = platform::arguments(argc, argv);
    const auto after_name = arguments.begin() + (arguments.empty() ? 0 : 1);
    line = scan_command_line(std::vector<std::string>(after_name, arguments.end()));
  } catch (const option_error& e) {
    diagnostics::issue_warnings(stderr, program_name, e.warnings(), e.warnings_shown());
    std::fputs(e.what(), stdout);
    print_note(e.note());
    return 1;
  }
  switch (line.action) {
    case command::help: std::fputs(help_text(line.signal).c_str(), stdout); return 0;
    case command::version: std::fputs(version_text().c_str(), stdout); return 0;
    case command::usage:
      diagnostics::issue_warnings(stderr, program_name, line.warnings, line.warnings_shown);
      std::fputs(usage_text(line.signal).c_str(), stdout);
      print_note(line.note);
      return 1;
    case command::render: break;
  }
  if (!diagnostics::issue_warnings(stderr, program_name, line.warnings, line.warnings_shown)) return 1;
  // With the WAV on standard output, messages must not mix into it.
  std::FILE* messages = line.output == "-" ? stderr : stdout;
  try {
    if (line.output == "-" && platform::is_terminal(stdout)) throw error("cannot write binary data to a terminal\n");
    diagnostics::warning_list warnings;
    tape_render render(line.input, line.signal, warnings);
    if (!diagnostics::issue_warnings(stderr, program_name, warnings, line.warnings_shown)) return 1;
    render.write(line.output);
  } catch (const error& e) {
    std::fputs(e.what(), messages);
    std::fputs(diagnostics::cannot_open_note(program_name, e.what(), line.input, line.output).c_str(), stderr);
    return 1;
  } catch (const std::bad_alloc&) {
    std::fputs("cannot allocate memory\n", messages);
    return 1;
  }
  return 0;
}
