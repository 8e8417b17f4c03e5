// Reading the image: opened once, checked against the output by device and
// inode (through links, and for standard input redirected from a file), then
// read up to the limit.
#include "files.h"

#include <sys/stat.h>

#include <cstdio>

#include "character.h"
#include "image.h"

namespace tapelist {

namespace {

bool names_same_file(std::FILE* input, const std::string& output) {
  if (output == "-") return false;
  struct stat in, out;
  return ::fstat(fileno(input), &in) == 0 && ::stat(output.c_str(), &out) == 0 &&
         in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

listpack::conversion_error failure(const char* what, const std::string& name) {
  return {what + name + "\n", {}, {}};
}

}  // namespace

std::string read_image_file(const std::string& name, const std::string& output) {
  std::FILE* file = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
  if (!file) throw failure("cannot open ", name);
  const bool same = names_same_file(file, output);
  std::string bytes(same ? 0 : image_read_limit, '\0');
  const std::size_t size = std::fread(bytes.data(), 1, bytes.size(), file);
  const bool failed = std::ferror(file);
  if (file != stdin) std::fclose(file);
  if (same) throw failure("cannot open ", output);
  bytes.resize(size);
  if (failed || size < information_block_size) throw failure("cannot read ", name);
  return bytes;
}

}  // namespace tapelist
