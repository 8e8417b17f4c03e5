// The listing character: one UTF-16 code unit of the decoded listing. Every
// character table of the converter holds these and compares all 16 bits.
#pragma once

#include <cstdint>
#include <string>

namespace listpack {

using character = char16_t;
using line_text = std::u16string;

constexpr character ascii_limit = 0x80;  // the first character outside ASCII

}  // namespace listpack
