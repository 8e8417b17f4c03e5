// What a call of the C interface leaves behind, and the scratch files
// through which it hands bytes to the tools' libraries, which work on files.
#pragma once

#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "common/diagnostics.h"
#include "web/tapetools_api.h"

struct tool_result {
  struct message {
    std::string text;
    int line = 0;
  };
  // One of several outputs, as a file of that name.
  struct file {
    std::string name;
    std::vector<unsigned char> bytes;
    bool verified = true;
  };
  int status = 0;
  std::vector<unsigned char> bytes;
  std::vector<file> files;
  std::vector<message> messages;

  void say(std::string text) { messages.push_back({std::move(text), 0}); }
  tool_result* fail(std::string text, int line = 0) {
    status = 1;
    messages.push_back({std::move(text), line});
    return this;
  }
};

namespace tapetools {

// Adds each warning as a message of its line, as `program` prints it
// (an error with --strict, which fails the call). False when the call has
// failed.
inline bool report_warnings(tool_result& result, const char* program, const diagnostics::warning_list& warnings,
                            diagnostics::warning_mode mode) {
  if (mode == diagnostics::warning_mode::silent) return true;
  const bool strict = mode == diagnostics::warning_mode::strict;
  for (const diagnostics::warning& w : warnings.items()) {
    result.messages.push_back({diagnostics::format_diagnostic(program, w.where, strict ? "error" : "warning", w.text),
                               static_cast<int>(w.where.line)});
  }
  if (strict && !warnings.empty()) result.status = 1;
  return result.status == 0;
}

// A folder of its own for the files of one call (in memory when compiled
// for the browser), removed with this value.
class scratch_folder {
 public:
  scratch_folder();
  ~scratch_folder();
  scratch_folder(const scratch_folder&) = delete;
  scratch_folder& operator=(const scratch_folder&) = delete;

  std::string file(const char* name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

void write_file(const std::string& name, const unsigned char* bytes, std::size_t size);
std::vector<unsigned char> read_file(const std::string& name);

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
    return result->fail("cannot allocate memory\n");
  }
}

}  // namespace tapetools
