// Reading a double from text as the C library's strtod does in the classic
// locale, without the C library's locale: "." is the decimal point whatever
// the environment, on every system.
#pragma once

#include <cstddef>
#include <string_view>

namespace listpack {

// Reads the number at the start of `text` (leading white space, a sign, then
// a decimal or "0x" hexadecimal form, "inf", "infinity" or "nan"). Returns
// the number of characters taken, 0 when no number begins there. A value
// too large for a double is infinity, one too small is zero.
std::size_t parse_double(std::string_view text, double& value);

}  // namespace listpack
