// Writing the finished tape image to the output operand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace listpack {

// Writes `size` bytes to `name`: standard output for "-"; a device, pipe or
// other special file directly; a regular file or a new path through a
// temporary file in the same directory that then replaces it, so that a
// failed write leaves an existing file as it was. A symbolic link is
// followed and kept, and a replaced file keeps its permission bits.
// Throws conversion_error {"cannot open NAME\n"} when the output cannot be
// opened and {"cannot write NAME\n"} when writing or closing it fails.
void write_output(const std::string& name, const std::uint8_t* data, std::size_t size);

}  // namespace listpack
