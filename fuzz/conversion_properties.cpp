// Properties of a whole listing conversion of arbitrary bytes. The first
// input byte gives the title's length (0 to 23), the title's bytes follow,
// and the rest is the listing in the target's encoding. A conversion either
// ends in one of the converter's messages, and then there is no image, or
// gives an image whose layout holds and whose records are those of its lines
// converted one by one, since nothing carries over from line to line; a
// listing of plain ASCII gives the same image in every encoding.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

#include "listpack/converter.h"
#include "listpack/error.h"
#include "fuzz/properties.h"
#include "listpack/tape_image.h"
#include "listpack/text_input.h"

namespace fuzz {

namespace {

constexpr std::size_t title_length_choices = 24;
constexpr std::size_t title_field_size = 17;  // up to 16 title bytes, then 0x20
constexpr std::size_t title_limit = 16;
constexpr std::size_t size_field_offset = 18;
constexpr std::size_t header_size = listpack::information_block_size;
constexpr std::size_t end_marker_size = 2;
constexpr std::size_t shortest_record = 5;
constexpr std::size_t buffer_size = listpack::image_buffer_size;
constexpr std::uint8_t attribute_byte = 0x02;
constexpr char name_filler = 0x20;

// clang-format off
constexpr std::string_view known_messages[] = {
    "too long line:\n", "illegal line number:\n", "too large size\n", "cannot convert:\n",
    "cannot convert line number:\n", "over flow: ", "cannot decode line ",
    "no machine character for ",
};
// clang-format on

struct file_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

struct outcome {
  std::optional<std::string> image;  // none after an error
  std::string violation;
};

unsigned word_at(const std::string& bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

using memory_file = std::unique_ptr<std::FILE, file_closer>;

// fmemopen refuses an empty buffer; a one-byte buffer opened at length 0
// reads as empty.
memory_file open_listing(std::string& buffer, std::size_t size) {
  if (buffer.empty()) buffer.push_back('\0');
  return memory_file(fmemopen(buffer.data(), size, "rb"));
}

outcome convert(const std::string& listing, const std::string& title, const char* codeset) {
  std::string buffer = listing;
  memory_file file = open_listing(buffer, listing.size());
  if (!file) return {std::nullopt, "cannot open the listing in memory"};
  listpack::text_codec codec(codeset);
  listpack::listing_reader reader(file.get(), "listing", codec);
  try {
    diagnostics::warning_list warnings;
    const listpack::tape_image image = listpack::convert_listing(reader, title, "listing", false, warnings);
    return {std::string(reinterpret_cast<const char*>(image.data()), image.length()), ""};
  } catch (const listpack::conversion_error& error) {
    const bool known = std::any_of(std::begin(known_messages), std::end(known_messages),
                                   [&](std::string_view m) { return error.head.rfind(m, 0) == 0; });
    if (!known) return {std::nullopt, "unknown message: " + error.head};
    codec.encode(error.text);  // the message shows the line in the listing's encoding
    return {std::nullopt, ""};
  }
}

// The records of `image` against those of each line converted by itself.
std::string check_records_by_line(const std::string& listing, const std::string& image, const char* codeset) {
  std::string buffer = listing;
  memory_file file = open_listing(buffer, listing.size());
  if (!file) return "cannot open the listing in memory";
  listpack::text_codec codec(codeset);
  listpack::listing_reader reader(file.get(), "listing", codec);
  listpack::line_text line;
  std::size_t at = header_size;
  while (reader.read_line(line)) {
    listpack::tape_image alone;
    listpack::convert_line(line, alone);
    const std::size_t record = alone.length() - header_size;
    if (image.compare(at, record, reinterpret_cast<const char*>(alone.data()) + header_size, record) != 0)
      return "a record differs from its line converted alone";
    at += record;
  }
  if (at + end_marker_size != image.size()) return "records of the lines converted alone end elsewhere";
  return "";
}

}  // namespace

std::string check_tape_image(const std::string& image, const std::string& title) {
  const std::size_t length = image.size();
  if (length > buffer_size) return "image larger than 65536 bytes";
  if (length < header_size + end_marker_size) return "image shorter than an empty one";
  if (static_cast<std::uint8_t>(image[0]) != attribute_byte) return "attribute byte is not 0x02";
  for (std::size_t i = 0; i < title_field_size; ++i) {
    char expected = name_filler;
    if (i < title_limit && i < title.size() && title.find('\0') > i) {
      expected = title[i];
      if (expected >= 'a' && expected <= 'z') expected = static_cast<char>(expected - 'a' + 'A');
    }
    if (image[1 + i] != expected) return "name field does not hold the upper-cased title";
  }
  if (word_at(image, size_field_offset) != length - header_size) return "size field is not the length minus 128";
  if (std::any_of(image.begin() + size_field_offset + 2, image.begin() + header_size, [](char b) { return b != 0; }))
    return "information block not zero after the size field";

  // Record lengths walk the records to the end marker, never splitting on 0x00.
  std::size_t at = header_size;
  for (;;) {
    if (at + end_marker_size > length) return "records run past the end of the image";
    const std::size_t record = word_at(image, at);
    if (record == 0) break;
    if (record < shortest_record) return "record shorter than 5 bytes";
    if (at + record + end_marker_size > length) return "record runs into the end marker";
    if (image[at + record - 1] != 0) return "record does not end with 0x00";
    at += record;
  }
  if (at + end_marker_size != length) return "bytes after the end marker";
  return "";
}

// Converts in `codeset`, checks the outcome, and for a plain ASCII listing
// compares the image with the UTF-8 one.
std::string check_conversion(const std::uint8_t* data, std::size_t size, const char* codeset) {
  const std::size_t title_length = size == 0 ? 0 : std::min<std::size_t>(data[0] % title_length_choices, size - 1);
  const std::size_t listing_start = size == 0 ? 0 : 1 + title_length;
  const std::string title(reinterpret_cast<const char*>(data) + std::min<std::size_t>(1, size), title_length);
  const std::string listing(reinterpret_cast<const char*>(data) + listing_start, size - listing_start);

  const outcome result = convert(listing, title, codeset);
  if (!result.violation.empty()) return result.violation;
  if (result.image) {
    std::string violation = check_tape_image(*result.image, title);
    if (violation.empty()) violation = check_records_by_line(listing, *result.image, codeset);
    if (!violation.empty()) return violation;
  }
  const bool ascii = std::all_of(listing.begin(), listing.end(), [](char b) { return b > 0; });
  if (ascii && std::string_view(codeset) != "UTF-8" && convert(listing, title, "UTF-8").image != result.image)
    return "plain ASCII listing converts otherwise than in UTF-8";
  return "";
}

std::string check_utf8_conversion(const std::uint8_t* data, std::size_t size) {
  return check_conversion(data, size, "UTF-8");
}

std::string check_euc_jp_conversion(const std::uint8_t* data, std::size_t size) {
  return check_conversion(data, size, "EUC-JP");
}

std::string check_shift_jis_conversion(const std::uint8_t* data, std::size_t size) {
  return check_conversion(data, size, "CP932");
}

}  // namespace fuzz
