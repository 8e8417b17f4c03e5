// The per-line driver around the tokenizer.
#include "listpack/converter.h"

#include <cstdint>

#include "listpack/char_class.h"
#include "listpack/error.h"
#include "listpack/normalize.h"
#include "listpack/tokenizer.h"

namespace listpack {

namespace {

constexpr int line_number_base = 10;

// Reads the line number at the start of the line, as wcstol does, and
// returns the position after it (0 and line number 0 when none is there).
std::size_t read_line_number(const line_text& line, long& number) {
  std::size_t taken = read_long(line.c_str(), line_number_base, number);
  if (taken == 0) number = 0;
  // The number is stored in two bytes, so 65535 is the largest that fits; 65536 would wrap to 0.
  // When no number was read it is already 0 here and passes the check.
  if (number < 0 || number > max_line_number) throw conversion_error{"illegal line number:\n", line, ""};
  return taken;
}

// Compares with the line stored just before, not with the highest number so far: of 10, 30, 20, 25
// only 20 draws a warning. A negative `previous` means that no line has been stored yet.
void warn_about_order(long number, long previous, const line_context& context) {
  if (number > previous || previous < 0) return;
  const std::string before = std::to_string(previous);
  if (number == previous) context.warn("line number " + before + " again (the lines are kept in the order given)");
  else
    context.warn("line number " + std::to_string(number) + " after " + before +
                 " (the lines are kept in the order given)");
}

}  // namespace

long convert_line(line_text& line, tape_image& image, const line_context& context, long previous) {
  if (line.empty() || line.front() == u'\n') return -1;
  // The limit applies to the line as read, so it is checked before prepare_line edits the text.
  if (line.size() > max_line_length) throw conversion_error{"too long line:\n", line, ""};
  prepare_line(line);

  long number;
  std::size_t position = read_line_number(line, number);
  // Such a line returns 0, which becomes `previous` for the next one: in a listing of 10, an
  // unnumbered line and 5, the 5 draws no order warning.
  if (position == 0) context.warn("no line number (stored as line 0)");
  else warn_about_order(number, previous, context);
  image.open_record();
  // Low byte first: 300 is 0x012C and is stored as 0x2C, 0x01.
  image.append(static_cast<std::uint8_t>(number & 0xFF));
  image.append(static_cast<std::uint8_t>(number >> 8));
  // One space parts the line number from the statement; any further space
  // is line text.
  if (position < line.size() && line[position] == u' ') ++position;
  tokenize_line(line, position, image, context);
  image.close_record();
  return number;
}

tape_image convert_listing(listing_reader& input, const tape_title& title, const std::string& listing_name,
                           bool replace_unknown, diagnostics::warning_list& warnings) {
  tape_image image;
  line_text line;
  line_context context{&warnings, {listing_name, 0}, replace_unknown};
  long previous = -1;
  while (input.read_line(line)) {
    context.where.line = input.line_number();
    const long number = convert_line(line, image, context, previous);
    // An empty line returns -1 and must not reset `previous`: 20, a blank line and 20 again still
    // draws the repeat warning.
    if (number >= 0) previous = number;
  }
  if (!title.machine_codes) check_title(title.bytes, warnings);
  image.finish(title);
  return image;
}

tape_image convert_listing(listing_reader& input, const tape_title& title) {
  diagnostics::warning_list ignored;
  return convert_listing(input, title, {}, false, ignored);
}

}  // namespace listpack
