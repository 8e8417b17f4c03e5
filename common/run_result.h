// What one run of a program gives back, as data: its status, its output
// and its messages in order, each with its text exactly as printed. The
// program's main prints the messages and writes the output; the web page's
// C interface hands them over.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "common/diagnostics.h"

namespace diagnostics {

enum class message_kind { error, warning, note, progress, report, text };
enum class message_stream { standard_output, standard_error };

struct message {
  std::string text;  // as printed, newline included
  message_kind kind = message_kind::error;
  std::size_t line = 0;  // the line of the input it is about; 0 for none
  message_stream stream = message_stream::standard_error;
};

// One of several outputs, as a file of that name.
struct output_file {
  std::string name;
  std::vector<unsigned char> bytes;
  bool verified = true;
};

struct run_result {
  int status = 0;
  // The output operand's bytes, when the run got as far as making them.
  bool has_output = false;
  std::vector<unsigned char> bytes;
  // The messages printed before the output is written; the rest follow it.
  std::size_t messages_before_output = 0;
  std::vector<output_file> files;
  std::vector<message> messages;
  // Where errors go (listpack's go to standard output unless the image does).
  message_stream error_stream = message_stream::standard_error;

  void add(std::string text, message_kind kind, std::size_t line = 0,
           message_stream stream = message_stream::standard_error) {
    messages.push_back({std::move(text), kind, line, stream});
  }
  // An error that ends the run.
  run_result& fail(std::string text, std::size_t line = 0) {
    status = 1;
    add(std::move(text), message_kind::error, line, error_stream);
    return *this;
  }
  // The output, written after the messages so far.
  template <typename Bytes>
  void set_output(const Bytes& output) {
    has_output = true;
    bytes.assign(output.begin(), output.end());
    messages_before_output = messages.size();
  }
  // Drops the output: the run failed before it could be written.
  void drop_output() {
    has_output = false;
    bytes.clear();
  }
};

// Adds the warnings as `program` prints them, as `mode` says: warnings,
// errors (strict, which fails the run) or nothing. False when the run has
// failed.
bool add_warnings(run_result& result, std::string_view program, const warning_list& warnings, warning_mode mode);

// "PROGRAM: [FILE[:LINE]: ]note: TEXT\n" as a message.
void add_note(run_result& result, std::string_view program, const location& where, std::string_view text);

// The refusal of a program whose output operand is "-" on a terminal.
extern const char binary_to_terminal[];
// The failure of a run that ran out of memory.
extern const char out_of_memory[];

// Writes `bytes` to the output operand `name` (standard output for "-"),
// whole or not at all; "" when written, else the message
// "cannot open NAME\n" or "cannot write NAME\n".
std::string write_output(const std::string& name, const void* bytes, std::size_t size);

// For a program's main whose run wrote its output itself: prints the
// messages of `result` on their streams in order. Returns the exit status.
int print(const run_result& result);

// For a program's main: prints the messages of `result` on their streams in
// order, the output written by `write` (which returns "" or the message of
// its failure, which ends the run) in its place; after a failure the note
// that says why "cannot open NAME" for the operands `input` and `output`.
// Returns the exit status.
int finish(std::string_view program, const run_result& result, const std::function<std::string()>& write,
           const std::string& input, const std::string& output);

}  // namespace diagnostics
