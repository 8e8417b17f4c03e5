// Reading a listing: the input file, its bytes split into lines at 0x0A, and
// each line decoded from the listing's encoding into listing characters
// (UTF-16 code units). Also the way back, for lines shown in messages.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "listpack/character.h"
#include "platform/encoding.h"
#include "listpack/error.h"

namespace listpack {

// The longest line the reader hands on, in characters. The rest of a longer
// line is dropped: such a line is only ever shown in a "too long line"
// message, which holds its first 1023 characters.
constexpr std::size_t max_line_units = 1023;

// Passed over at the start of a listing.
constexpr character byte_order_mark = u'\uFEFF';

// The most of a listing's bytes kept for the hint of a decoding failure.
constexpr std::size_t max_kept_listing = std::size_t{16} << 20;

// True when the system can convert between `codeset` and listing characters.
bool can_open_codeset(const std::string& codeset);

// True when all of `bytes` decodes in `codeset`, which the system has, without a
// NUL character.
bool decodes_whole(const std::string& codeset, std::string_view bytes);

// "cannot decode line N\n", with what the hint after it names: the column
// (from 1, in bytes) and value of the byte that stopped the decoding, and
// the listing's bytes (all of them, unless it is longer than
// max_kept_listing).
struct decode_error : conversion_error {
  std::size_t line = 0;
  std::size_t column = 0;
  unsigned byte = 0;
  std::string listing;
};

// Converters between one byte encoding and listing characters.
class text_codec {
 public:
  // Throws conversion_error {"cannot set locale\n"} when the system lacks
  // `codeset`.
  explicit text_codec(const std::string& codeset);

  // Decodes `bytes` into `text`. False when they hold a sequence that is not
  // valid in the encoding. With `cut` the bytes are the head of a longer
  // line, and a character left incomplete at their end is dropped. On a
  // failure `stopped_at`, when given, receives the offset of the first byte
  // that did not decode.
  bool decode(std::string_view bytes, line_text& text, bool cut = false, std::size_t* stopped_at = nullptr);

  // `text` in the encoding, with '?' for each character it lacks.
  std::string encode(const line_text& text);

 private:
  platform::text_converter converter_;
};

// The input operand opened for reading in binary mode: the named file, or
// standard input for "-". A named file is closed with this value.
class input_file {
 public:
  // Throws conversion_error {"cannot open NAME\n"}, or {"cannot read NAME\n"}
  // for a directory.
  explicit input_file(const std::string& name);
  ~input_file();
  input_file(const input_file&) = delete;
  input_file& operator=(const input_file&) = delete;

  std::FILE* get() const { return file_; }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::FILE* file_;
};

// Reads a listing line by line. A line ends with 0x0A; a CR directly before
// it, or as the last byte of the input, belongs to the line end, and a 0x1A
// as the last byte of the input is the end-of-file mark of old systems. A
// byte-order mark at the start of the input is passed over.
class listing_reader {
 public:
  // `name` is the operand as typed, for messages.
  listing_reader(std::FILE* file, std::string name, text_codec& codec);

  // The next line, with its newline when it has one, cut to max_line_units;
  // false when the input is used up. Throws conversion_error
  // {"cannot read NAME\n"} on a read error and decode_error for a line that
  // is not valid in the encoding or that decodes to U+0000.
  bool read_line(line_text& line);

  // The number of the line read last, counted from 1.
  std::size_t line_number() const { return line_number_; }

  // The whole listing, for the note after a failure: the bytes read so far
  // and the rest of the input, which this reads; empty when they come to
  // max_kept_listing or more.
  std::string whole_listing();

 private:
  std::FILE* file_;
  std::string name_;
  text_codec& codec_;
  [[noreturn]] void fail_to_decode(std::size_t column, unsigned byte);

  std::string bytes_;  // the line being read, reused for every line
  std::string kept_;   // the bytes read so far, for the hint of a failure
  std::size_t line_number_ = 0;
};

}  // namespace listpack
