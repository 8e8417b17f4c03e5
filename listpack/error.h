// The one kind of failure the converter reports.
#pragma once

#include <string>

#include "character.h"

namespace listpack {

// A conversion failure. The message shown to the user is `head`, then
// `text` printed in the listing's encoding, then `tail`; `text` is empty for
// messages that show no part of a line.
struct conversion_error {
  std::string head;
  line_text text;
  std::string tail;
};

}  // namespace listpack
