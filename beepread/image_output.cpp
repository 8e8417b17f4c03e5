// POSIX file calls for the images.
#include "image_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace beepread {

namespace {

// write may take fewer bytes than asked, so the loop resumes at `done` until all are out; an empty
// image succeeds without a call.
bool write_all(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool write_image(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  if (path == "-") return write_all(STDOUT_FILENO, bytes);
  struct stat target {};
  const bool exists = ::stat(path.c_str(), &target) == 0;
  // Renaming over a device or pipe would put a regular file in its place.
  if (exists && !S_ISREG(target.st_mode)) {  // a device or pipe is written as it is
    const int fd = ::open(path.c_str(), O_WRONLY);
    if (fd < 0) return false;
    const bool ok = write_all(fd, bytes);
    // Closed first, so the descriptor is released even when the writing failed.
    return ::close(fd) == 0 && ok;
  }
  // Beside the target, because rename cannot cross file systems; mkstemp writes the real name over
  // the X's.
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return false;
  // The mask can be read only by setting it, hence the second call. mkstemp gives owner-only
  // access; a new file under mask 022 gets 0644 instead.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, exists ? target.st_mode & 07777 : 0666 & ~mask);
  const bool ok = write_all(fd, bytes);
  // Renamed only after close, which can still report a failed write.
  if (::close(fd) == 0 && ok && ::rename(temporary.c_str(), path.c_str()) == 0) return true;
  ::unlink(temporary.c_str());
  return false;
}

bool same_file(const std::string& input, const std::string& output) {
  struct stat in {}, out {};
  if (input == "-") {
    if (::fstat(STDIN_FILENO, &in) != 0) return false;
  } else if (::stat(input.c_str(), &in) != 0) {
    return false;
  }
  if (::stat(output.c_str(), &out) != 0) return false;
  // Only regular files count, so one terminal or device at both ends is no clash.
  return S_ISREG(in.st_mode) && in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

bool is_directory(const std::string& path) {
  struct stat s {};
  return ::stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

bool standard_output_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }
bool standard_error_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace beepread
