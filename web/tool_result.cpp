// Results of the C interface.
#include "web/tool_result.h"

namespace tapetools {

// Copies each option into its own string, so the caller's array need not outlive the call. Every
// entry up to `count` must be a non-null, zero-terminated string.
std::vector<std::string> words(const char* const* options, int count) {
  return std::vector<std::string>(options, options + count);
}

}  // namespace tapetools

extern "C" {

// Null counts as status 1 because `run` returns null when even the result object cannot be
// allocated.
int result_status(const tool_result* result) { return result ? result->status : 1; }

// The pointer is borrowed from the result and ends with `free_result`; read no more than
// `result_size` bytes.
const unsigned char* result_bytes(const tool_result* result) { return result ? result->bytes.data() : nullptr; }

size_t result_size(const tool_result* result) { return result ? result->bytes.size() : 0; }

int result_message_count(const tool_result* result) { return result ? static_cast<int>(result->messages.size()) : 0; }

// The count is 0 for a null result, so the range check also guards the dereference. With two
// messages, indexes 0 and 1 pass and 2 gives "".
const char* result_message(const tool_result* result, int index) {
  if (index < 0 || index >= result_message_count(result)) return "";
  return result->messages[static_cast<std::size_t>(index)].text.c_str();
}

int result_message_line(const tool_result* result, int index) {
  if (index < 0 || index >= result_message_count(result)) return 0;
  return static_cast<int>(result->messages[static_cast<std::size_t>(index)].line);
}

// Callers get the enumerator's numeric value, so reordering `message_kind` changes what they see.
int result_message_kind(const tool_result* result, int index) {
  if (index < 0 || index >= result_message_count(result)) return 0;
  return static_cast<int>(result->messages[static_cast<std::size_t>(index)].kind);
}

int result_file_count(const tool_result* result) { return result ? static_cast<int>(result->files.size()) : 0; }

namespace {
// Keeps the null and range checks for the file accessors in one place; null means no such file.
const diagnostics::output_file* file_at(const tool_result* result, int index) {
  if (index < 0 || index >= result_file_count(result)) return nullptr;
  return &result->files[static_cast<std::size_t>(index)];
}
}  // namespace

const char* result_file_name(const tool_result* result, int index) {
  const diagnostics::output_file* file = file_at(result, index);
  return file ? file->name.c_str() : "";
}

const unsigned char* result_file_bytes(const tool_result* result, int index) {
  const diagnostics::output_file* file = file_at(result, index);
  return file ? file->bytes.data() : nullptr;
}

size_t result_file_size(const tool_result* result, int index) {
  const diagnostics::output_file* file = file_at(result, index);
  return file ? file->bytes.size() : 0;
}

// A missing file gives 0, just like an unverified one.
int result_file_verified(const tool_result* result, int index) {
  const diagnostics::output_file* file = file_at(result, index);
  return file && file->verified ? 1 : 0;
}

// Pairs with the `new` in `run`. Null is allowed; pointers obtained from the accessors dangle
// afterwards.
void free_result(tool_result* result) { delete result; }

}  // extern "C"
