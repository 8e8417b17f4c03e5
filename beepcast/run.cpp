// beepcast's steps: the command line, the image opened and checked, then
// the signal rendered.
#include "beepcast/run.h"

#include <new>
#include <optional>

#include "beepcast/error.h"
#include "beepcast/options.h"
#include "common/open_notes.h"

namespace beepcast {

namespace {

using diagnostics::message_kind;
using diagnostics::message_stream;
using diagnostics::run_result;

constexpr char standard_stream[] = "-";

// A note says why a message came and what to do; many messages need none.
void add_note(run_result& result, const std::string& note) {
  if (!note.empty()) diagnostics::add_note(result, program_name, {}, note);
}

// Failures end up in `result`: error and bad_alloc are both caught here, so the caller gets a
// message instead of an exception.
void render(run_result& result, const command_line& line, bool output_on_terminal, const input_opener& open,
            const signal_writer& write) {
  // With the WAV on standard output, messages must not mix into it.
  result.error_stream =
      line.output == standard_stream ? message_stream::standard_error : message_stream::standard_output;
  try {
    // Tested before the input is opened, so a refused run reads nothing.
    if (line.output == standard_stream && output_on_terminal) throw error(diagnostics::binary_to_terminal);
    diagnostics::warning_list warnings;
    // A tape_render can be neither copied nor moved, so the optional lets either constructor build
    // it in place. Its destructor closes the input when the try block ends, before a handler runs.
    std::optional<tape_render> rendering;
    if (open) rendering.emplace(open(line.input), line.input, line.signal, warnings);
    else rendering.emplace(line.input, line.signal, warnings);
    // A false result stops the run before `write` is called, so the output is still untouched.
    if (!diagnostics::add_warnings(result, program_name, warnings, line.warnings_shown)) return;
    write(*rendering, line.output);
  } catch (const error& e) {
    result.fail(e.what());
    const std::string note = diagnostics::cannot_open_note(program_name, e.what(), line.input, line.output);
    if (!note.empty()) result.add(note, message_kind::note);
  } catch (const std::bad_alloc&) {
    result.fail(diagnostics::out_of_memory);
  }
}

}  // namespace

run_result run(const std::vector<std::string>& args, bool output_on_terminal, const input_opener& open,
               const signal_writer& write) {
  run_result result;
  // Holds until the output operand is known; render() chooses again from it.
  result.error_stream = message_stream::standard_output;
  command_line line;
  try {
    line = scan_command_line(args);
  } catch (const option_error& e) {
    // The result is not tested because the run fails either way; the warnings only have to precede
    // the failure.
    diagnostics::add_warnings(result, program_name, e.warnings(), e.warnings_shown());
    result.fail(e.what());
    add_note(result, e.note());
    return result;
  }
  switch (line.action) {
    // Help and version return without adding the command line's warnings; usage adds them and
    // counts as a failure.
    case command::help:
      result.add(help_text(line.signal), message_kind::text, 0, message_stream::standard_output);
      return result;
    case command::version:
      result.add(version_text(), message_kind::text, 0, message_stream::standard_output);
      return result;
    case command::usage:
      diagnostics::add_warnings(result, program_name, line.warnings, line.warnings_shown);
      result.fail(usage_text(line.signal));
      add_note(result, line.note);
      return result;
    case command::render: break;
  }
  if (!diagnostics::add_warnings(result, program_name, line.warnings, line.warnings_shown)) return result;
  render(result, line, output_on_terminal, open, write);
  return result;
}

}  // namespace beepcast
