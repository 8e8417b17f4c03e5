// Each line is first written the natural way and converted back once; only
// a line that differs is written again piece by piece, each piece checked in
// place after everything before it. A piece whose text fails there becomes
// a hex escape, which the tokenizer stores unchanged without touching its
// state, so the line read so far stays equal and the whole line ends equal.
#include "tapelist/line_writer.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "listpack/error.h"
#include "listpack/converter.h"
#include "listpack/normalize.h"
#include "listpack/tokenizer.h"

namespace tapelist {

namespace {

constexpr char16_t voiced_mark = 0x309B;
constexpr char16_t semi_voiced_mark = 0x309C;

constexpr std::size_t line_number_offset = 2;
constexpr char16_t hex_digits[] = u"0123456789ABCDEF";
constexpr char16_t escape_open = u'{';
constexpr char16_t escape_close = u'}';
// Room in the scratch image for the record of the longest line: it is
// cleared before the next line could outgrow it.
constexpr std::size_t scratch_room = 16 * max_line_length;

// The characters that `size` bytes take as hex digits inside an escape.
std::size_t escape_width(std::size_t size) { return 2 * size; }

// The characters a piece saves when escaped, counted with the braces of an
// escape of its own; 0 for a piece that changes how the rest reads.
std::size_t saving(const piece& p) {
  const std::size_t escape = escape_width(p.size) + 2;
  if (p.effect != piece_effect::none || p.text.size() <= escape) return 0;
  return p.text.size() - escape;
}

// Appends `bytes` as a hex escape, inside the escape that ends the text if
// the piece before was one too.
void append_escape(std::u16string& text, std::string_view bytes, bool after_escape) {
  if (after_escape) text.pop_back();
  else text += escape_open;
  for (const char byte : bytes) {
    const auto value = static_cast<std::uint8_t>(byte);
    text += hex_digits[value >> 4];
    text += hex_digits[value & 0x0F];
  }
  text += escape_close;
}

// A kana and the sound mark after it are written as the one voiced kana,
// which the converter splits again.
void append_text(std::u16string& body, const std::u16string& text, bool after_escape,
                 const writable_characters& writable) {
  const bool mark = text.size() == 1 && (text[0] == voiced_mark || text[0] == semi_voiced_mark);
  if (mark && !after_escape && !body.empty()) {
    const char16_t voiced = voiced_kana(body.back(), text.front());
    if (voiced != 0 && writable(voiced)) {
      body.back() = voiced;
      return;
    }
  }
  body += text;
}

std::u16string line_head(unsigned line_number) {
  const std::string digits = std::to_string(line_number);
  return {digits.begin(), digits.end()};
}

bool fits(const std::u16string& head, const std::u16string& body) {
  return head.size() + 1 + body.size() + 1 <= max_line_length;
}

std::u16string joined(const std::u16string& head, const std::u16string& body) {
  return body.empty() ? head : head + u' ' + body;
}

}  // namespace

line_writer::line_writer(const writable_characters& writable) : writable_(writable) {}

listpack::tape_image& line_writer::scratch() {
  if (scratch_.length() + scratch_room > listpack::image_size_limit) scratch_.clear();
  return scratch_;
}

// Converts the whole line as the converter does and compares the record.
bool line_writer::reads_back(const std::u16string& line, const line_record& record) {
  listpack::tape_image& image = scratch();
  const std::size_t start = image.length();
  listpack::line_text text = line + u'\n';
  try {
    listpack::convert_line(text, image);
  } catch (const listpack::conversion_error&) {
    return false;
  }
  const std::size_t size = image.length() - start;
  const std::uint8_t* made = image.data() + start;
  const unsigned line_number = made[line_number_offset] | made[line_number_offset + 1] << 8;
  return size == record.tokens.size() + min_record_size && line_number == record.line_number &&
         std::string_view(reinterpret_cast<const char*>(made) + record_head_size, record.tokens.size()) ==
             record.tokens;
}

// Tokenises the text of a line after its number and compares the bytes.
bool line_writer::tokens_read_back(const std::u16string& text, std::string_view tokens) {
  listpack::tape_image& image = scratch();
  const std::size_t start = image.length() + 2;  // behind the length field
  listpack::line_text line = text;
  try {
    listpack::prepare_line(line);
    image.open_record();
    listpack::tokenize_line(line, 0, image);
  } catch (const listpack::conversion_error&) {
    return false;
  }
  const std::size_t size = image.record_count() - 2;
  const auto* made = reinterpret_cast<const char*>(image.data()) + start;
  return std::string_view(made, size) == tokens;
}

// The pieces to escape so that a line `excess` characters too long fits:
// those that save the most, just enough of them.
escape_plan line_writer::plan_escapes(const line_record& record, std::size_t excess) {
  std::vector<std::size_t> savings;
  scan_state state;
  for (std::size_t at = 0; at < record.tokens.size();) {
    const piece p = next_piece(record.tokens, at, state, writable_, numbers_);
    if (!p.text.empty()) state.apply(p.effect);
    if (const std::size_t s = saving(p); s > 0) savings.push_back(s);
    at += p.size;
  }
  std::sort(savings.begin(), savings.end(), std::greater<>());
  std::size_t saved = 0;
  for (std::size_t i = 0; i < savings.size(); ++i) {
    saved += savings[i];
    if (saved >= excess) {
      const auto larger = std::find(savings.begin(), savings.end(), savings[i]) - savings.begin();
      return {savings[i], i + 1 - static_cast<std::size_t>(larger)};
    }
  }
  return {1, savings.size()};  // not enough: every piece that saves anything
}

std::u16string line_writer::compose(const line_record& record, bool check_each_piece, escape_plan plan) {
  const std::string_view tokens = record.tokens;
  const std::u16string head = line_head(record.line_number);
  std::u16string body;
  scan_state state;
  bool after_escape = false;
  for (std::size_t at = 0; at < tokens.size();) {
    const piece p = next_piece(tokens, at, state, writable_, numbers_);
    const std::size_t end = at + p.size;
    bool natural = !p.text.empty() && !plan.takes(saving(p));
    // Past the longest line nothing converts back: no checks are worth it.
    if (natural && check_each_piece)
      natural = fits(head, body) && tokens_read_back(body + p.text, tokens.substr(0, end));
    if (natural) {
      append_text(body, p.text, after_escape, writable_);
      state.apply(p.effect);
    } else {
      append_escape(body, tokens.substr(at, p.size), after_escape);
    }
    after_escape = !natural;
    at = end;
  }
  return joined(head, body);
}

written_line line_writer::write(const line_record& record) {
  const std::u16string natural = compose(record, false, {});
  const bool natural_fits = natural.size() + 1 <= max_line_length;
  if (natural_fits && reads_back(natural, record)) return {natural, false};
  // Too long as it stands: the keywords that their escapes outdo most are
  // escaped, just enough of them.
  const escape_plan plan = natural_fits ? escape_plan{} : plan_escapes(record, natural.size() + 1 - max_line_length);
  std::u16string checked = compose(record, true, plan);
  if (checked.size() + 1 <= max_line_length && reads_back(checked, record)) return {checked, false};
  // Hex escapes alone always read back as they are.
  std::u16string escaped;
  append_escape(escaped, record.tokens, false);
  escaped = joined(line_head(record.line_number), record.tokens.empty() ? u"" : escaped);
  const bool escaped_fits = escaped.size() + 1 <= max_line_length;
  if (escaped_fits || natural_fits) return {escaped, !escaped_fits};
  return {natural, true};
}

}  // namespace tapelist
