// The name field of an information block read as text: how the name was
// most likely written, and its characters in an encoding of the user's.
// Only standard headers here, so that beepread can include it beside
// headers of its own that share the converter's file names.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tapelist {

// Printable ASCII; the bytes of a title typed outside ASCII in UTF-8, which
// listpack stores as they are; or the machine's own character code.
enum class name_form { ascii, typed_utf8, machine };

// One byte of the name, or the bytes of one kana with its sound mark or of
// one shifted run.
struct name_piece {
  std::string_view bytes;     // of the name given to the reader
  std::u16string characters;  // empty when no character stands for them
  std::string text;           // the characters in the reader's encoding
};

struct name_reading {
  name_form form = name_form::ascii;
  std::vector<name_piece> pieces;
  bool whole() const;  // every byte has a character
};

class name_reader {
 public:
  // `codeset`: the encoding of the text, one the converter's codec opens.
  explicit name_reader(const std::string& codeset);
  ~name_reader();
  name_reader(const name_reader&) = delete;
  name_reader& operator=(const name_reader&) = delete;

  // `name`, the field without its filler. ASCII and UTF-8 names come one
  // piece per byte, printable ASCII with its character; machine names as
  // the machine characters that the encoding carries, each kana and sound
  // mark as one voiced kana, the rest without characters.
  name_reading read(std::string_view name);

  std::string encode(const std::u16string& characters);
  const std::string& codeset() const { return codeset_; }

 private:
  struct state;
  std::string codeset_;
  std::unique_ptr<state> state_;
};

// The name in a name field: the field without the filler spaces at its end.
std::string_view name_without_filler(std::string_view field);

// The encoding listpack reads a listing in when no option names one: the
// locale's, or UTF-8 where that is plain ASCII or unknown.
std::string locale_codeset();

}  // namespace tapelist
