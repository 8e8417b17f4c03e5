// iconv for the web build, whose C library knows plain Shift JIS but not
// code page 932, the Shift JIS that listpack reads (with the vendor rows and
// the Microsoft forms of a few symbols). Conversions between CP932 and
// UTF-16LE are done here from a table of the Linux C library's own; every
// other conversion goes on to the C library's iconv.
#pragma once

#include <iconv.h>

#include <cstddef>

extern "C" {
iconv_t tapetools_iconv_open(const char* to_code, const char* from_code);
std::size_t tapetools_iconv(iconv_t cd, char** in, std::size_t* in_left, char** out, std::size_t* out_left);
int tapetools_iconv_close(iconv_t cd);
}
