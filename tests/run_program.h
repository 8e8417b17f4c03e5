// Runs a built program as a child process for the end-to-end tests.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct program_result {
  int status = -1;  // exit status, or 128 + signal number
  std::string out;  // everything written to standard output
  std::string err;  // everything written to standard error
};

// Runs `path` with `args` (not including argv[0]), feeding `input` to its
// standard input, and waits for it to end.
program_result run_program(const std::string& path, const std::vector<std::string>& args,
                           const std::string& input = "");

// Runs `path` with `args` on real pipes: `input` is written into its
// standard input, which is then closed, and its standard output is read
// until it ends or until `read_limit` bytes have come, and then closed. A
// limit of 0 closes the reading end before the program starts, so that its
// first write meets a pipe without a reader. The output pipe is made as
// small as the system allows, so that even a short output outgrows it.
// Standard error is collected whole.
program_result run_program_piped(const std::string& path, const std::vector<std::string>& args,
                                 const std::string& input = "", std::size_t read_limit = static_cast<std::size_t>(-1));

// Runs `path` with `args`, its standard input a pipe that receives `input`
// and then stays open (so that a program reading on waits), and sends it
// `signal_number` once `ready()` holds. The signal keeps its default action
// in the program, as a shell leaves it. Throws when `ready()` does not hold
// within seconds.
program_result run_program_signalled(const std::string& path, const std::vector<std::string>& args,
                                     const std::string& input, const std::function<bool()>& ready, int signal_number);

// Runs `path` with `args` and its standard output on a terminal (a pseudo
// terminal in raw mode, so that its bytes arrive unchanged in `out`).
program_result run_program_on_terminal(const std::string& path, const std::vector<std::string>& args);

// Whole-file helpers for fixtures and outputs.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);

// Everything under `dir`, by path relative to it: a regular file's bytes
// (a digest of them when there are more than 32), "<directory>" for a
// directory and "-> target" for a symbolic link. Two equal snapshots mean
// nothing was lost, changed or left behind.
std::map<std::string, std::string> snapshot(const std::string& dir);

// A fresh empty directory under the system's temporary directory, removed
// with everything in it when the value is destroyed.
class temp_dir {
 public:
  temp_dir();
  ~temp_dir();
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};
