// POSIX versions of the shared file and terminal calls.
#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>

namespace platform {

namespace {

namespace fs = std::filesystem;

constexpr int max_link_depth = 40;  // as the kernel's own limit on link chains
constexpr mode_t new_file_mode = 0666;
constexpr mode_t permission_bits = 07777;
constexpr int temporary_name_tries = 100;
constexpr char standard_stream_name[] = "-";

// The path that `name` finally names, its symbolic links followed, so that
// replacing the file keeps the links.
fs::path resolve_links(fs::path path) {
  for (int depth = 0; depth < max_link_depth; ++depth) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error))) return path;
    fs::path target = fs::read_symlink(path, error);
    if (error) return path;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path;
}

std::string random_suffix() {
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device source;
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
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

std::optional<file_identity> identify(std::FILE* stream) {
  struct stat status;
  if (::fstat(::fileno(stream), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return file_identity{static_cast<std::uint64_t>(status.st_dev),
                       static_cast<std::uint64_t>(status.st_ino)};
}

bool names_file(const std::string& name, const file_identity& identity) {
  struct stat status;
  return ::stat(name.c_str(), &status) == 0 &&
         static_cast<std::uint64_t>(status.st_dev) == identity.device &&
         static_cast<std::uint64_t>(status.st_ino) == identity.inode;
}

std::optional<std::uint64_t> regular_file_size(std::FILE* stream) {
  struct stat status;
  if (::fstat(::fileno(stream), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

bool is_terminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

void set_binary_mode(std::FILE*) {}  // POSIX streams never translate

output_file::~output_file() { discard(); }

bool output_file::open(const std::string& name) {
  discard();
  if (name == standard_stream_name) {
    set_binary_mode(stdout);
    stream_ = stdout;
    return true;
  }
  const fs::path target = resolve_links(name);
  struct stat old;
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return false;
  if (exists && !S_ISREG(old.st_mode)) {
    stream_ = std::fopen(target.c_str(), "wb");
    return stream_ != nullptr;
  }
  if (exists && ::access(target.c_str(), W_OK) != 0) return false;
  int fd = create_temporary(target, temporary_);
  if (fd < 0) {
    temporary_.clear();
    return false;
  }
  stream_ = ::fdopen(fd, "wb");
  if (!stream_ || (exists && ::fchmod(fd, old.st_mode & permission_bits) != 0)) {
    if (!stream_) ::close(fd);
    discard();
    return false;
  }
  target_ = target.string();
  return true;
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
    if (written && std::rename(temporary_.c_str(), target_.c_str()) != 0) written = false;
    if (!written) ::unlink(temporary_.c_str());
    temporary_.clear();
  }
  return written;
}

void output_file::discard() {
  if (stream_ && stream_ != stdout) std::fclose(stream_);
  else if (stream_) std::fflush(stream_);
  stream_ = nullptr;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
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
