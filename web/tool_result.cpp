// Results of the C interface and the scratch files behind it.
#include "web/tool_result.h"

#include <stdlib.h>

#include <cstdio>
#include <memory>

namespace tapetools {

namespace fs = std::filesystem;

namespace {
constexpr char scratch_pattern[] = "tapetools-XXXXXX";
}

scratch_folder::scratch_folder() {
  std::string pattern = (fs::temp_directory_path() / scratch_pattern).string();
  if (!mkdtemp(pattern.data())) throw std::bad_alloc();
  path_ = pattern;
}

scratch_folder::~scratch_folder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

namespace {

struct file_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

}  // namespace

// In the browser the scratch folder is memory: a failure to write or read
// it is a lack of memory.
void write_file(const std::string& name, const unsigned char* bytes, std::size_t size) {
  file_ptr out(std::fopen(name.c_str(), "wb"));
  if (!out || std::fwrite(bytes, 1, size, out.get()) != size || std::fflush(out.get()) != 0) throw std::bad_alloc();
}

std::vector<unsigned char> read_file(const std::string& name) {
  std::error_code failed;
  const std::uintmax_t size = fs::file_size(name, failed);
  file_ptr in(std::fopen(name.c_str(), "rb"));
  if (failed || !in) throw std::bad_alloc();
  std::vector<unsigned char> bytes(size);
  if (std::fread(bytes.data(), 1, size, in.get()) != size) throw std::bad_alloc();
  return bytes;
}

std::vector<std::string> words(const char* const* options, int count) {
  return std::vector<std::string>(options, options + count);
}

}  // namespace tapetools

extern "C" {

int result_status(const tool_result* result) { return result ? result->status : 1; }

const unsigned char* result_bytes(const tool_result* result) { return result ? result->bytes.data() : nullptr; }

size_t result_size(const tool_result* result) { return result ? result->bytes.size() : 0; }

int result_message_count(const tool_result* result) { return result ? static_cast<int>(result->messages.size()) : 0; }

const char* result_message(const tool_result* result, int index) {
  if (index < 0 || index >= result_message_count(result)) return "";
  return result->messages[static_cast<std::size_t>(index)].text.c_str();
}

int result_message_line(const tool_result* result, int index) {
  if (index < 0 || index >= result_message_count(result)) return 0;
  return static_cast<int>(result->messages[static_cast<std::size_t>(index)].line);
}

int result_message_kind(const tool_result* result, int index) {
  if (index < 0 || index >= result_message_count(result)) return 0;
  return static_cast<int>(result->messages[static_cast<std::size_t>(index)].kind);
}

int result_file_count(const tool_result* result) { return result ? static_cast<int>(result->files.size()) : 0; }

namespace {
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

int result_file_verified(const tool_result* result, int index) {
  const diagnostics::output_file* file = file_at(result, index);
  return file && file->verified ? 1 : 0;
}

void free_result(tool_result* result) { delete result; }

}  // extern "C"
