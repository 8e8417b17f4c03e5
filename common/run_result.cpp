// Warnings and notes as messages of a run.
#include "common/run_result.h"

#include <cstdio>

#include "common/open_notes.h"
#include "platform/files.h"

namespace diagnostics {

// Appends to the messages already in `result`. In report and strict mode the return value reflects
// the status of the whole run, so an earlier failure gives false even when `warnings` is empty.
bool add_warnings(run_result& result, std::string_view program, const warning_list& warnings, warning_mode mode) {
  if (mode == warning_mode::silent) return true;
  const bool strict = mode == warning_mode::strict;
  for (const warning& item : warnings.items())
    result.add(format_diagnostic(program, item.where, strict ? "error" : "warning", item.text),
               strict ? message_kind::error : message_kind::warning, item.where.line);
  if (strict && !warnings.empty()) result.status = 1;
  return result.status == 0;
}

void add_note(run_result& result, std::string_view program, const location& where, std::string_view text) {
  result.add(format_diagnostic(program, where, "note", text), message_kind::note, where.line);
}

const char binary_to_terminal[] = "cannot write binary data to a terminal\n";
const char out_of_memory[] = "cannot allocate memory\n";

std::string write_output(const std::string& name, const void* bytes, std::size_t size) {
  switch (platform::write_whole_file(name, bytes, size)) {
    case platform::write_result::written: break;
    case platform::write_result::cannot_open: return "cannot open " + name + "\n";
    case platform::write_result::cannot_write: return "cannot write " + name + "\n";
  }
  // Reached only after a complete write; finish takes the empty string as success.
  return {};
}

namespace {

void print(const std::string& text, message_stream stream) {
  std::fputs(text.c_str(), stream == message_stream::standard_output ? stdout : stderr);
}

}  // namespace

int print(const run_result& result) {
  for (const message& item : result.messages) print(item.text, item.stream);
  return result.status;
}

// `failure` holds either what `write` returned or, when the run itself failed, its last message.
// Both lead to the same search for a note at the end.
int finish(std::string_view program, const run_result& result, const std::function<std::string()>& write,
           const std::string& input, const std::string& output) {
  const std::vector<message>& messages = result.messages;
  // Without an output all messages count as coming before it, and the second loop finds none left.
  // With three messages and messages_before_output 2, messages 0 and 1 are printed, then the
  // output is written, then message 2 is printed.
  const std::size_t before = result.has_output ? result.messages_before_output : messages.size();
  for (std::size_t i = 0; i < before; ++i) print(messages[i].text, messages[i].stream);
  std::string failure;
  if (result.has_output) failure = write();
  if (failure.empty()) {
    for (std::size_t i = before; i < messages.size(); ++i) print(messages[i].text, messages[i].stream);
    // The test for an empty list also guards the call of back() below.
    if (result.status == 0 || messages.empty()) return result.status;
    failure = messages.back().text;
  } else {
    // After a failed write the messages meant to follow the output are not printed.
    print(failure, result.error_stream);
  }
  // The note is empty for a message that is not about opening an operand, and then nothing is
  // printed.
  print(cannot_open_note(program, failure, input, output), message_stream::standard_error);
  // A failed write exits with 1 even where `result.status` is 0.
  return 1;
}

}  // namespace diagnostics
