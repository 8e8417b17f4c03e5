// Writing a tape image: a named file is replaced only by a complete image
// (a temporary file beside it, renamed over it), "-" is standard output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace beepread {

// False when the image could not be written whole; nothing is left behind
// and an existing file is as it was.
bool write_image(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Whether `output` names the same file as `input` (links followed).
bool same_file(const std::string& input, const std::string& output);

bool is_directory(const std::string& path);
bool standard_output_is_terminal();
bool standard_error_is_terminal();

}  // namespace beepread
