// The per-line driver around the tokenizer.
#include "converter.h"

#include <cstdint>

#include "char_class.h"
#include "error.h"
#include "normalize.h"
#include "tokenizer.h"

namespace listpack {

namespace {

constexpr int line_number_base = 10;

// Reads the line number at the start of the line, as wcstol does, and
// returns the position after it (0 and line number 0 when none is there).
std::size_t read_line_number(const line_text& line, long& number) {
  std::size_t taken = read_long(line.c_str(), line_number_base, number);
  if (taken == 0) number = 0;
  if (number < 0 || number > max_line_number)
    throw conversion_error{"illegal line number:\n", line, ""};
  return taken;
}

}  // namespace

void convert_line(line_text& line, tape_image& image) {
  if (line.empty() || line.front() == u'\n') return;
  if (line.size() > max_line_length) throw conversion_error{"too long line:\n", line, ""};
  prepare_line(line);

  long number;
  std::size_t position = read_line_number(line, number);
  image.open_record();
  image.append(static_cast<std::uint8_t>(number & 0xFF));
  image.append(static_cast<std::uint8_t>(number >> 8));
  // One space parts the line number from the statement; any further space
  // is line text.
  if (position < line.size() && line[position] == u' ') ++position;
  tokenize_line(line, position, image);
  image.close_record();
}

tape_image convert_listing(listing_reader& input, const std::string& title) {
  tape_image image;
  line_text line;
  while (input.read_line(line)) convert_line(line, image);
  image.finish(title);
  return image;
}

}  // namespace listpack
