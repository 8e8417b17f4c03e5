// Number tokens back to constant text: the shortest text that the number
// encoder turns into the very same token.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace tapelist {

// The text of the number token at `token`, whose payload is complete, or
// empty when no constant gives back these bytes (a negative value, a 16-bit
// integer of 0 to 9, mantissa bits that a double cannot hold, a zero with
// stray bits). A line-number reference is its line number in decimal.
std::u16string number_text(const std::uint8_t* token);

// number_text for each token once: programs use the same constants again
// and again.
class number_texts {
 public:
  const std::u16string& text(const std::uint8_t* token, std::size_t size);

 private:
  std::unordered_map<std::string, std::u16string> known_;
};

}  // namespace tapelist
