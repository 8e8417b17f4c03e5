// The --info summary, one "field: value" line each.
#include "info.h"

#include <cstdio>

#include "tape_layout.h"

namespace tapelist {

namespace {

constexpr unsigned char printable_first = 0x20;
constexpr unsigned char printable_last = 0x7E;

std::string hex_byte(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", byte);
  return text;
}

// Printable ASCII as it is, other bytes as hex escapes, the filler spaces
// at the end left out.
std::string name_as_text(std::string_view field) {
  while (!field.empty() && static_cast<unsigned char>(field.back()) == tape_layout::name_filler)
    field.remove_suffix(1);
  std::string text;
  for (const char c : field) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= printable_first && byte <= printable_last && c != '{')
      text += c;
    else
      text.append("{").append(hex_byte(byte)).append("}");
  }
  return text;
}

std::string name_as_hex(std::string_view field) {
  std::string text;
  for (const char c : field) {
    if (!text.empty()) text += ' ';
    text += hex_byte(static_cast<unsigned char>(c));
  }
  return text;
}

bool numbers_ascend(const std::vector<line_record>& records) {
  for (std::size_t i = 1; i < records.size(); ++i)
    if (records[i].line_number <= records[i - 1].line_number) return false;
  return true;
}

}  // namespace

std::string info_text(const tape_contents& contents) {
  char text[160];
  std::snprintf(text, sizeof text, "attribute: 0x%02X%s\n", contents.attribute,
                contents.attribute == basic_attribute ? " (BASIC program)" : "");
  std::string info = text;
  info += "name: " + name_as_text(contents.name_field) + "\n";
  info += "name field: " + name_as_hex(contents.name_field) + "\n";
  std::snprintf(text, sizeof text, "size field: %u (0x%04X)\ndata block: %zu bytes\n",
                contents.size_field, contents.size_field, contents.data_size);
  info += text;
  if (contents.attribute != basic_attribute) return info;

  const auto& records = contents.records;
  info += "lines: " + std::to_string(records.size()) + "\n";
  if (records.empty()) return info;
  std::snprintf(text, sizeof text, "first line: %u\nlast line: %u\nline numbers: %s\n",
                records.front().line_number, records.back().line_number,
                numbers_ascend(records) ? "ascending" : "not ascending");
  return info + text;
}

}  // namespace tapelist
