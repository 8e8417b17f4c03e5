// Properties that the fuzz targets check on what the tools make of one input,
// shared with the test that replays every saved finding and seed. Each check
// runs the input through the code under test and returns a description of
// the first broken property, or an empty string when all hold.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

using check_function = std::string (*)(const std::uint8_t* data, std::size_t size);

std::string check_keyword_match(const std::uint8_t* data, std::size_t size);
std::string check_number_encoding(const std::uint8_t* data, std::size_t size);
std::string check_line_preparation(const std::uint8_t* data, std::size_t size);
std::string check_extended_arithmetic(const std::uint8_t* data, std::size_t size);

// Every target by the name of its source file, corpus and regression folder.
struct target {
  const char* name;
  check_function check;
};

inline constexpr std::array<target, 4> targets{{
    {"keyword_match", check_keyword_match},
    {"number_encoding", check_number_encoding},
    {"line_preparation", check_line_preparation},
    {"extended_arithmetic", check_extended_arithmetic},
}};

// Listing characters from fuzz bytes: well-formed UTF-8 sequences give their
// code units (four-byte ones a surrogate pair), every other byte stands for
// the unit of the same value, so seeds stay readable and every 16-bit unit
// is reachable.
std::u16string units_from_bytes(const std::uint8_t* data, std::size_t size);

// Aborts the fuzz run with the description when a property is broken.
void enforce(const std::string& violation);

}  // namespace fuzz
