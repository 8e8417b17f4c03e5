// Put in front of every file of the web build: what the C and C++ libraries
// of the WebAssembly toolchain lack. Code page 932 goes through cp932.h;
// std::bit_cast comes from the compiler where the library lacks it.
#pragma once

#include <iconv.h>

#ifdef __cplusplus
#include <version>

#include "cp932.h"
#define iconv_open tapetools_iconv_open
#define iconv tapetools_iconv
#define iconv_close tapetools_iconv_close

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
#endif
