// The line tokenizer: one left-to-right scan over the text of a line that
// stores keywords as tokens, constants in binary, line numbers after jumps as
// line-number references and literal text in the machine character code.
#include "listpack/tokenizer.h"

#include <algorithm>
#include <cstdint>

#include "listpack/char_class.h"
#include "listpack/charset.h"
#include "platform/encoding.h"
#include "listpack/error.h"
#include "listpack/keywords.h"
#include "listpack/number.h"

namespace listpack {
namespace {

constexpr character newline = u'\n';
constexpr character double_quote = u'"';
constexpr character colon = u':';
constexpr character apostrophe = u'\'';
constexpr character question_mark = u'?';
constexpr character escape_open = u'{';
constexpr character escape_close = u'}';

constexpr unsigned line_number_exponent_limit = 0x90;  // 2^16 and up is no line

constexpr std::uint8_t print_token = 0x8F;
constexpr std::uint8_t lprint_token = 0x90;
constexpr std::uint8_t data_token = 0x94;
constexpr std::uint8_t rem_token = 0x97;
constexpr std::uint8_t else_token = 0xC2;

constexpr std::uint8_t plain_first = 0x20;  // single characters kept outside literal text
constexpr std::uint8_t plain_last = 0x5D;

// Keyword tokens after which every constant is a line number.
constexpr std::uint8_t context_setting_tokens[] = {
    0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87,  // GOTO GOSUB GO RUN RETURN RESTORE RESUME LIST
    0x88, 0x89, 0x8A, 0x8B, 0x8C,                    // LLIST DELETE RENUM AUTO EDIT
    0xC2, 0xE2,                                      // ELSE THEN
};

// Keyword tokens that leave the line-number context as it was.
constexpr std::uint8_t context_keeping_tokens[] = {
    0xE0, 0xE4, 0xF8,  // TO SUB -
};

template <std::size_t n>
constexpr bool holds(const std::uint8_t (&tokens)[n], std::uint8_t token) {
  return std::find(tokens, tokens + n, token) != tokens + n;
}

std::uint8_t code_byte(character c) { return static_cast<std::uint8_t>(to_machine_code(c)); }

int hex_value(character c) {
  if (is_digit(c)) return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return c - u'A' + 10;
}

// The scan of one line: its text, the position and the line state, which
// starts cleared for every line.
class line_scan {
 public:
  line_scan(line_text& line, std::size_t start, tape_image& image, const line_context& context)
      : line_(line), end_(std::min(line.size(), line.find(u'\0'))), at_(start), image_(image), context_(context) {}

  void run() {
    while (at_ < end_) {
      character c = line_[at_];
      if (c == newline) return;
      if (c == yen_sign) line_[at_] = c = backslash;
      image_.check_size();
      if (c == escape_open) {
        read_hex_escape();
        continue;
      }
      if (c == double_quote) in_string_ = !in_string_;
      else if (!in_string_ && c == colon) in_data_ = false;
      if (in_string_ || in_rem_ || in_data_) store_literal(c);
      else if (!scan_number(c) && !scan_apostrophe(c) && !scan_keyword(c) && !scan_identifier(c)) store_other(c);
    }
  }

 private:
  [[noreturn]] void fail(const char* head) const { throw conversion_error{head, line_.substr(0, end_), ""}; }

  const character* text_at_q() const { return line_.c_str() + at_; }

  // Pairs of hex digits up to '}' become raw bytes; other characters are
  // passed over and an unpaired digit is dropped, each with a warning.
  void read_hex_escape() {
    bool high_pending = false;
    bool other_characters = false;
    unsigned byte = 0;
    for (++at_; at_ < end_ && line_[at_] != newline; ++at_) {
      const character c = line_[at_];
      if (c == escape_close) {
        ++at_;
        warn_about_escape(other_characters, high_pending, true);
        return;
      }
      if (!is_hex_digit(c)) {
        other_characters = true;
        continue;
      }
      byte = ((byte << 4) | hex_value(c)) & 0xFF;
      if (high_pending) image_.append(static_cast<std::uint8_t>(byte));
      high_pending = !high_pending;
    }
    warn_about_escape(other_characters, high_pending, false);
  }

  void warn_about_escape(bool other_characters, bool odd, bool closed) const {
    if (other_characters) context_.warn("hex escape holds characters other than hex digits (passed over)");
    if (odd) context_.warn("hex escape has an odd number of digits (the last one is dropped)");
    if (!closed) context_.warn("hex escape is not closed with '}' before the end of the line");
  }

  // A character from U+0080 up that the machine character table lacks (a
  // surrogate pair counts as one) ends the conversion unless the context
  // replaces it; `replacement` is then stored for it, when not 0. Returns
  // true when the character at the position was such a one, taken.
  bool take_unknown(character judged, std::uint8_t replacement) {
    if (judged < ascii_limit || has_machine_code(judged)) return false;
    char32_t code_point = judged;
    std::size_t units = 1;
    if (platform::is_high_surrogate(judged) && at_ + 1 < end_ && platform::is_low_surrogate(line_[at_ + 1])) {
      code_point = platform::code_point_of(judged, line_[at_ + 1]);
      units = 2;
    }
    if (!context_.replace_unknown) {
      unknown_character_error error;
      error.head = no_machine_character(code_point) + " in line " + std::to_string(context_.where.line) + "\n";
      error.line = context_.where.line;
      error.unknown = line_.substr(at_, units);
      error.dropped = replacement == 0;
      throw error;
    }
    if (replacement != 0) image_.append(replacement);
    context_.warn(no_machine_character(code_point) + (replacement != 0 ? "; stored as '?'" : "; dropped"));
    at_ += units;
    return true;
  }

  // Lower-case letters and hiragana go into a shifted run, everything else
  // by its machine code.
  void store_literal(character c) {
    if (static_cast<std::uint8_t>(shift_code(c)) == 0) {
      if (take_unknown(c, code_byte(question_mark))) return;
      image_.append(code_byte(c));
      ++at_;
      return;
    }
    image_.append(run_open);
    for (; at_ < end_; ++at_) {
      const auto shifted = static_cast<std::uint8_t>(shift_code(line_[at_]));
      if (shifted == 0) break;
      image_.append(shifted);
    }
    image_.append(run_close);
  }

  bool scan_number(character c) {
    if (!is_digit(c) && c != u'.' && c != u'&') return false;
    std::uint8_t token[number_token_size] = {};
    const std::size_t taken = encode_number(text_at_q(), token);
    if (at_ + taken < end_ && is_digit(line_[at_ + taken])) fail("cannot convert:\n");
    if (taken == 0) return false;
    if (line_number_context_) store_line_reference(token);
    else store_bytes(token, 1 + number_payload_size(token[0]));
    at_ += taken;
    return true;
  }

  void store_line_reference(const std::uint8_t* token) {
    const std::uint8_t type = token[0];
    if (type == double_type) {
      store_bytes(token, 1 + number_payload_size(type));
      return;
    }
    std::uint8_t reference[3] = {line_reference_type, token[1], token[2]};
    if (type <= small_integer_last_type) {
      reference[1] = static_cast<std::uint8_t>(type - 1);
      reference[2] = 0;
    } else if (type == single_type) {
      const unsigned number = line_number_of_single(token);
      reference[1] = static_cast<std::uint8_t>(number);
      reference[2] = static_cast<std::uint8_t>(number >> 8);
    }
    store_bytes(reference, sizeof reference);
  }

  // The integer part of a single-precision constant below 65536: the top 16
  // mantissa bits, leading 1 restored, shifted down by the exponent.
  unsigned line_number_of_single(const std::uint8_t* token) const {
    const unsigned exponent = token[1];
    if (exponent > line_number_exponent_limit) fail("cannot convert line number:\n");
    const unsigned mantissa = ((token[2] | 0x80u) << 8) | token[3];
    const unsigned shift = line_number_exponent_limit - exponent;
    return shift >= 16 ? 0 : mantissa >> shift;
  }

  bool scan_apostrophe(character c) {
    if (c != apostrophe) return false;
    image_.append(code_byte(colon));
    image_.append(code_byte(apostrophe));
    in_rem_ = true;
    ++at_;
    return true;
  }

  bool scan_keyword(character c) {
    std::uint8_t token[2] = {0, 0};
    std::size_t taken = match_keyword(text_at_q(), token);
    if (taken == 0) {
      if (c != question_mark) return false;
      token[0] = print_token;
      taken = 1;
    }
    if (token[0] == data_token) in_data_ = true;
    if (token[0] == rem_token) in_rem_ = true;
    if (token[0] == else_token) image_.append(code_byte(colon));
    if (holds(context_setting_tokens, token[0])) line_number_context_ = true;
    else if (!holds(context_keeping_tokens, token[0])) line_number_context_ = false;
    image_.append(token[0]);
    if (token[1] != 0) image_.append(token[1]);
    at_ += taken;
    return true;
  }

  // A name takes every following letter and digit, upper-cased; L? is LPRINT.
  bool scan_identifier(character c) {
    if (!is_letter(c)) return false;
    line_number_context_ = false;
    if (to_upper(c) == u'L' && at_ + 1 < end_ && to_upper(line_[at_ + 1]) == question_mark) {
      image_.append(lprint_token);
      at_ += 2;
      return true;
    }
    while (at_ < end_ && (is_letter(line_[at_]) || is_digit(line_[at_]))) {
      const character upper = to_upper(line_[at_]);
      if (take_unknown(upper, 0)) continue;
      image_.append(code_byte(upper));
      ++at_;
    }
    return true;
  }

  // Outside literal text only the plain characters are kept.
  void store_other(character c) {
    if (take_unknown(c, 0)) return;
    const std::uint8_t code = code_byte(c);
    if (code >= plain_first && code <= plain_last) {
      image_.append(code);
    } else {
      context_.warn("character " + code_point_name(c) + " outside strings, comments and DATA is dropped");
    }
    ++at_;
  }

  void store_bytes(const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) image_.append(bytes[i]);
  }

  line_text& line_;
  const std::size_t end_;  // the line's text ends at its first zero, if any
  std::size_t at_;         // the character being scanned
  tape_image& image_;
  const line_context& context_;
  bool in_string_ = false;
  bool in_rem_ = false;
  bool in_data_ = false;
  bool line_number_context_ = false;
};

}  // namespace

void tokenize_line(line_text& line, std::size_t start, tape_image& image, const line_context& context) {
  line_scan(line, start, image, context).run();
}

}  // namespace listpack
