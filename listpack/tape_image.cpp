// The image buffer: line records appended behind the information block, the
// end marker after the last record, and the information block filled last.
#include "listpack/tape_image.h"

#include <algorithm>

#include "listpack/character.h"
#include "listpack/error.h"

namespace listpack {

namespace {

constexpr std::size_t length_field_size = 2;
constexpr std::size_t end_marker_size = 2;

// Single-byte upper-casing of the title: ASCII letters only, every other
// byte (multibyte sequences included) is kept as it is.
std::uint8_t upper_byte(char c) {
  const auto byte = static_cast<std::uint8_t>(c);
  return byte >= 'a' && byte <= 'z' ? static_cast<std::uint8_t>(byte - 'a' + 'A') : byte;
}

}  // namespace

tape_image::tape_image() : bytes_(image_buffer_size, 0), length_(information_block_size) {}

// Every store lands at length + record count, so passing this test keeps it
// at offset 65520 at most: inside the buffer, and the data block countable in
// the 16-bit size field.
void tape_image::check_size() const {
  if (length_ + record_count_ > image_size_limit) throw conversion_error{"too large size\n", {}, {}};
}

void tape_image::open_record() {
  record_start_ = length_;
  record_count_ = length_field_size;
}

void tape_image::append(std::uint8_t byte) {
  check_size();
  bytes_[record_start_ + record_count_] = byte;
  ++record_count_;
}

void tape_image::close_record() {
  append(0x00);
  put_word(&bytes_[record_start_], record_count_);
  length_ += record_count_;
  record_count_ = 0;  // no record in progress until the next one opens
}

// The bytes stay: every store writes before it is read.
void tape_image::clear() {
  length_ = information_block_size;
  record_count_ = 0;
}

void tape_image::finish(const tape_title& title) {
  for (std::size_t i = 0; i < end_marker_size; ++i) {
    check_size();
    bytes_[length_++] = 0x00;
  }

  bytes_[0] = tape_layout::basic_attribute;
  for (std::size_t i = 0; i < tape_layout::name_field_size; ++i)
    bytes_[tape_layout::name_field_offset + i] = tape_layout::name_filler;
  const std::string& name = title.bytes;
  for (std::size_t i = 0; i < title_limit && i < name.size() && name[i] != '\0'; ++i) {
    bytes_[tape_layout::name_field_offset + i] =
        title.machine_codes ? static_cast<std::uint8_t>(name[i]) : upper_byte(name[i]);
  }
  put_word(&bytes_[tape_layout::size_field_offset], length_ - information_block_size);
}

void check_title(const std::string& title, diagnostics::warning_list& warnings) {
  if (title.empty()) warnings.add("the title is empty");
  const bool outside_ascii =
      std::any_of(title.begin(), title.end(), [](char c) { return static_cast<unsigned char>(c) >= ascii_limit; });
  if (title.size() > title_limit) {
    warnings.add("the title is longer than " + std::to_string(title_limit) + " bytes; only the first " +
                 std::to_string(title_limit) + " are stored" +
                 (outside_ascii ? ", which may cut a character in two" : ""));
  }
  if (outside_ascii)
    warnings.add(
        "the title holds bytes outside ASCII; they are stored as they are "
        "(--machine-title converts them into machine characters)");
}

}  // namespace listpack
