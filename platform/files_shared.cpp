// The file calls that read the same on every system.
#include "platform/files.h"
#include "platform/files_system.h"
#include "platform/interrupts.h"

namespace platform {

namespace {
constexpr char standard_stream_name[] = "-";
}

argument_vector::argument_vector(int argc, char** argv) : texts_(arguments(argc, argv)) {
  for (const std::string& text : texts_) pointers_.push_back(text.c_str());
}

void use_binary_standard_streams() {
  for (std::FILE* stream : {stdin, stdout, stderr}) set_binary_mode(stream);
}

open_result open_input(const std::string& name, std::FILE*& stream) {
  if (name != standard_stream_name) return open_input_file(name, stream);
  set_binary_mode(stdin);
  stream = stdin;
  return open_result::opened;
}

output_file::~output_file() { discard(); }

bool output_file::open(const std::string& name) {
  discard();
  if (name.empty()) return false;  // it would name the folder of a temporary file
  if (name == standard_stream_name) {
    set_binary_mode(stdout);
    stream_ = stdout;
    return true;
  }
  return open_named(name);
}

bool output_file::commit() {
  std::FILE* stream = stream_;
  stream_ = nullptr;
  if (!stream) return false;
  // No fsync: a failed write is caught by the flush and the close, and
  // waiting for the disk would cost more than the whole conversion.
  bool written = std::fflush(stream) == 0 && std::ferror(stream) == 0;
  if (stream != stdout && std::fclose(stream) != 0) written = false;
  if (!temporary_.empty()) {
    // Once renamed, the name is the output's, which no signal may remove.
    interrupts_held held;
    if (written && !replace_file(temporary_, target_)) written = false;
    if (!written) remove_file(temporary_);
    forget_temporary(temporary_);
    temporary_.clear();
  }
  return written;
}

void output_file::discard() {
  if (stream_ && stream_ != stdout) std::fclose(stream_);
  else if (stream_) std::fflush(stream_);
  stream_ = nullptr;
  if (temporary_.empty()) return;
  interrupts_held held;
  remove_file(temporary_);
  forget_temporary(temporary_);
  temporary_.clear();
}

void close_input(std::FILE* stream) {
  if (stream && stream != stdin) std::fclose(stream);
}

bool names_file(const std::string& name, const file_identity& identity) {
  const std::optional<file_identity> named = identify(name);
  return named && named->device == identity.device && named->inode == identity.inode;
}

open_problem input_problem(const std::string& name) {
  if (name.empty()) return open_problem::empty_name;
  return examine_input(name);
}

open_problem output_problem(const std::string& name, const std::string& input) {
  if (name.empty()) return open_problem::empty_name;
  // Looked up by name, not opened: a named pipe would wait for a writer.
  const std::optional<file_identity> listing = input == standard_stream_name ? identify(stdin) : identify(input);
  if (listing && names_file(name, *listing)) return open_problem::is_the_input;
  return examine_output(name);
}

write_result write_whole_file(const std::string& name, const void* data, std::size_t size) {
  output_file output;
  if (!output.open(name)) return write_result::cannot_open;
  std::FILE* stream = output.stream();
  // A short write leaves the output uncommitted: the old file stays.
  if (size != 0 && std::fwrite(data, 1, size, stream) != size) return write_result::cannot_write;
  return output.commit() ? write_result::written : write_result::cannot_write;
}

}  // namespace platform
