// One line record back to one line of the listing, proved by converting the
// line again with the listing converter and comparing the record.
#pragma once

#include <string>

#include "image.h"
#include "pieces.h"
#include "tape_image.h"

namespace tapelist {

// The longest line the converter takes, in characters, its newline counted.
constexpr std::size_t max_line_length = 512;

struct written_line {
  std::u16string text;  // without the newline
  bool too_long;        // longer than the converter takes: it will not convert back
};

class line_writer {
 public:
  explicit line_writer(const writable_characters& writable);

  // The line number, a space and the text of the token bytes: keywords,
  // constants and characters as themselves, every piece that does not read
  // back the same in its place as hex escapes. Unless the line is too long
  // anyway, converting it gives `record` back byte for byte.
  written_line write(const line_record& record);

 private:
  std::u16string compose(const line_record& record, bool check_each_piece);
  bool reads_back(const std::u16string& line, const line_record& record);
  bool tokens_read_back(const std::u16string& text, std::string_view tokens);
  listpack::tape_image& scratch();

  const writable_characters& writable_;
  number_texts numbers_;
  listpack::tape_image scratch_;
};

}  // namespace tapelist
