// Properties of listing tape images. The input serves twice. Read as an
// image of arbitrary bytes, it must end in a listing, a damage message or a
// foreign-attribute message, never a crash. Read as records, it builds a
// well-formed image: the first byte picks the encoding, then each record is
// a byte giving its token count (0 to 63), two bytes of line number and the
// token bytes. Its listing must convert back to the identical image, and
// listing that image again must give the identical listing.
#include <cstdio>
#include <memory>
#include <string_view>

#include "listpack/converter.h"
#include "tapelist/image.h"
#include "tapelist/listing.h"
#include "fuzz/properties.h"
#include "listpack/text_input.h"

namespace fuzz {

namespace {

constexpr std::size_t header_size = tapelist::information_block_size;
constexpr std::size_t record_count_modulo = 64;  // short enough never to be a long line
constexpr std::size_t record_head = 3;           // count byte and line number
constexpr std::size_t size_field = tapelist::size_field_offset;
constexpr char title[] = "FUZZ";
constexpr const char* codesets[] = {"UTF-8", "EUC-JP", "CP932"};

struct file_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// An encoding with the characters it can write, made once for the run.
struct encoding {
  listpack::text_codec codec;
  tapelist::writable_characters writable;
  explicit encoding(const char* codeset) : codec(codeset), writable(tapelist::writable_in(codec)) {}
};

encoding& encoding_for(std::uint8_t choice) {
  static encoding encodings[] = {encoding(codesets[0]), encoding(codesets[1]), encoding(codesets[2])};
  return encodings[choice % std::size(encodings)];
}

void put_word(std::string& bytes, std::size_t at, std::size_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8 & 0xFF);
}

// The image that the converter writes for these records, title FUZZ.
std::string image_of_records(const std::uint8_t* data, std::size_t size) {
  std::string image(header_size, '\0');
  image[0] = static_cast<char>(tapelist::basic_attribute);
  image.replace(1, 17, std::string(title) + std::string(17 - sizeof title + 1, ' '));
  for (std::size_t at = 1; at + record_head <= size;) {
    const std::size_t count = data[at] % record_count_modulo;
    const std::size_t available = std::min(count, size - at - record_head);
    std::string record(4, '\0');
    record += std::string_view(reinterpret_cast<const char*>(data + at + record_head), available);
    record += '\0';
    put_word(record, 0, record.size());
    record[2] = static_cast<char>(data[at + 1]);
    record[3] = static_cast<char>(data[at + 2]);
    if (image.size() + record.size() + 2 > listpack::image_size_limit) break;
    image += record;
    at += record_head + available;
  }
  image += std::string(2, '\0');
  put_word(image, size_field, image.size() - header_size);
  return image;
}

// The image that the converter makes of `listing`, or the message it gives.
std::string convert(std::string listing, listpack::text_codec& codec, std::string& message) {
  listing.push_back('\0');  // fmemopen refuses an empty buffer, not a length of 0
  std::unique_ptr<std::FILE, file_closer> file(fmemopen(listing.data(), listing.size() - 1, "rb"));
  try {
    listpack::listing_reader reader(file.get(), "-", codec);
    const listpack::tape_image image = listpack::convert_listing(reader, title);
    return std::string(reinterpret_cast<const char*>(image.data()), image.length());
  } catch (const listpack::conversion_error& error) {
    message = error.head + codec.encode(error.text) + error.tail;
    return {};
  }
}

std::string check_arbitrary_image(const std::uint8_t* data, std::size_t size) {
  if (size < header_size) return {};
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const tapelist::tape_contents contents = tapelist::read_image(bytes);
  if (!contents.damage.starts_with("damaged image: ") && !contents.damage.empty())
    return "unclear damage message: " + contents.damage;
  if (!tapelist::attribute_problem(contents).empty()) return {};
  encoding& chosen = encoding_for(data[0]);
  tapelist::list_program(contents, chosen.codec, chosen.writable);
  return {};
}

std::string check_record_image(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return {};
  encoding& chosen = encoding_for(data[0]);
  listpack::text_codec& codec = chosen.codec;
  const std::string image = image_of_records(data, size);
  const tapelist::tape_contents contents = tapelist::read_image(image);
  if (!contents.damage.empty()) return "well-formed image read as damaged: " + contents.damage;
  const tapelist::listing listing = tapelist::list_program(contents, codec, chosen.writable);
  if (!listing.long_lines.empty()) return "a short record gave a long line";
  std::string message;
  const std::string again = convert(listing.bytes, codec, message);
  if (again != image) return "listing does not convert back: " + message + "\n" + listing.bytes;
  const tapelist::listing second = tapelist::list_program(tapelist::read_image(again), codec, chosen.writable);
  if (second.bytes != listing.bytes) return "listing is not a fixed point:\n" + listing.bytes;
  return {};
}

}  // namespace

std::string check_tape_listing(const std::uint8_t* data, std::size_t size) {
  std::string violation = check_arbitrary_image(data, size);
  return violation.empty() ? check_record_image(data, size) : violation;
}

}  // namespace fuzz
