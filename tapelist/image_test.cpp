/*
 * Tests of the image reader on images built in memory. A helper puts an information block in front
 * of given record bytes, and the tests pass the result to read_image and compare fields, records
 * and fault messages with exact values. The same two sound records serve as the base of most
 * damaged cases, so the offsets expected there follow from their 21 bytes: the data starts at 0x80
 * and what comes after them at 0x95.
 */
#include "tapelist/image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tapelist {
namespace {

// An image whose size field is the length of `data` unless `size_field`
// says otherwise.
std::string image_of(const std::string& data, int size_field = -1) {
  // Bytes not set below stay zero.
  std::string image(information_block_size, '\0');
  image[0] = 0x02;
  // The text must be 17 characters long like the range it replaces, or the size field and the data
  // after it would shift.
  image.replace(1, 17, "HELLO            ");
  const unsigned size = size_field < 0 ? data.size() : static_cast<unsigned>(size_field);
  // Low byte first, as the reader expects: 23 bytes of data are stored as 17 00.
  image[18] = static_cast<char>(size & 0xFF);
  image[19] = static_cast<char>(size >> 8);
  return image + data;
}

// The length is given because the bytes contain zeros, at which a plain C string would end. The
// records take 11 and 10 bytes, matching their first bytes 0B and 0A.
const std::string hello_records(
    "\x0B\x00\x0A\x00\x8F\x20\x22\x48\x49\x22\x00"
    "\x0A\x00\x14\x00\x80\x20\x0B\x0A\x00\x00",
    21);
const std::string end_marker(2, '\0');

// The second record starts at 0x80 + 11 = 0x8B. A search for 0x00 would end it one byte early, at
// the high byte of the reference. The data size of 23 is the 21 record bytes and the end marker.
TEST(tape_reader, walks_records_by_their_lengths) {
  // The reference to line 10 carries 0A 00 inside the second record.
  const std::string image = image_of(hello_records + end_marker);
  const tape_contents contents = read_image(image);
  EXPECT_EQ(contents.damage, "");
  EXPECT_EQ(contents.attribute, 0x02);
  EXPECT_EQ(contents.size_field, 23u);
  EXPECT_EQ(contents.data_size, 23u);
  EXPECT_EQ(contents.name_field, "HELLO            ");
  ASSERT_EQ(contents.records.size(), 2u);
  EXPECT_EQ(contents.records[0].offset, 0x80u);
  EXPECT_EQ(contents.records[0].line_number, 10u);
  EXPECT_EQ(contents.records[0].tokens, "\x8F\x20\x22\x48\x49\x22");
  EXPECT_EQ(contents.records[1].line_number, 20u);
  EXPECT_EQ(contents.records[1].tokens, std::string("\x80\x20\x0B\x0A\x00", 5));
  EXPECT_EQ(attribute_problem(contents), "");
}

// Each case is built to reach one branch of the reader. For instance, a record that claims 9 bytes
// where 6 are left runs past the end, and a size field of 0x20 over 23 sound bytes is reported
// only because the walk found no fault.
TEST(tape_reader, names_the_first_fault_and_keeps_the_records_before_it) {
  struct damaged {
    std::string data;
    int size_field;
    // How many records must survive: 2 where the fault follows the sound pair, 0 where the first
    // record is bad or there is no data.
    std::size_t intact;
    std::string message;
  };
  // clang-format off
  const std::vector<damaged> cases = {
      {hello_records, -1, 2, "damaged image: no end marker at offset 0x0095\n"},
      {hello_records + std::string(1, '\0'), -1, 2,
       "damaged image: no end marker at offset 0x0095\n"},
      {hello_records + "\x07", -1, 2, "damaged image: record at offset 0x0095 runs past the end\n"},
      {hello_records + std::string("\x09\x00\x1E\x00\x41\x00", 6), -1, 2,
       "damaged image: record at offset 0x0095 runs past the end\n"},
      {std::string("\x04\x00\x0A\x00", 4) + end_marker, -1, 0,
       "damaged image: record at offset 0x0080 is shorter than 5 bytes\n"},
      {std::string("\x05\x00\x0A\x00\x41", 5) + end_marker, -1, 0,
       "damaged image: record at offset 0x0080 does not end with 0x00\n"},
      {hello_records + end_marker + "\x1A", -1, 2,
       "damaged image: bytes after the end marker at offset 0x0097\n"},
      {hello_records + end_marker, 0x20, 2,
       "damaged image: size field at offset 0x0012 gives 0x0020 bytes, the data block has 0x0017\n"},
      {"", -1, 0, "damaged image: no end marker at offset 0x0080\n"},
  };
  // clang-format on
  for (const damaged& c : cases) {
    const std::string image = image_of(c.data, c.size_field);
    const tape_contents contents = read_image(image);
    EXPECT_EQ(contents.damage, c.message);
    // The message is printed on failure to tell which case of the table it was.
    EXPECT_EQ(contents.records.size(), c.intact) << c.message;
  }
}

// 0xFF checks that the byte is taken as unsigned: sign-extended, it would print as more than two
// digits.
TEST(tape_reader, refuses_other_attributes_by_value) {
  std::string image = image_of(end_marker);
  image[0] = 0x01;
  EXPECT_EQ(attribute_problem(read_image(image)), "not a BASIC program (attribute 0x01)\n");
  image[0] = '\xFF';
  EXPECT_EQ(attribute_problem(read_image(image)), "not a BASIC program (attribute 0xFF)\n");
}

}  // namespace
}  // namespace tapelist
