// The reasons a file does not open, in words.
#include "common/open_notes.h"

#include "common/diagnostics.h"

namespace diagnostics {

namespace {

using platform::open_problem;

// One row for each problem that has a note, with a text for either direction. A null text means no
// note that way: a read-only file system is explained for an output but not for an input.
struct reason_text {
  open_problem problem;
  const char* input;  // nullptr: no note
  const char* output;
};

// clang-format off
constexpr reason_text reason_texts[] = {
    {open_problem::empty_name, "the input name is empty",
     "the output name is empty; nothing was written"},
    {open_problem::no_such_file, "no such file", nullptr},
    {open_problem::no_folder, "its folder does not exist",
     "its folder does not exist; nothing was written (create the folder first)"},
    {open_problem::permission_denied, "permission denied (the file is not readable)",
     "permission denied; nothing was written (the file or its folder is not writable)"},
    {open_problem::read_only, nullptr, "the file system is read-only; nothing was written"},
    {open_problem::is_directory, "is a directory",
     "is a directory; nothing was written (name a file in it)"},
    {open_problem::is_the_input, nullptr,
     "names the input file; nothing was written (the output would overwrite the input)"},
};
// clang-format on

constexpr char standard_stream_name[] = "-";

}  // namespace

std::string open_note(std::string_view program, const std::string& name, open_problem problem, bool output) {
  for (const reason_text& reason : reason_texts) {
    if (reason.problem != problem) continue;
    const char* text = output ? reason.output : reason.input;
    return text ? format_diagnostic(program, {name, 0}, "note", text) : std::string();
  }
  // A problem without a row, such as `unknown`, ends here with no note.
  return {};
}

// Compares the message whole, newline included, with the one each operand would give, the input
// first. With input "a.bas" and output "b.mzt", "cannot open b.mzt\n" passes over the first branch
// and is explained as an output.
std::string cannot_open_note(std::string_view program, std::string_view message, const std::string& input,
                             const std::string& output) {
  const std::string head = "cannot open ";
  if (message == head + input + "\n") {
    // The same name for both: the input opened when the output is at fault.
    const open_problem problem = platform::input_problem(input);
    // When the input shows no problem, control falls through, and an output of the same name still
    // gets its turn.
    if (problem != open_problem::unknown) return open_note(program, input, problem, false);
  }
  if (message != head + output + "\n" || output == standard_stream_name) return {};
  // The input goes along because whether an output names the input file depends on both names.
  return open_note(program, output, platform::output_problem(output, input), true);
}

}  // namespace diagnostics
