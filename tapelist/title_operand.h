// The title to give listpack so that it writes an image's name field again
// byte for byte, printed by --title.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tapelist/name_text.h"

namespace tapelist {

enum class title_mode { as_typed, machine };  // listpack without or with --machine-title

struct title_choice {
  std::string operand;  // the title: the name's bytes, or its characters in the encoding of the reader
  title_mode mode = title_mode::as_typed;
  name_form form = name_form::ascii;
  std::vector<std::string> problems;  // why no title gives this name field back
};

// A name in machine characters that the reader's encoding carries is given
// as those characters (with --machine-title), any other name as its bytes.
title_choice title_of(std::string_view name_field, name_reader& names);

// How to give the title to listpack, for a note; empty for an ASCII name,
// which is the same either way.
std::string title_note(const title_choice& choice);

}  // namespace tapelist
