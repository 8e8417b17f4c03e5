// The image file read whole, and the check that keeps the listing from
// being written over it.
#pragma once

#include <cstddef>
#include <string>

#include "common/tape_layout.h"

namespace tapelist {

// Images hold a 16-bit data block: reading stops a little beyond the
// largest, enough to tell that bytes follow it.
constexpr std::size_t image_read_limit = tape_layout::information_block_size + 0x10000 + 1;

// The bytes of the named file, or of standard input for "-", at most
// image_read_limit of them. Throws conversion_error {"cannot open NAME\n"}
// when it cannot be opened, {"cannot read NAME\n"} with a note in its tail
// that says why when it is a directory or reading fails, and
// {"cannot open OUTPUT\n"} when `output` names the same file (before
// reading it).
std::string read_image_file(const std::string& name, const std::string& output);

// Throws {"cannot read NAME\n"}, with the note, for an image shorter than
// its information block.
void check_image_size(const std::string& name, const std::string& bytes);

}  // namespace tapelist
