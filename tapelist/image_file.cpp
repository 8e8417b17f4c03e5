// Reading the image: opened once, checked against the output by device and
// inode (through links, and for standard input redirected from a file), then
// read up to the limit.
#include "tapelist/image_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/diagnostics.h"
#include "listpack/error.h"
#include "platform/files.h"
#include "tapelist/image.h"

namespace tapelist {

namespace {

listpack::conversion_error failure(const char* what, const std::string& name) { return {what + name + "\n", {}, {}}; }

// "cannot read NAME" and the note that says why.
listpack::conversion_error unreadable(const std::string& name, const std::string& why) {
  return {"cannot read " + name + "\n", {}, diagnostics::format_diagnostic("tapelist", {name}, "note", why)};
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
  if (opened == platform::open_result::cannot_read) throw unreadable(name, "it is a directory, not a tape image");
  const bool same = names_same_file(file, output);
  std::string bytes(same ? 0 : image_read_limit, '\0');
  const std::size_t size = std::fread(bytes.data(), 1, bytes.size(), file);
  const bool failed = std::ferror(file);
  const int error = errno;
  platform::close_input(file);
  if (same) throw failure("cannot open ", output);
  bytes.resize(size);
  if (failed) throw unreadable(name, std::string("reading it failed: ") + std::strerror(error));
  return bytes;
}

void check_image_size(const std::string& name, const std::string& bytes) {
  const std::size_t size = bytes.size();
  if (size < information_block_size)
    throw unreadable(name, "the image is " + std::to_string(size) + " byte" + (size == 1 ? "" : "s") +
                               " long, shorter than its " + std::to_string(information_block_size) +
                               "-byte information block");
}

}  // namespace tapelist
