// listpack end to end on a listing of one line per tokenizer rule: every
// record of the built program's image must equal the record that the
// interpreter would hold for that line (one record a line of the .hex file).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/run_program.h"

namespace {

const std::string fixtures = FIXTURE_DIR "/listpack/";
constexpr std::size_t information_block_size = 128;

std::vector<std::string> expected_records() {
  std::istringstream lines(read_file(fixtures + "worked_records.hex"));
  std::vector<std::string> records;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream cells(line);
    std::string record;
    for (unsigned value; cells >> std::hex >> value;) record += static_cast<char>(value);
    records.push_back(record);
  }
  return records;
}

std::string hex(const std::string& bytes) {
  std::string text;
  char cell[4];
  for (unsigned char b : bytes) {
    std::snprintf(cell, sizeof cell, "%02X ", b);
    text += cell;
  }
  return text;
}

TEST(listpack_records, every_worked_line_gives_its_record) {
  temp_dir dir;
  const program_result run =
      run_program(LISTPACK_PATH, {"-w", "records", fixtures + "worked_records.bas", dir.path("out.mzt")});
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string image = read_file(dir.path("out.mzt"));
  const std::vector<std::string> records = expected_records();
  ASSERT_EQ(records.size(), 23u);

  std::size_t at = information_block_size;
  for (const std::string& record : records) {
    ASSERT_LE(at + record.size(), image.size());
    EXPECT_EQ(hex(image.substr(at, record.size())), hex(record));
    at += record.size();
  }
  EXPECT_EQ(hex(image.substr(at)), hex(std::string(2, '\0')));  // end marker
  const std::size_t size_field = static_cast<unsigned char>(image[18]) | static_cast<unsigned char>(image[19]) << 8;
  EXPECT_EQ(size_field, image.size() - information_block_size);
}

}  // namespace
