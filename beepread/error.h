// The one kind of failure the library reports: its message, printed by main.
#pragma once

#include <stdexcept>

namespace beepread {

class error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace beepread
