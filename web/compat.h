// Put in front of every file of the web build: what the C and C++ libraries
// of the WebAssembly toolchain lack. Code page 932 goes through cp932.h;
// std::bit_cast comes from the compiler where the library lacks it.
#pragma once

#include <iconv.h>

#ifdef __cplusplus
#include <version>

#include "web/cp932.h"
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

#if !defined(__cpp_lib_to_chars)
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace std {
// As printf's %.*e, which the standard gives as its definition.
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format, int precision) {
  if (format != chars_format::scientific) return {last, errc::not_supported};
  const int size = snprintf(first, static_cast<size_t>(last - first), "%.*e", precision, value);
  if (size < 0 || size >= last - first) return {last, errc::value_too_large};
  return {first + size, errc()};
}

// The fewest digits that read back as `value`.
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format) {
  constexpr int most_digits = 17;
  to_chars_result result{last, errc::not_supported};
  for (int precision = 0; precision < most_digits; ++precision) {
    result = to_chars(first, last, value, format, precision);
    if (result.ec != errc()) return result;
    if (strtod(first, nullptr) == value) break;
  }
  return result;
}

// Reads a double as from_chars does (no leading space or sign; hex digits
// without their 0x), through strtod in the C locale the page runs in.
inline from_chars_result from_chars(const char* first, const char* last, double& value, chars_format format) {
  if (first == last || isspace(static_cast<unsigned char>(*first)) || *first == '+' || *first == '-')
    return {first, errc::invalid_argument};
  const bool hex = format == chars_format::hex;
  string text = hex ? "0x" : "";
  text.append(first, last);
  char* end = nullptr;
  errno = 0;
  const double result = strtod(text.c_str(), &end);
  const ptrdiff_t used = end - text.c_str() - (hex ? 2 : 0);
  if (used <= 0) return {first, errc::invalid_argument};
  // strtod may flag a subnormal result as well; only zero and infinity are out of range.
  if (errno == ERANGE && (result == 0 || isinf(result))) return {first + used, errc::result_out_of_range};
  value = result;
  return {first + used, errc()};
}
}  // namespace std
#endif
#endif
