// A whole program body back to a listing in the chosen encoding.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tapelist/image.h"
#include "tapelist/pieces.h"
#include "listpack/text_input.h"

namespace tapelist {

// A line that cannot convert back, being longer than the converter takes.
struct long_line {
  std::size_t listing_line;  // counted from 1
  unsigned line_number;
};

struct listing {
  std::string bytes;  // one line per record, each ending with a newline
  std::vector<long_line> long_lines;
};

// The characters `codec` writes and reads back unchanged.
writable_characters writable_in(listpack::text_codec& codec);

// The listing of the intact records, in the encoding of `codec`, which
// `writable` describes.
listing list_program(const tape_contents& contents, listpack::text_codec& codec, const writable_characters& writable);

}  // namespace tapelist
