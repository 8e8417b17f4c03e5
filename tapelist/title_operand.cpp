// listpack stores a title's first 16 bytes, ASCII letters upper-cased, and
// fills the rest of the field up to offset 17 with spaces; with
// --machine-title it stores the title's characters as machine characters,
// as in the listing's literal text. The name a title gives back is checked
// against those rules.
#include "tapelist/title_operand.h"

#include <algorithm>
#include <cstdio>

#include "listpack/charset.h"
#include "listpack/normalize.h"
#include "common/tape_layout.h"

namespace tapelist {

namespace {

constexpr std::size_t title_limit = 16;
using listpack::run_close;
using listpack::run_open;

bool is_lower_case(char16_t c) { return c >= u'a' && c <= u'z'; }

bool is_shifted_run(const name_piece& p) {
  return p.bytes.size() > 1 && p.bytes.front() == run_open && p.bytes.back() == run_close;
}

// Every character read back as itself: listpack folds no width of it and
// leaves no letter lower-case, and it makes one run of two that meet.
bool reads_back(const name_reading& reading) {
  if (!reading.whole()) return false;
  for (std::size_t i = 0; i < reading.pieces.size(); ++i) {
    const name_piece& p = reading.pieces[i];
    if (i > 0 && is_shifted_run(p) && is_shifted_run(reading.pieces[i - 1])) return false;
    for (const char16_t c : p.characters)
      if (is_lower_case(c) || listpack::fold_width(c) != c) return false;
  }
  return true;
}

void check_bytes(std::string_view field, std::string_view name, title_choice& choice) {
  const auto last = static_cast<unsigned char>(field[title_limit]);
  if (last != tape_layout::name_filler) {
    char text[96];
    std::snprintf(text, sizeof text, "the name field ends in 0x%02X, where listpack always stores a space", last);
    choice.problems.push_back(text);
  }
  if (name.find('\0') != std::string_view::npos)
    choice.problems.push_back("the name holds a NUL byte, which no command line carries");
  if (choice.mode == title_mode::as_typed &&
      std::any_of(name.begin(), name.end(), [](char c) { return is_lower_case(static_cast<unsigned char>(c)); }))
    choice.problems.push_back("the name holds lower-case letters, which listpack upper-cases");
  if (name.size() > 1 && name.front() == '-')
    choice.problems.push_back("the title begins with '-', which listpack takes for an option");
}

}  // namespace

title_choice title_of(std::string_view name_field, name_reader& names) {
  title_choice choice;
  const std::string_view name = name_without_filler(name_field.substr(0, title_limit));
  const name_reading reading = names.read(name);
  choice.form = reading.form;
  if (reading.form == name_form::machine && reads_back(reading)) {
    choice.mode = title_mode::machine;
    for (const name_piece& p : reading.pieces) choice.operand += p.text;
  } else {
    choice.operand = name;
  }
  check_bytes(name_field, name, choice);
  return choice;
}

std::string title_note(const title_choice& choice) {
  if (choice.mode == title_mode::machine)
    return "the name is in the machine's characters; give this title to listpack with --machine-title";
  if (choice.form == name_form::typed_utf8)
    return "the name holds a title's bytes as typed in UTF-8; give this title to listpack without "
           "--machine-title";
  if (choice.form == name_form::machine)
    return "the name holds bytes without a character here; this title is those bytes: give it to "
           "listpack without --machine-title";
  return {};
}

}  // namespace tapelist
