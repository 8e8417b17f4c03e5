// Reading token bytes back as text, one piece at a time: keywords from the
// shared keyword tables, constants through the number texts, literal bytes
// and shifted runs through the machine character table.
#include "tapelist/pieces.h"

#include <cstdint>
#include <utility>

#include "listpack/charset.h"
#include "listpack/keywords.h"
#include "listpack/normalize.h"
#include "listpack/number.h"
#include "tapelist/number_text.h"

namespace tapelist {

namespace {

using listpack::run_close;
using listpack::run_open;
constexpr std::uint8_t colon = 0x3A;
constexpr std::uint8_t apostrophe = 0x27;
constexpr std::uint8_t question_mark = 0x3F;
constexpr std::uint8_t first_keyword = 0x80;
constexpr std::uint8_t fe_prefix = 0xFE;
constexpr std::uint8_t ff_prefix = 0xFF;
constexpr std::uint8_t data_token = 0x94;
constexpr std::uint8_t rem_token = 0x97;
constexpr std::uint8_t else_token = 0xC2;
constexpr std::uint8_t plain_first = 0x20;  // characters kept outside literal text
constexpr std::uint8_t plain_last = 0x5D;

constexpr char16_t first_lower_case = u'a';
constexpr char16_t first_upper_case = u'A';
constexpr std::uint8_t last_shifted_letter = 0x5A;
constexpr char16_t katakana_offset = 0x60;  // a hiragana lies this far below its katakana
constexpr char16_t first_hiragana = 0x3041;
constexpr char16_t last_hiragana = 0x3096;
constexpr char16_t first_voiced_kana = 0x304C;      // が
constexpr char16_t last_voiced_kana = 0x30F4;       // ヴ
constexpr char16_t first_voiced_katakana = 0x30AC;  // ガ to ヴ, written for a kana and its mark
constexpr char16_t last_voiced_katakana = 0x30F4;
constexpr char16_t ascii_first = 0x20;
constexpr char16_t ascii_last = 0x7E;
constexpr unsigned code_count = 256;

std::uint8_t byte_at(std::string_view tokens, std::size_t at) { return static_cast<std::uint8_t>(tokens[at]); }

piece character_piece(char16_t c, const writable_characters& writable) {
  if (c == 0 || !writable(c)) return {1, {}};
  piece p{1, std::u16string(1, c)};
  if (c == u'"') p.effect = piece_effect::quote;
  if (c == u':') p.effect = piece_effect::colon;
  return p;
}

// The character a byte stands for inside a shifted run, or 0.
char16_t shifted_character(std::uint8_t byte) {
  if (byte >= first_upper_case && byte <= last_shifted_letter)
    return static_cast<char16_t>(byte - first_upper_case + first_lower_case);
  const char16_t katakana = listpack::machine_character(byte);
  const char16_t hiragana = static_cast<char16_t>(katakana - katakana_offset);
  if (katakana == 0 || hiragana < first_hiragana || hiragana > last_hiragana) return 0;
  return listpack::shift_code(hiragana) == byte ? hiragana : 0;
}

// 0x10, shift codes, 0x11: the lower-case letters and hiragana they stand
// for. A run that is empty, unclosed or holds another byte has no text.
piece shifted_run(std::string_view tokens, std::size_t at, const writable_characters& writable) {
  std::u16string text;
  for (std::size_t i = at + 1; i < tokens.size(); ++i) {
    const std::uint8_t byte = byte_at(tokens, i);
    if (byte == run_close) {
      if (text.empty()) break;
      return {i + 1 - at, text};
    }
    const char16_t c = shifted_character(byte);
    if (c == 0 || !writable(c)) break;
    text += c;
  }
  return {1, {}};
}

bool is_number_type(std::uint8_t byte) {
  return (byte >= listpack::small_integer_first_type && byte <= listpack::small_integer_last_type) ||
         listpack::number_payload_size(byte) > 0;
}

piece number_piece(std::string_view tokens, std::size_t at, number_texts& numbers) {
  const std::uint8_t type = byte_at(tokens, at);
  const std::size_t size = 1 + listpack::number_payload_size(type);
  if (at + size > tokens.size()) return {1, {}};  // cut short by the record's end
  std::uint8_t token[listpack::number_token_size] = {};
  for (std::size_t i = 0; i < size; ++i) token[i] = byte_at(tokens, at + i);
  return {size, numbers.text(token, size)};
}

std::u16string keyword_piece_text(std::uint8_t first, std::uint8_t second) {
  const std::string_view word = listpack::keyword_text(first, second);
  return {word.begin(), word.end()};
}

piece keyword_piece(std::string_view tokens, std::size_t at) {
  const std::uint8_t first = byte_at(tokens, at);
  if (first == fe_prefix || first == ff_prefix) {
    if (at + 1 >= tokens.size()) return {1, {}};
    return {2, keyword_piece_text(first, byte_at(tokens, at + 1))};
  }
  // ELSE always follows a colon of its own, which its text brings back.
  if (first == else_token) return {1, {}};
  piece p{1, keyword_piece_text(first, 0)};
  if (first == data_token) p.effect = piece_effect::starts_data;
  if (first == rem_token) p.effect = piece_effect::starts_rem;
  return p;
}

piece statement_piece(std::string_view tokens, std::size_t at, const writable_characters& writable,
                      number_texts& numbers) {
  const std::uint8_t byte = byte_at(tokens, at);
  if (byte == colon && at + 1 < tokens.size()) {
    // The colon the tokenizer stores before ELSE and the apostrophe comment.
    const std::uint8_t next = byte_at(tokens, at + 1);
    if (next == else_token) return {2, keyword_piece_text(else_token, 0)};
    if (next == apostrophe) return {2, u"'", piece_effect::starts_rem};
  }
  if (is_number_type(byte)) return number_piece(tokens, at, numbers);
  if (byte >= first_keyword) return keyword_piece(tokens, at);
  // A lone apostrophe reads back with a colon, a question mark as PRINT.
  if (byte == apostrophe || byte == question_mark || byte < plain_first || byte > plain_last) return {1, {}};
  return character_piece(listpack::machine_character(byte), writable);
}

}  // namespace

piece literal_piece(std::string_view tokens, std::size_t at, const writable_characters& writable) {
  const std::uint8_t byte = byte_at(tokens, at);
  if (byte == run_open) return shifted_run(tokens, at, writable);
  return character_piece(listpack::machine_character(byte), writable);
}

// The converter's own split, the other way round.
char16_t voiced_kana(char16_t base, char16_t mark) {
  static const auto table = [] {
    std::vector<std::pair<std::u16string, char16_t>> pairs;
    for (char16_t c = first_voiced_kana; c <= last_voiced_kana; ++c) {
      listpack::character parts[2];
      if (listpack::split_voiced_kana(c, parts)) pairs.push_back({{parts[0], parts[1]}, c});
    }
    return pairs;
  }();
  for (const auto& [parts, voiced] : table)
    if (parts[0] == base && parts[1] == mark) return voiced;
  return 0;
}

std::vector<char16_t> writable_characters::candidates() {
  std::vector<char16_t> all;
  for (char16_t c = ascii_first; c <= ascii_last; ++c) all.push_back(c);
  for (unsigned code = 0; code < code_count; ++code)
    if (char16_t c = listpack::machine_character(code); c >= 0x80) all.push_back(c);
  for (char16_t c = first_hiragana; c <= last_hiragana; ++c) all.push_back(c);
  for (char16_t c = first_voiced_katakana; c <= last_voiced_katakana; ++c) all.push_back(c);
  return all;
}

void scan_state::apply(piece_effect effect) {
  switch (effect) {
    case piece_effect::quote: in_string = !in_string; break;
    case piece_effect::colon:
      if (!in_string) in_data = false;
      break;
    case piece_effect::starts_data: in_data = true; break;
    case piece_effect::starts_rem: in_rem = true; break;
    case piece_effect::none: break;
  }
}

piece next_piece(std::string_view tokens, std::size_t at, const scan_state& state, const writable_characters& writable,
                 number_texts& numbers) {
  return state.literal() ? literal_piece(tokens, at, writable) : statement_piece(tokens, at, writable, numbers);
}

}  // namespace tapelist
