// The listing character: one UTF-16 code unit of the decoded listing. Every
// character table of the converter holds these and compares all 16 bits.
#pragma once

#include <cstdint>
#include <string>

namespace listpack {

using character = char16_t;
using line_text = std::u16string;

// A conversion failure. The message shown to the user is `head`, then
// `text` printed in the listing's encoding, then `tail`; `text` is empty for
// messages that show no part of a line.
struct conversion_error {
  std::string head;
  line_text text;
  std::string tail;
};

}  // namespace listpack
