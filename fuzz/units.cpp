// Listing characters from fuzz bytes, and the abort that turns a broken
// property into a fuzzer finding.
#include <cstdio>
#include <cstdlib>

#include "fuzz/properties.h"

namespace fuzz {

namespace {

constexpr std::uint8_t continuation_mask = 0xC0;
constexpr std::uint8_t continuation_tag = 0x80;
constexpr std::uint32_t first_supplementary = 0x10000;
constexpr char16_t high_surrogate_base = 0xD800;
constexpr char16_t low_surrogate_base = 0xDC00;
constexpr unsigned surrogate_bits = 10;
constexpr std::uint32_t surrogate_mask = 0x3FF;

bool continues(const std::uint8_t* data, std::size_t size, std::size_t at, std::size_t count) {
  if (size - at < count) return false;
  for (std::size_t k = 1; k < count; ++k)
    if ((data[at + k] & continuation_mask) != continuation_tag) return false;
  return true;
}

// Length of the sequence a lead byte opens (1 for a byte that opens none)
// and the value bits that the lead byte carries.
std::size_t sequence_length(std::uint8_t lead, std::uint32_t& bits) {
  struct lead_row {
    std::uint8_t first, last, value_mask;
    std::size_t length;
  };
  constexpr lead_row leads[] = {
      {0xC2, 0xDF, 0x1F, 2},
      {0xE0, 0xEF, 0x0F, 3},
      {0xF0, 0xF4, 0x07, 4},
  };
  for (const auto& row : leads) {
    if (lead < row.first || lead > row.last) continue;
    bits = lead & row.value_mask;
    return row.length;
  }
  bits = lead;
  return 1;
}

}  // namespace

std::u16string units_from_bytes(const std::uint8_t* data, std::size_t size) {
  std::u16string units;
  for (std::size_t at = 0; at < size;) {
    std::uint32_t value = 0;
    std::size_t length = sequence_length(data[at], value);
    if (length > 1 && !continues(data, size, at, length)) {
      length = 1;
      value = data[at];
    }
    for (std::size_t k = 1; k < length; ++k) value = (value << 6) | (data[at + k] & 0x3F);
    at += length;
    if (value < first_supplementary) {
      units.push_back(static_cast<char16_t>(value));
    } else {
      value -= first_supplementary;
      units.push_back(static_cast<char16_t>(high_surrogate_base + ((value >> surrogate_bits) & surrogate_mask)));
      units.push_back(static_cast<char16_t>(low_surrogate_base + (value & surrogate_mask)));
    }
  }
  return units;
}

void enforce(const std::string& violation) {
  if (violation.empty()) return;
  std::fprintf(stderr, "broken property: %s\n", violation.c_str());
  std::abort();
}

}  // namespace fuzz
