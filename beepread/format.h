// printf into a string of whatever length it needs (a recording's path can
// be long), for the texts beepread makes.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace beepread {

std::string format(const char* pattern, auto... values) {
  const int length = std::snprintf(nullptr, 0, pattern, values...);
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), pattern, values...);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

}  // namespace beepread
