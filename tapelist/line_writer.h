// One line record back to one line of the listing, proved by converting the
// line again with the listing converter and comparing the record.
#pragma once

#include <string>

#include "tapelist/image.h"
#include "tapelist/pieces.h"
#include "listpack/converter.h"
#include "listpack/tape_image.h"

namespace tapelist {

// The longest line the converter takes, in characters, its newline counted.
using listpack::max_line_length;

struct written_line {
  std::u16string text;  // without the newline
  bool too_long;        // longer than the converter takes: it will not convert back
};

// Which pieces a line too long escapes for room, by the characters each
// saves: every one saving more than `saving`, and the first `ties` of those
// saving exactly that. The default takes none.
struct escape_plan {
  std::size_t saving = static_cast<std::size_t>(-1);
  std::size_t ties = 0;
  bool takes(std::size_t piece_saving) {
    if (piece_saving == 0 || piece_saving < saving) return false;
    if (piece_saving > saving) return true;
    if (ties == 0) return false;
    --ties;
    return true;
  }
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
  // Every piece with a text as that text, unless `plan` takes it; with
  // `check_each_piece` each piece proved in place and escaped where it fails.
  std::u16string compose(const line_record& record, bool check_each_piece, escape_plan plan);
  escape_plan plan_escapes(const line_record& record, std::size_t excess);
  bool reads_back(const std::u16string& line, const line_record& record);
  bool tokens_read_back(const std::u16string& text, std::string_view tokens);
  listpack::tape_image& scratch();

  const writable_characters& writable_;
  number_texts numbers_;
  listpack::tape_image scratch_;
};

}  // namespace tapelist
