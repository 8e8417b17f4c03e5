// The listing's byte encodings: conversion to and from UTF-16 code units,
// and the encoding the user's system works in. The system's own converters
// do the work (iconv, or the Windows code-page functions).
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {

// The halves of a character beyond the first 65536, as UTF-16 writes it.
inline bool is_high_surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool is_low_surrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
inline char32_t code_point_of(char16_t high, char16_t low) {
  return 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (low - 0xDC00);
}

// The encoding of text the user's system expects: the locale's codeset, or
// on Windows the console's code page. Names as text_converter takes them.
std::string system_codeset();

// Whether a text_converter can be made for `codeset`.
bool can_convert(const std::string& codeset);

// Converts between one byte encoding and UTF-16 code units.
class text_converter {
 public:
  // Check can_convert(codeset) first; a converter for a codeset the system
  // lacks refuses every decode and encodes to nothing.
  explicit text_converter(const std::string& codeset);
  ~text_converter();
  text_converter(const text_converter&) = delete;
  text_converter& operator=(const text_converter&) = delete;

  // Decodes `bytes` into `text`. False when they hold a sequence that is not
  // valid in the encoding. With `cut` the bytes are the head of a longer
  // text, and a character left incomplete at their end is dropped. On a
  // failure `stopped_at`, when given, receives the offset of the first byte
  // that did not decode.
  bool decode(std::string_view bytes, std::u16string& text, bool cut = false, std::size_t* stopped_at = nullptr);

  // `text` in the encoding, with '?' for each character it lacks (a lone
  // surrogate included).
  std::string encode(std::u16string_view text);

 private:
  struct state;
  std::unique_ptr<state> state_;
};

}  // namespace platform
