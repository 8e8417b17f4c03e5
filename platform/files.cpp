// POSIX versions of the shared file and terminal calls.
#include "platform/files.h"
#include "platform/files_system.h"
#include "platform/interrupts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>

namespace platform {

namespace {

namespace fs = std::filesystem;

// A chain longer than this is given up by resolve_links, which bounds the loop when links point at
// each other.
constexpr int max_link_depth = 40;  // as the kernel's own limit on link chains
constexpr mode_t new_file_mode = 0666;
constexpr mode_t permission_bits = 07777;
constexpr int temporary_name_tries = 100;

// The path that `name` finally names, its symbolic links followed, so that
// replacing the file keeps the links.
fs::path resolve_links(fs::path path) {
  for (int depth = 0; depth < max_link_depth; ++depth) {
    std::error_code error;
    // symlink_status looks at the link itself. A name that does not exist is no link either, so a
    // dangling link resolves to its missing target and the new file is created there.
    if (!fs::is_symlink(fs::symlink_status(path, error))) return path;
    fs::path target = fs::read_symlink(path, error);
    if (error) return path;
    // A relative target counts from the link's own folder, not the working one: "d/link" pointing
    // to "real/out" becomes "d/real/out".
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  // A loop of links ends here with a path still inside the loop; stat on it then fails with an
  // error other than ENOENT, so open_named does not take it for a new file.
  return path;
}

std::string random_suffix() {
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device source;
  // sizeof counts the terminating zero: 62 letters give 63, so the last index to pick is 61.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
  std::string suffix(6, ' ');
  for (char& c : suffix) c = letters[pick(source)];
  return suffix;
}

// Creates a new file ".NAME.XXXXXX" beside `target`; O_EXCL makes sure it
// is no file (or link) that was there before.
int create_temporary(const fs::path& target, std::string& temporary) {
  for (int attempt = 0; attempt < temporary_name_tries; ++attempt) {
    std::string leaf = ".";  // appended piece by piece: gcc 12 misreads "." + string
    leaf += target.filename().string();
    leaf += ".";
    leaf += random_suffix();
    temporary = (target.parent_path() / leaf).string();
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, new_file_mode);
    // Another name is tried only when this one is taken. Any other failure would repeat itself, so
    // it goes back at once as -1.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

std::vector<std::string> arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

std::optional<std::string> arguments_codeset() { return std::nullopt; }

open_result open_input_file(const std::string& name, std::FILE*& stream) {
  stream = std::fopen(name.c_str(), "rb");
  if (!stream) return open_result::cannot_open;
  struct stat status;
  // fopen in mode "rb" can succeed on a directory, and the failure would show only at the first
  // read. The check is made on the open stream, so it concerns the very file that was opened.
  if (::fstat(::fileno(stream), &status) == 0 && S_ISDIR(status.st_mode)) {
    std::fclose(stream);
    // Cleared so that a caller passing it to close_input does not close it twice.
    stream = nullptr;
    return open_result::cannot_read;
  }
  return open_result::opened;
}

std::optional<file_identity> identify(std::FILE* stream) {
  struct stat status;
  // Only regular files get an identity; a terminal or pipe is never reported as the same file as
  // another name.
  if (::fstat(::fileno(stream), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return file_identity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

std::optional<file_identity> identify(const std::string& name) {
  struct stat status;
  if (::stat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return file_identity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

namespace {

// Takes errno as the failed call left it; another system call in between could change it.
open_problem problem_of(int error) {
  switch (error) {
    case ENOENT: return open_problem::no_such_file;
    case ENOTDIR: return open_problem::no_folder;
    case EACCES:
    case EPERM: return open_problem::permission_denied;
    case EROFS: return open_problem::read_only;
    case EISDIR: return open_problem::is_directory;
    default: return open_problem::unknown;
  }
}

// The folder a new file `path` would go into: no_such_file there means the
// folder is missing.
open_problem folder_problem(const fs::path& path, int access_mode) {
  // A bare name such as "out.mzt" has no parent path, and stat of an empty path would fail, so the
  // working folder is named as ".".
  const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
  struct stat status;
  if (::stat(parent.c_str(), &status) != 0) {
    const open_problem problem = problem_of(errno);
    return problem == open_problem::no_such_file ? open_problem::no_folder : problem;
  }
  if (!S_ISDIR(status.st_mode)) return open_problem::no_folder;
  if (::access(parent.c_str(), access_mode) != 0) return problem_of(errno);
  return open_problem::unknown;
}

}  // namespace

open_problem examine_input(const std::string& name) {
  struct stat status;
  if (::stat(name.c_str(), &status) != 0) {
    const open_problem problem = problem_of(errno);
    if (problem != open_problem::no_such_file) return problem;
    // Reading needs no more than search permission on the folder. The folder's result counts only
    // when the folder is missing; otherwise the file itself is what is missing.
    const open_problem folder = folder_problem(name, X_OK);
    return folder == open_problem::no_folder ? folder : problem;
  }
  if (S_ISDIR(status.st_mode)) return open_problem::is_directory;
  if (::access(name.c_str(), R_OK) != 0) return problem_of(errno);
  return open_problem::unknown;
}

open_problem examine_output(const std::string& name) {
  // Resolved as in open_named, so that the folder examined is the one the temporary file would go
  // into.
  const fs::path target = resolve_links(name);
  struct stat status;
  if (::stat(target.c_str(), &status) != 0) {
    const open_problem problem = problem_of(errno);
    return problem == open_problem::no_such_file ? folder_problem(target, W_OK | X_OK) : problem;
  }
  if (S_ISDIR(status.st_mode)) return open_problem::is_directory;
  if (::access(target.c_str(), W_OK) != 0) return problem_of(errno);
  // Replacing a file makes a temporary file beside it.
  if (S_ISREG(status.st_mode)) return folder_problem(target, W_OK | X_OK);
  return open_problem::unknown;
}

bool is_directory(const std::string& name) {
  struct stat status;
  return ::stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::optional<std::uint64_t> regular_file_size(std::FILE* stream) {
  struct stat status;
  if (::fstat(::fileno(stream), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

bool is_terminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

void set_binary_mode(std::FILE*) {}  // POSIX streams never translate

// rename works within one file system only, which holds because the temporary file is made in the
// target's own folder.
bool replace_file(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

void remove_file(const std::string& name) { ::unlink(name.c_str()); }

bool output_file::open_named(const std::string& name) {
  const fs::path target = resolve_links(name);
  struct stat old;
  const bool exists = ::stat(target.c_str(), &old) == 0;
  // ENOENT means a new file is to be made; any other error, such as a folder that may not be
  // searched, is a refusal.
  if (!exists && errno != ENOENT) return false;
  // temporary_ stays empty on this path, so commit() just flushes and closes. A directory comes
  // here too and is refused by fopen.
  if (exists && !S_ISREG(old.st_mode)) {
    stream_ = std::fopen(target.c_str(), "wb");
    return stream_ != nullptr;
  }
  // The rename needs write permission on the folder alone, so without this check a write-protected
  // file would be replaced.
  if (exists && ::access(target.c_str(), W_OK) != 0) return false;
  int fd;
  {
    interrupts_held held;  // a signal now must find the new file listed
    fd = create_temporary(target, temporary_);
    if (fd >= 0) remember_temporary(temporary_);
  }
  if (fd < 0) {
    // The last name tried is still in temporary_ and may belong to somebody else's file; left
    // there, discard() would delete that file.
    temporary_.clear();
    return false;
  }
  stream_ = ::fdopen(fd, "wb");
  // The temporary file was created with 0666 less the umask. fchmod ignores the umask, so an old
  // mode of 0640 comes back exactly.
  if (!stream_ || (exists && ::fchmod(fd, old.st_mode & permission_bits) != 0)) {
    // Without a stream nothing else owns the descriptor; with one, discard() closes it through
    // fclose.
    if (!stream_) ::close(fd);
    discard();
    return false;
  }
  // The resolved path, not `name`: commit() would otherwise rename over the link itself.
  target_ = target.string();
  return true;
}

}  // namespace platform
