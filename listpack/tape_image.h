// The tape image as the converter assembles it: a 65536-byte buffer holding
// the 128-byte information block, the line records and the end marker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/diagnostics.h"
#include "common/tape_layout.h"

namespace listpack {

constexpr std::size_t image_buffer_size = 65536;
using tape_layout::information_block_size;
constexpr std::size_t image_size_limit = 65520;  // bytes assembled before a store
constexpr std::size_t title_limit = 16;          // bytes of the name field a title fills

// Stores the low 16 bits of `value` at `at`, low byte first, as every
// 16-bit field of the image and of its tokens is kept.
inline void put_word(std::uint8_t* at, std::size_t value) {
  at[0] = static_cast<std::uint8_t>(value & 0xFF);
  at[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// What the name field is filled from: the title operand's bytes as typed
// (ASCII letters upper-cased, the first 16 bytes stored), or machine codes
// from machine_title, stored as they are.
struct tape_title {
  tape_title(std::string typed) : bytes(std::move(typed)) {}
  tape_title(const char* typed) : bytes(typed) {}

  std::string bytes;
  bool machine_codes = false;
};

class tape_image {
 public:
  tape_image();  // zeroed buffer, image length 128, no record open

  // Size test: throws conversion_error {"too large size\n"} when the image
  // length plus the record count of the record in progress exceeds 65520.
  void check_size() const;

  void open_record();              // record starts at the image length, count 2
  void append(std::uint8_t byte);  // size test, then store at start + count
  void close_record();             // closing 0x00, length field, length += count
  void clear();                    // every record dropped: length 128 again

  // End marker, then the information block named by `title`.
  void finish(const tape_title& title);

  std::size_t length() const { return length_; }
  std::size_t record_count() const { return record_count_; }
  const std::uint8_t* data() const { return bytes_.data(); }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t length_;
  std::size_t record_start_ = 0;
  std::size_t record_count_ = 0;
};

// Warns about a title typed that will not be stored as typed: longer than
// 16 bytes (cut), holding bytes outside ASCII (stored as they are), or empty.
void check_title(const std::string& title, diagnostics::warning_list& warnings);

}  // namespace listpack
