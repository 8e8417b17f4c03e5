// The one kind of failure the renderer reports: its text is the exact
// message the program prints before it ends with exit status 1.
#pragma once

#include <stdexcept>
#include <string>

namespace beepcast {

class error : public std::runtime_error {
 public:
  explicit error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace beepcast
