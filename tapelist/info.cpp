// The --info summary, one "field: value" line each.
#include "tapelist/info.h"

#include <cstdio>

namespace tapelist {

namespace {

// Takes an unsigned char, so callers cast first and the result is always two digits.
std::string hex_byte(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", byte);
  return text;
}

// The characters of the name, every byte without one (and '{', which would
// read as an escape) as a hex escape, the filler spaces at the end left out.
std::string name_as_text(std::string_view field, name_reader& reader) {
  std::string text;
  for (const name_piece& p : reader.read(name_without_filler(field)).pieces) {
    if (!p.text.empty() && p.text != "{") {
      text += p.text;
      continue;
    }
    // A piece of several bytes gives one escape for each of them, so a byte 0x0D without a
    // character becomes {0D}.
    for (const char c : p.bytes) text.append("{").append(hex_byte(static_cast<unsigned char>(c))).append("}");
  }
  return text;
}

// Unlike the readable name, this shows the whole field, filler included.
std::string name_as_hex(std::string_view field) {
  std::string text;
  for (const char c : field) {
    if (!text.empty()) text += ' ';
    text += hex_byte(static_cast<unsigned char>(c));
  }
  return text;
}

// Strictly ascending: 10, 20 passes, while 10, 10 does not. Fewer than two records count as
// ascending.
bool numbers_ascend(const std::vector<line_record>& records) {
  for (std::size_t i = 1; i < records.size(); ++i)
    if (records[i].line_number <= records[i - 1].line_number) return false;
  return true;
}

}  // namespace

// `text` is reused for each formatted part, so it is copied into `info` before the next one
// overwrites it. For a damaged image the line count and the last line cover only the records
// before the fault, and the fault itself is not mentioned here.
std::string info_text(const tape_contents& contents, name_reader& names) {
  char text[160];
  std::snprintf(text, sizeof text, "attribute: 0x%02X%s\n", contents.attribute,
                contents.attribute == basic_attribute ? " (BASIC program)" : "");
  std::string info = text;
  info += "name: " + name_as_text(contents.name_field, names) + "\n";
  info += "name field: " + name_as_hex(contents.name_field) + "\n";
  std::snprintf(text, sizeof text, "size field: %u (0x%04X)\ndata block: %zu bytes\n", contents.size_field,
                contents.size_field, contents.data_size);
  info += text;
  // The walk ignores the attribute, so for other kinds of data its records mean nothing and are
  // left out.
  if (contents.attribute != basic_attribute) return info;

  const auto& records = contents.records;
  info += "lines: " + std::to_string(records.size()) + "\n";
  // front() and back() below need at least one record.
  if (records.empty()) return info;
  std::snprintf(text, sizeof text, "first line: %u\nlast line: %u\nline numbers: %s\n", records.front().line_number,
                records.back().line_number, numbers_ascend(records) ? "ascending" : "not ascending");
  return info + text;
}

}  // namespace tapelist
