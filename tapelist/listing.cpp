// The listing: every intact record through the line writer, each line
// encoded as it is written.
#include "tapelist/listing.h"

#include "tapelist/line_writer.h"

namespace tapelist {

// All candidates go through the encoding and back in one pass: each
// character the encoding lacks becomes one '?', so the others keep their
// places.
writable_characters writable_in(listpack::text_codec& codec) {
  const std::vector<char16_t> candidates = writable_characters::candidates();
  const listpack::line_text all(candidates.begin(), candidates.end());
  listpack::line_text back;
  writable_characters writable;
  if (!codec.decode(codec.encode(all), back) || back.size() != all.size()) return writable;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (back[i] == all[i]) writable.allow(all[i]);
  return writable;
}

listing list_program(const tape_contents& contents, listpack::text_codec& codec, const writable_characters& writable) {
  line_writer writer(writable);
  listing result;
  // Line by line: small buffers, none of them the size of the listing.
  for (std::size_t i = 0; i < contents.records.size(); ++i) {
    written_line line = writer.write(contents.records[i]);
    if (line.too_long) result.long_lines.push_back({i + 1, contents.records[i].line_number});
    line.text += u'\n';
    result.bytes += codec.encode(line.text);
  }
  return result;
}

}  // namespace tapelist
