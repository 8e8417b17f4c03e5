// The file and terminal calls the programs share, kept in one place so that
// every other line of the programs is the same on each system.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The program's arguments, its name first: as given on POSIX systems, in
// UTF-8 on Windows (taken from the wide-character command line, so that any
// file name survives whatever the code page). The file calls below take
// names in this form.
std::vector<std::string> arguments(int argc, char** argv);

// The encoding of arguments(): UTF-8 on Windows; none on POSIX systems,
// where they are the bytes the shell passed, in the user's own encoding.
std::optional<std::string> arguments_codeset();

// arguments() in the form of argc and argv, for option scanners that take
// those.
class argument_vector {
 public:
  argument_vector(int argc, char** argv);
  int argc() const { return static_cast<int>(pointers_.size()); }
  const char* const* argv() const { return pointers_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<const char*> pointers_;
};

// Opens the input operand for reading bytes: the named file, or standard
// input (in binary mode) for "-". A directory is no input: it opens on some
// systems, but yields no bytes.
enum class open_result { opened, cannot_open, cannot_read };
open_result open_input(const std::string& name, std::FILE*& stream);

// Closes an input from open_input; standard input stays open.
void close_input(std::FILE* stream);

// The device and inode (on Windows the volume and file index) of a regular
// file, to tell whether two names (or an open stream and a name) are the
// same file.
struct file_identity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// The identity of the regular file that `stream` reads or writes (standard
// input redirected from a file included); none for anything else.
std::optional<file_identity> identify(std::FILE* stream);

// The identity of the regular file `name` (its links followed) names.
std::optional<file_identity> identify(const std::string& name);

// Whether `name` (its links followed) is the file of `identity`.
bool names_file(const std::string& name, const file_identity& identity);

// The size of the regular file open as `stream`; none for anything else.
std::optional<std::uint64_t> regular_file_size(std::FILE* stream);

bool is_terminal(std::FILE* stream);

// Whether `name` is an existing directory (its links followed).
bool is_directory(const std::string& name);

// Makes a standard stream carry bytes unchanged (no line-end translation).
void set_binary_mode(std::FILE* stream);

// Sets standard input, output and error in binary mode, so that messages end
// in a bare LF on every system and no byte of data is ever changed.
void use_binary_standard_streams();

// An output named on the command line. "-" is standard output; a device,
// pipe or other special file is written directly; a regular file or a new
// path is written as a temporary file beside it (the end of a chain of
// symbolic links), which commit() renames over it. Without a commit the
// temporary file is removed, so a failed run leaves an existing file as it
// was and nothing behind. A replaced file keeps its permission bits; a new
// one gets 0666 less the umask.
class output_file {
 public:
  output_file() = default;
  ~output_file();
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;

  // False when the output cannot be created or is not writable.
  bool open(const std::string& name);
  std::FILE* stream() const { return stream_; }
  // Flushes and closes the output and puts a temporary file in place.
  // False when any write, the close or the rename failed.
  bool commit();

 private:
  bool open_named(const std::string& name);
  void discard();

  std::FILE* stream_ = nullptr;
  std::string temporary_;  // empty when written directly
  std::string target_;
};

// Why a file cannot be opened, found by looking at its name again after the
// failure (the programs report it in a note after "cannot open NAME").
enum class open_problem {
  unknown,
  empty_name,
  no_such_file,
  no_folder,  // a folder on the way does not exist (or is a file)
  permission_denied,
  read_only,  // the file system is mounted read-only
  is_directory,
  is_the_input,  // the output names the input file, under any name
};

// Why the input operand `name` does not open.
open_problem input_problem(const std::string& name);

// Why the output operand `name` does not open, the input operand `input`
// ("-": standard input) being open at the time.
open_problem output_problem(const std::string& name, const std::string& input);

// Writes `size` bytes as the whole content of the output `name`.
enum class write_result { written, cannot_open, cannot_write };
write_result write_whole_file(const std::string& name, const void* data, std::size_t size);

}  // namespace platform
