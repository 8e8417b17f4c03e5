// Reading the image: opened once, checked against the output by device and
// inode (through links, and for standard input redirected from a file), then
// read up to the limit.
#include "image_file.h"

#include <cstdio>

#include "error.h"
#include "files.h"
#include "image.h"

namespace tapelist {

namespace {

listpack::conversion_error failure(const char* what, const std::string& name) {
  return {what + name + "\n", {}, {}};
}

bool names_same_file(std::FILE* input, const std::string& output) {
  const auto identity = platform::identify(input);
  return output != "-" && identity && platform::names_file(output, *identity);
}

}  // namespace

std::string read_image_file(const std::string& name, const std::string& output) {
  std::FILE* file = nullptr;
  const platform::open_result opened = platform::open_input(name, file);
  if (opened == platform::open_result::cannot_open) throw failure("cannot open ", name);
  if (opened == platform::open_result::cannot_read) throw failure("cannot read ", name);
  const bool same = names_same_file(file, output);
  std::string bytes(same ? 0 : image_read_limit, '\0');
  const std::size_t size = std::fread(bytes.data(), 1, bytes.size(), file);
  const bool failed = std::ferror(file);
  platform::close_input(file);
  if (same) throw failure("cannot open ", output);
  bytes.resize(size);
  if (failed || size < information_block_size) throw failure("cannot read ", name);
  return bytes;
}

}  // namespace tapelist
