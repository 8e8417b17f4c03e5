// Reading a tape image back: the fields of the information block and the
// line records of a BASIC program body, walked by their record lengths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/tape_layout.h"

namespace tapelist {

using tape_layout::basic_attribute;
using tape_layout::information_block_size;
using tape_layout::name_field_offset;
using tape_layout::name_field_size;
using tape_layout::size_field_offset;
constexpr std::size_t record_head_size = 4;  // length field and line number
constexpr std::size_t min_record_size = record_head_size + 1;

// One intact line record: its file offset, line number and token bytes.
struct line_record {
  std::size_t offset;
  unsigned line_number;
  std::string_view tokens;
};

// What an image holds. `damage` is empty for a sound image and otherwise the
// message that names the first fault found, with its file offset.
struct tape_contents {
  std::uint8_t attribute = 0;
  std::string_view name_field;
  unsigned size_field = 0;
  std::size_t data_size = 0;  // the real length of the data block
  std::vector<line_record> records;
  std::string damage;
};

// `image` must hold at least the information block. Walks the records from
// offset 128 to the end marker; every record before the first fault is kept.
// The records are walked whatever the attribute says.
tape_contents read_image(std::string_view image);

// "not a BASIC program (attribute 0xNN)\n", or empty for a BASIC program.
std::string attribute_problem(const tape_contents& contents);

// A message about the image named `name` (as typed, "-" for standard
// input): "NAME: MESSAGE".
std::string about_image(const std::string& name, const std::string& message);

}  // namespace tapelist
