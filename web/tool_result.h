// What a call of the C interface leaves behind: a run's result.
#pragma once

#include <new>
#include <string>
#include <vector>

#include "common/run_result.h"
#include "web/tapetools_api.h"

// A run's result as the C interface hands it over.
struct tool_result : diagnostics::run_result {
  tool_result() = default;
  explicit tool_result(diagnostics::run_result result) : run_result(std::move(result)) {}

  void say(std::string text, diagnostics::message_kind kind) { add(std::move(text), kind); }
  tool_result* fail(std::string text, int line = 0) {
    run_result::fail(std::move(text), static_cast<std::size_t>(line));
    return this;
  }
};

namespace tapetools {

// Adds each warning as a message of its line, as `program` prints it
// (an error with --strict, which fails the call). False when the call has
// failed.
inline bool report_warnings(tool_result& result, const char* program, const diagnostics::warning_list& warnings,
                            diagnostics::warning_mode mode) {
  return diagnostics::add_warnings(result, program, warnings, mode);
}

// Drops the notes of a run: listpack's and beepcast's speak of their
// command-line options, which the page does not show; it says what to do in
// its own words.
inline void drop_notes(tool_result& result) {
  std::erase_if(result.messages,
                [](const diagnostics::message& message) { return message.kind == diagnostics::message_kind::note; });
}

std::vector<std::string> words(const char* const* options, int count);

// Runs `step` on a new result; running out of memory is a failure like any
// other, reported with the tools' own message.
template <typename Step>
tool_result* run(Step step) {
  tool_result* result = new (std::nothrow) tool_result;
  if (!result) return nullptr;
  try {
    return step(*result);
  } catch (const std::bad_alloc&) {
    result->bytes.clear();
    result->files.clear();
    result->messages.clear();
    return result->fail(diagnostics::out_of_memory);
  }
}

}  // namespace tapetools
