// The record walk: each record's length field leads to the next one, since
// token bytes can hold 0x00 themselves; the walk stops at the end marker or
// at the first record that cannot be whole.
#include "tapelist/image.h"

#include <cstdio>

namespace tapelist {

namespace {

// Width of a record's length field, of its line number and of the end marker, which is a length
// field holding zero.
constexpr std::size_t word_size = 2;

// Low byte first: 0A 00 gives 10. The casts keep a byte of 0x80 or more from being sign-extended
// where char is signed. Both bytes must lie inside `bytes`, as nothing here checks the range.
unsigned word_at(std::string_view bytes, std::size_t offset) {
  return static_cast<unsigned char>(bytes[offset]) | static_cast<unsigned char>(bytes[offset + 1]) << 8;
}

// `problem` is the format itself, so it must hold exactly one size_t conversion such as %04zX and
// no other.
std::string damage(const char* problem, std::size_t offset) {
  char text[96];
  std::snprintf(text, sizeof text, problem, offset);
  return text;
}

// The fault of the record at `offset`, or empty when it is whole.
std::string record_fault(std::string_view image, std::size_t offset, unsigned length) {
  // The order of the checks matters: a length of at least 5 keeps the caller's subtraction from
  // wrapping, and a length that fits in the rest of the image makes the read of the last byte
  // valid.
  if (length < min_record_size)
    return damage("damaged image: record at offset 0x%04zX is shorter than 5 bytes\n", offset);
  if (length > image.size() - offset)
    return damage("damaged image: record at offset 0x%04zX runs past the end\n", offset);
  if (image[offset + length - 1] != '\0')
    return damage("damaged image: record at offset 0x%04zX does not end with 0x00\n", offset);
  return {};
}

// Needs an image of at least the information block, or `left` would wrap around. Each accepted
// record is at least 5 bytes long and no longer than `left`, so the offset always advances, never
// passes the end, and the loop finishes.
void walk_records(std::string_view image, tape_contents& contents) {
  std::size_t offset = information_block_size;
  while (true) {
    const std::size_t left = image.size() - offset;
    // A lone zero byte counts as half an end marker, any other lone byte as a record cut short.
    // With both handled, the length field below can be read in full.
    if (left == 0 || (left == 1 && image[offset] == '\0')) {
      contents.damage = damage("damaged image: no end marker at offset 0x%04zX\n", offset);
      return;
    }
    if (left == 1) {
      contents.damage = damage("damaged image: record at offset 0x%04zX runs past the end\n", offset);
      return;
    }
    const unsigned length = word_at(image, offset);
    if (length == 0) {
      // The records already collected stay valid; only the surplus is reported, at the offset just
      // past the marker.
      if (left > word_size)
        contents.damage = damage("damaged image: bytes after the end marker at offset 0x%04zX\n", offset + word_size);
      return;
    }
    contents.damage = record_fault(image, offset, length);
    if (!contents.damage.empty()) return;
    // The tokens leave out the four head bytes and the closing 0x00: a record of 11 bytes at 0x80
    // gives 6 token bytes from 0x84.
    contents.records.push_back({offset, word_at(image, offset + word_size),
                                image.substr(offset + record_head_size, length - min_record_size)});
    offset += length;
  }
}

}  // namespace

// The name field and the tokens are views into `image`, so its buffer must outlive the result and
// stay unchanged.
tape_contents read_image(std::string_view image) {
  tape_contents contents;
  contents.attribute = static_cast<std::uint8_t>(image[0]);
  contents.name_field = image.substr(name_field_offset, name_field_size);
  contents.size_field = word_at(image, size_field_offset);
  contents.data_size = image.size() - information_block_size;
  walk_records(image, contents);
  // Compared only after a clean walk, so that a mismatch never replaces the message of an earlier
  // fault in the records.
  if (contents.damage.empty() && contents.size_field != contents.data_size) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "damaged image: size field at offset 0x%04zX gives 0x%04X bytes, "
                  "the data block has 0x%04zX\n",
                  size_field_offset, contents.size_field, contents.data_size);
    contents.damage = text;
  }
  return contents;
}

std::string attribute_problem(const tape_contents& contents) {
  if (contents.attribute == basic_attribute) return {};
  char text[64];
  std::snprintf(text, sizeof text, "not a BASIC program (attribute 0x%02X)\n", contents.attribute);
  return text;
}

std::string about_image(const std::string& name, const std::string& message) { return name + ": " + message; }

}  // namespace tapelist
