// Runs a built program as a child process for the end-to-end tests.
#pragma once

#include <string>
#include <vector>

struct program_result {
  int status = -1;      // exit status, or 128 + signal number
  std::string out;      // everything written to standard output
  std::string err;      // everything written to standard error
};

// Runs `path` with `args` (not including argv[0]), feeding `input` to its
// standard input, and waits for it to end.
program_result run_program(const std::string& path,
                           const std::vector<std::string>& args,
                           const std::string& input = "");

// Whole-file helpers for fixtures and outputs.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);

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
