// Safe writing of the tape image: whole or not at all.
#include "output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "character.h"

namespace listpack {

namespace {

namespace fs = std::filesystem;

constexpr int max_link_depth = 40;  // as the kernel's own limit on link chains
constexpr mode_t new_file_mode = 0666;
constexpr mode_t permission_bits = 07777;

conversion_error open_error(const std::string& name) {
  return {"cannot open " + name + "\n", {}, {}};
}

conversion_error write_error(const std::string& name) {
  return {"cannot write " + name + "\n", {}, {}};
}

bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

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

mode_t creation_mode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return new_file_mode & ~mask;
}

void write_directly(const std::string& name, const fs::path& target,
                    const std::uint8_t* data, std::size_t size) {
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, new_file_mode);
  if (fd < 0) throw open_error(name);
  bool written = write_all(fd, data, size);
  if (::close(fd) != 0 || !written) throw write_error(name);
}

// Writes a temporary file beside `target` and renames it over the target.
void replace_file(const std::string& name, const fs::path& target, const struct stat* old,
                  const std::uint8_t* data, std::size_t size) {
  if (old && ::access(target.c_str(), W_OK) != 0) throw open_error(name);
  std::string leaf = ".";  // appended piece by piece: gcc 12 misreads "." + string
  leaf += target.filename().string();
  leaf += ".XXXXXX";
  std::string temporary = (target.parent_path() / leaf).string();
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) throw open_error(name);
  mode_t mode = old ? old->st_mode & permission_bits : creation_mode();
  // No fsync: a failed write is caught by write and close, and waiting for
  // the disk would cost more than the whole conversion.
  bool written = write_all(fd, data, size) && ::fchmod(fd, mode) == 0;
  written = ::close(fd) == 0 && written;
  if (!written || std::rename(temporary.c_str(), target.c_str()) != 0) {
    ::unlink(temporary.c_str());
    throw write_error(name);
  }
}

}  // namespace

void write_output(const std::string& name, const std::uint8_t* data, std::size_t size) {
  if (name == "-") {
    if (std::fflush(stdout) != 0 || !write_all(STDOUT_FILENO, data, size))
      throw write_error(name);
    return;
  }
  const fs::path target = resolve_links(name);
  struct stat old;
  if (::stat(target.c_str(), &old) != 0) {
    if (errno != ENOENT) throw open_error(name);
    replace_file(name, target, nullptr, data, size);
  } else if (S_ISREG(old.st_mode)) {
    replace_file(name, target, &old, data, size);
  } else {
    write_directly(name, target, data, size);
  }
}

}  // namespace listpack
