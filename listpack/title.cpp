// The title in machine characters: each character as typed becomes the bytes
// the tokenizer stores for it in literal text, and the name is cut only
// where a whole character ends.
#include "listpack/title.h"

#include <cstddef>
#include <cstdint>

#include "listpack/character.h"
#include "listpack/charset.h"
#include "platform/encoding.h"
#include "listpack/error.h"
#include "listpack/normalize.h"

namespace listpack {
namespace {

constexpr character question_mark = u'?';

// The machine bytes of a title, built one character as typed at a time.
class title_bytes {
 public:
  // Appends one character of the pre-pass; a character with a shift code
  // joins (or opens) a shifted run, any other closes it.
  void add(character c) {
    const auto shifted = static_cast<std::uint8_t>(shift_code(c));
    if (shifted != 0) {
      if (!in_run_) bytes_ += static_cast<char>(run_open);
      in_run_ = true;
      bytes_ += static_cast<char>(shifted);
      return;
    }
    if (in_run_) bytes_ += static_cast<char>(run_close);
    in_run_ = false;
    bytes_ += static_cast<char>(to_machine_code(c) & 0xFF);
  }

  // The bytes so far with an open run closed.
  std::size_t closed_size() const { return bytes_.size() + (in_run_ ? 1 : 0); }
  std::string closed() const { return in_run_ ? bytes_ + static_cast<char>(run_close) : bytes_; }

 private:
  std::string bytes_;
  bool in_run_ = false;
};

bool is_sound_mark(character c) { return c == voiced_sound_mark || c == semi_voiced_sound_mark; }

// A character the machine lacks: refused, or stored as '?' with a warning.
void take_unknown(const line_text& unknown, char32_t code_point, bool replace_unknown, title_bytes& name,
                  diagnostics::warning_list& warnings) {
  if (!replace_unknown) {
    unknown_character_error error;
    error.head = no_machine_character(code_point) + " in the title\n";
    error.unknown = unknown;
    throw error;
  }
  warnings.add(no_machine_character(code_point) + " in the title; stored as '?'");
  name.add(question_mark);
}

// A title character as the tokenizer's pre-pass and literal text take it,
// but with ASCII letters upper-cased as a typed title's are.
character title_form(character c) {
  c = fold_width(c);
  if (c == yen_sign) return backslash;
  if (c >= u'a' && c <= u'z') return static_cast<character>(c - u'a' + u'A');
  return c;
}

}  // namespace

tape_title machine_title(const std::string& typed, text_codec& codec, bool replace_unknown,
                         diagnostics::warning_list& warnings) {
  line_text text;
  std::size_t stopped_at = 0;
  if (!codec.decode(typed, text, false, &stopped_at)) {
    decode_error error;
    error.head = "cannot decode the title\n";
    error.column = stopped_at + 1;
    error.byte = static_cast<unsigned char>(typed[stopped_at]);
    throw error;
  }
  if (text.empty()) warnings.add("the title is empty");

  title_bytes name;
  std::string stored;  // the longest head of whole characters that fits
  std::size_t characters = 0;
  std::size_t stored_characters = 0;
  for (std::size_t at = 0; at < text.size(); ++characters) {
    // A character as typed: one unit, a surrogate pair, or a kana with the
    // sound mark typed after it, which the cut must not part.
    std::size_t end = at + 1;
    if (end < text.size() && platform::is_high_surrogate(text[at]) && platform::is_low_surrogate(text[end])) ++end;
    while (end < text.size() && is_sound_mark(fold_width(text[end]))) ++end;
    for (; at < end; ++at) {
      if (platform::is_high_surrogate(text[at]) && at + 1 < end) {
        take_unknown(text.substr(at, 2), platform::code_point_of(text[at], text[at + 1]), replace_unknown, name,
                     warnings);
        ++at;
        continue;
      }
      character parts[2] = {text[at], 0};
      const std::size_t part_count = split_voiced_kana(parts[0], parts) ? 2 : 1;
      for (std::size_t i = 0; i < part_count; ++i) {
        const character c = title_form(parts[i]);
        if (is_machine_character(c)) name.add(c);
        else take_unknown(text.substr(at, 1), c, replace_unknown, name, warnings);
      }
    }
    if (name.closed_size() <= title_limit) {
      stored = name.closed();
      stored_characters = characters + 1;
    }
  }
  if (stored_characters < characters) {
    warnings.add("the title takes " + std::to_string(name.closed_size()) + " bytes in machine characters; its first " +
                 std::to_string(stored_characters) + " characters, " + std::to_string(stored.size()) +
                 " bytes, are stored");
  }
  tape_title result(stored);
  result.machine_codes = true;
  return result;
}

}  // namespace listpack
