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
std::string check_utf8_conversion(const std::uint8_t* data, std::size_t size);
std::string check_euc_jp_conversion(const std::uint8_t* data, std::size_t size);
std::string check_shift_jis_conversion(const std::uint8_t* data, std::size_t size);
std::string check_option_scan(const std::uint8_t* data, std::size_t size);
std::string check_tape_render(const std::uint8_t* data, std::size_t size);
std::string check_extended_arithmetic(const std::uint8_t* data, std::size_t size);
std::string check_tape_listing(const std::uint8_t* data, std::size_t size);
std::string check_audio_decode(const std::uint8_t* data, std::size_t size);
std::string check_audio_takes(const std::uint8_t* data, std::size_t size);

// Every target by the name of its source file, corpus and regression folder.
struct target {
  const char* name;
  check_function check;
};

inline constexpr std::array<target, 12> targets{{
    {"keyword_match", check_keyword_match},
    {"number_encoding", check_number_encoding},
    {"line_preparation", check_line_preparation},
    {"convert_utf8", check_utf8_conversion},
    {"convert_euc_jp", check_euc_jp_conversion},
    {"convert_shift_jis", check_shift_jis_conversion},
    {"option_scan", check_option_scan},
    {"tape_render", check_tape_render},
    {"extended_arithmetic", check_extended_arithmetic},
    {"tape_listing", check_tape_listing},
    {"audio_decode", check_audio_decode},
    {"audio_takes", check_audio_takes},
}};

// Listing characters from fuzz bytes: well-formed UTF-8 sequences give their
// code units (four-byte ones a surrogate pair), every other byte stands for
// the unit of the same value, so seeds stay readable and every 16-bit unit
// is reachable.
std::u16string units_from_bytes(const std::uint8_t* data, std::size_t size);

// The layout of a tape image as the converter writes it: at most 65536
// bytes, the information block from `title`, a size field of the length
// minus 128, and record lengths that walk the records to the end marker.
std::string check_tape_image(const std::string& image, const std::string& title);

// Aborts the fuzz run with the description when a property is broken.
void enforce(const std::string& violation);

}  // namespace fuzz
