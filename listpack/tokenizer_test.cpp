// Tokenising single lines into a record of a tape image and reading back the
// token bytes. Lines are given as the driver holds them after the pre-pass:
// voiced kana already split, half-width kana already folded, newline kept.
#include "listpack/error.h"
#include "listpack/normalize.h"
#include "listpack/tokenizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace listpack {
namespace {

using byte_list = std::vector<std::uint8_t>;

std::string hex(const std::uint8_t* first, const std::uint8_t* last) {
  std::string text;
  char cell[4];
  for (const std::uint8_t* p = first; p != last; ++p) {
    std::snprintf(cell, sizeof cell, "%02X ", *p);
    text += cell;
  }
  if (!text.empty()) text.pop_back();
  return text;
}

byte_list parse_hex(const std::string& text) {
  std::istringstream in(text);
  byte_list bytes;
  unsigned value;
  while (in >> std::hex >> value) bytes.push_back(static_cast<std::uint8_t>(value));
  return bytes;
}

// The token bytes of `line` from `start`, tokenised into a fresh record.
std::string tokens_of(line_text line, std::size_t start = 0) {
  tape_image image;
  image.open_record();
  tokenize_line(line, start, image);
  const std::uint8_t* record = image.data() + image.length();
  return hex(record + 2, record + image.record_count());
}

// The position after the line number and one space, as the driver finds it.
std::size_t text_start(const line_text& line) {
  std::size_t q = 0;
  while (q < line.size() && line[q] >= u'0' && line[q] <= u'9') ++q;
  return q < line.size() && line[q] == u' ' ? q + 1 : q;
}

// The lines of a listing file in UTF-8 (all within the BMP), one a line.
std::vector<line_text> utf8_lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<line_text> lines;
  for (std::string bytes; std::getline(in, bytes);) {
    line_text line;
    for (std::size_t i = 0; i < bytes.size();) {
      const auto lead = static_cast<unsigned char>(bytes[i]);
      const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
      char32_t c = length == 1 ? lead : lead & (length == 2 ? 0x1F : 0x0F);
      for (std::size_t k = 1; k < length; ++k) c = c << 6 | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
      line.push_back(static_cast<char16_t>(c));
      i += length;
    }
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> text_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The worked examples: a listing of one line per rule and the record each
// line gives (length, line number, token bytes, closing 0x00), shared with
// the end-to-end test of the built program.
TEST(tokenize_line, stores_the_records_of_the_worked_examples) {
  const std::string fixtures = FIXTURE_DIR "/listpack/";
  const std::vector<line_text> lines = utf8_lines(fixtures + "worked_records.bas");
  const std::vector<std::string> records = text_lines(fixtures + "worked_records.hex");
  ASSERT_EQ(lines.size(), records.size());
  ASSERT_FALSE(lines.empty());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    line_text line = lines[i] + u"\n";
    prepare_line(line);
    const byte_list record = parse_hex(records[i]);
    const std::size_t start = text_start(line);
    SCOPED_TRACE(records[i]);
    ASSERT_EQ(std::size_t{record[0]}, record.size());
    ASSERT_EQ(record[2] | record[3] << 8, std::stoi(std::string(line.begin(), line.begin() + start)));
    EXPECT_EQ(tokens_of(line, start), hex(record.data() + 4, record.data() + record.size() - 1));
  }
}

struct token_case {
  const char16_t* text;  // line text after the line number
  const char* tokens;
};

template <std::size_t n>
void expect_tokens(const token_case (&cases)[n]) {
  for (const token_case& c : cases) {
    const line_text line(c.text);
    SCOPED_TRACE(std::string(line.begin(), line.end()));
    EXPECT_EQ(tokens_of(line + u"\n"), c.tokens);
  }
}

TEST(tokenize_line, ends_the_line_at_its_newline_or_its_end) {
  // clang-format off
  const token_case cases[] = {
      {u"", ""},
      {u"\nPRINT", ""},
      {u"PRINT\nA", "8F"},
      {u"\"ab\ncd", "22 10 41 42 11"},
      {u"{41\n42}", "41"},
      {u"\"ab", "22 10 41 42 11"},
      {u"{414", "41"},
      {u"GOTO 10", "80 20 0B 0A 00"},
  };
  // clang-format on
  for (const token_case& c : cases) EXPECT_EQ(tokens_of(c.text), c.tokens);
  EXPECT_EQ(tokens_of(line_text(u"A\0B\n", 4)), "41");  // the text ends at a zero
}

TEST(tokenize_line, stores_literal_text_by_its_flags) {
  // clang-format off
  const token_case cases[] = {
      {u"PRINT \"A:PRINT", "8F 20 22 41 3A 50 52 49 4E 54"},     // unclosed string runs to the end
      {u"PRINT \"&O78", "8F 20 22 26 4F 37 38"},                  // no constant inside a string
      {u"REM \"X:Y\":Z", "97 20 22 58 3A 59 22 3A 5A"},           // quotes change nothing in REM text
      {u"DATA \"A:B\":PRINT", "94 20 22 41 3A 42 22 3A 8F"},      // a colon inside quotes keeps DATA
      {u"DATA A\":PRINT", "94 20 41 22 3A 50 52 49 4E 54"},       // an open quote keeps DATA to the end
      {u"DATA PRINT:PRINT", "94 20 50 52 49 4E 54 3A 8F"},
      {u"\"A\"B", "22 41 22 42"},                                 // the closing quote, then a name
      {u"'\"x\":PRINT", "3A 27 22 10 58 11 22 3A 50 52 49 4E 54"},  // REM text to the end of the line
      {u"\"あーい", "22 10 91 11 90 10 92 11"},                  // the prolonged sound mark breaks a run
      {u"\"\t\r", "22 09 0D"},
      {u"\"}", "22 7D"},
      {u"\"ア日", "22 91 70"},
  };
  // clang-format on
  expect_tokens(cases);
}

TEST(tokenize_line, stores_keywords_names_and_single_characters) {
  // clang-format off
  const token_case cases[] = {
      {u"?", "8F"},
      {u"PRINT", "8F"},
      {u"L?", "90"},
      {u"l?", "90"},
      {u"A?", "41 8F"},
      {u"L", "4C"},
      {u":ELSE", "3A 3A C2"},
      {u"ELSE", "3A C2"},
      {u"abc=1", "41 42 43 F4 02"},
      {u"A1", "41 31"},
      {u"A$", "41 24"},
      {u"BTOC", "42 54 4F 43"},
      {u"X=Y¥Z", "58 F4 59 FA 5A"},
      {u"\"¥\"", "22 5C 22"},
      {u"A\tB\r", "41 42"},                 // tab and carriage return dropped
      {u"A}_|", "41"},                      // characters outside 0x20-0x5D dropped
      {u"Aア日", "41"},                      // codes 0x80 and up dropped outside a string
      {u"A.B", "41 2E 42"},                 // a lone '.'
      {u"&X1", "26 58 31"},                 // a lone '&'
      {u"1.2.3", "15 81 19 99 99 99 15 7F 19 99 99 99"},
  };
  // clang-format on
  expect_tokens(cases);
}

TEST(tokenize_line, reads_hex_escapes_as_raw_bytes) {
  // clang-format off
  const token_case cases[] = {
      {u"REM {0D}", "97 20 0D"},
      {u"PRINT {414", "8F 20 41"},          // no closing brace, the odd digit dropped
      {u"{41 42", "41 42"},
      {u"{}", ""},
      {u"{G1H2}", "12"},
      {u"{aB}", "AB"},
      {u"PRINT {22}a", "8F 20 22 41"},      // a raw quote opens no string
      {u"DATA {3A}PRINT", "94 20 3A 50 52 49 4E 54"},  // a raw colon ends no DATA text
      {u"GOTO {20}10", "80 20 20 0B 0A 00"},
      {u"\"a{41}b", "22 10 41 11 41 10 42 11"},
  };
  // clang-format on
  expect_tokens(cases);
}

// The head of the error that `line` ends with, or "" when it converts.
std::string refusal_of(line_text line) {
  tape_image image;
  image.open_record();
  try {
    tokenize_line(line, 0, image, {nullptr, {"in.bas", 7}, false});
  } catch (const conversion_error& error) {
    return error.head;
  }
  return "";
}

// The token bytes and the warnings of `line` converted with --replace-unknown.
std::pair<std::string, std::vector<std::string>> replaced(line_text line) {
  tape_image image;
  image.open_record();
  diagnostics::warning_list warnings;
  tokenize_line(line, 0, image, {&warnings, {"in.bas", 7}, true});
  const std::uint8_t* record = image.data() + image.length();
  std::vector<std::string> texts;
  for (const diagnostics::warning& w : warnings.items()) {
    EXPECT_EQ(w.where.file, "in.bas");
    EXPECT_EQ(w.where.line, 7u);
    texts.push_back(w.text);
  }
  return {hex(record + 2, record + image.record_count()), texts};
}

TEST(tokenize_line, refuses_or_replaces_characters_the_machine_lacks) {
  const std::string stored = "; stored as '?'";
  const std::string dropped = "; dropped";
  struct unknown_case {
    const char16_t* line;
    const char* refusal;  // "" when the line converts
    const char* replaced_tokens;
    std::vector<std::string> warnings;
  };
  // clang-format off
  const unknown_case cases[] = {
      // Once stored as its low byte 0x22, a quote that ended the string.
      {u"A$=\"漢\":B=1", "no machine character for U+6F22 in line 7\n", "41 24 F4 22 3F 22 3A 42 F4 02",
       {"no machine character for U+6F22" + stored}},
      {u"REM \uFFFD", "no machine character for U+FFFD in line 7\n", "97 20 3F",
       {"no machine character for U+FFFD" + stored}},
      {u"REM \U0001F600!", "no machine character for U+1F600 in line 7\n", "97 20 3F 21",
       {"no machine character for U+1F600" + stored}},
      {u"A漢=1", "no machine character for U+6F22 in line 7\n", "41 F4 02",
       {"no machine character for U+6F22" + dropped}},
      {u"Xß=1", "no machine character for U+00DF in line 7\n", "58 F4 02",
       {"no machine character for U+00DF" + dropped}},
      {u"é=1", "no machine character for U+00C9 in line 7\n", "F4 02",  // judged upper-cased
       {"no machine character for U+00C9" + dropped}},
      {u"A=1あ", "no machine character for U+3042 in line 7\n", "41 F4 02",
       {"no machine character for U+3042" + dropped}},
      // Known characters, and what a hex escape passes over, convert as before.
      {u"\"a_日ア", "", "22 10 41 11 5F 70 91", {}},
      {u"{漢41}", "", "41", {"hex escape holds characters other than hex digits (passed over)"}},
  };
  // clang-format on
  for (const unknown_case& c : cases) {
    SCOPED_TRACE(std::string(c.replaced_tokens));
    EXPECT_EQ(refusal_of(c.line), c.refusal);
    const auto [tokens, warnings] = replaced(c.line);
    EXPECT_EQ(tokens, c.replaced_tokens);
    EXPECT_EQ(warnings, c.warnings);
  }
}

TEST(tokenize_line, warns_about_what_it_drops_or_reads_doubtfully) {
  const std::string dropped = " outside strings, comments and DATA is dropped";
  // clang-format off
  const std::pair<const char16_t*, std::vector<std::string>> cases[] = {
      {u"A\tB_|ア", {"character U+0009" + dropped, "character U+005F" + dropped,
                     "character U+007C" + dropped, "character U+30A2" + dropped}},
      {u"\"\t_|ア", {}},  // literal text keeps them all
      {u"{4G1}", {"hex escape holds characters other than hex digits (passed over)"}},
      {u"{414}", {"hex escape has an odd number of digits (the last one is dropped)"}},
      {u"{41", {"hex escape is not closed with '}' before the end of the line"}},
      {u"{4\n", {"hex escape has an odd number of digits (the last one is dropped)",
                 "hex escape is not closed with '}' before the end of the line"}},
      {u"{41}", {}},
  };
  // clang-format on
  for (const auto& [line, expected] : cases) {
    line_text text = line;
    tape_image image;
    image.open_record();
    diagnostics::warning_list warnings;
    tokenize_line(text, 0, image, {&warnings, {"in.bas", 3}, false});
    std::vector<std::string> texts;
    for (const diagnostics::warning& w : warnings.items()) texts.push_back(w.text);
    EXPECT_EQ(texts, expected);
  }
}

TEST(tokenize_line, makes_line_number_references_in_their_context) {
  // clang-format off
  const token_case cases[] = {
      {u"GOTO 65535", "80 20 0B FF FF"},
      {u"GOTO 0", "80 20 0B 00 00"},
      {u"GOTO 9", "80 20 0B 09 00"},
      {u"GOTO &H10", "80 20 0B 10 00"},
      {u"GOTO 32767", "80 20 0B FF 7F"},
      {u"GOTO 32768", "80 20 0B 00 80"},
      {u"GOTO .5", "80 20 0B 00 00"},
      {u"GOTO 1E-30", "80 20 0B 00 00"},
      {u"ON X GOTO 10,20,30", "9D 20 58 20 80 20 0B 0A 00 2C 0B 14 00 2C 0B 1E 00"},
      {u"GOTO A 10", "80 20 41 20 12 0A 00"},          // a name clears the context
      {u"GOTO 10:PRINT 10", "80 20 0B 0A 00 3A 8F 20 12 0A 00"},
      {u"THEN ?10", "E2 20 8F 12 0A 00"},
      {u"THEN CHR$(10)", "E2 20 FF A0 28 12 0A 00 29"},  // a two-byte token clears it
      {u"GO SUB 100", "82 20 E4 20 0B 64 00"},          // SUB keeps it
      {u"GOTO'10", "80 3A 27 31 30"},
      {u"RESTORE 100", "85 20 0B 64 00"},
  };
  // clang-format on
  expect_tokens(cases);
}

TEST(tokenize_line, replaces_the_yen_signs_it_examines) {
  line_text line = u"A$=\"¥\"+B$¥{¥}\n";
  tape_image image;
  image.open_record();
  tokenize_line(line, 0, image);
  EXPECT_EQ(line, u"A$=\"\\\"+B$\\{¥}\n");  // the escape's own characters are passed over
}

struct failure_case {
  const char16_t* text;  // line text after "10 "
  const char* head;
  const char16_t* shown;  // the text of the message
  const char* tail;
};

TEST(tokenize_line, fails_with_the_line_in_the_message) {
  const failure_case cases[] = {
      {u"A=&O78", "cannot convert:\n", u"10 A=&O78\n", ""},
      {u"A=&B102", "cannot convert:\n", u"10 A=&B102\n", ""},
      {u"A=12%3", "cannot convert:\n", u"10 A=12%3\n", ""},
      {u"A=1#2", "cannot convert:\n", u"10 A=1#2\n", ""},
      {u"A$=\"¥\"+&O78¥", "cannot convert:\n", u"10 A$=\"\\\"+&O78¥\n", ""},
      {u"GOTO 65536", "cannot convert line number:\n", u"10 GOTO 65536\n", ""},
      {u"THEN 1E10", "cannot convert line number:\n", u"10 THEN 1E10\n", ""},
      {u"A=&H10000", "over flow: ", u"&H10000", "\n"},
  };
  for (const failure_case& c : cases) {
    line_text line = u"10 " + line_text(c.text) + u"\n";
    SCOPED_TRACE(c.head);
    tape_image image;
    image.open_record();
    try {
      tokenize_line(line, 3, image);
      ADD_FAILURE() << "no error";
    } catch (const conversion_error& error) {
      EXPECT_EQ(error.head, c.head);
      EXPECT_EQ(error.text, c.shown);
      EXPECT_EQ(error.tail, c.tail);
    }
  }
}

// An image whose assembled bytes (image length plus record count) reach
// `assembled`, with a record in progress.
tape_image image_filled_to(std::size_t assembled) {
  tape_image image;
  image.open_record();
  while (image.length() + image.record_count() < assembled) image.append(0xEE);
  return image;
}

constexpr std::size_t last_store = image_size_limit;  // the highest offset ever written

struct size_case {
  const char* name;
  std::size_t assembled;
  line_text text;
};

TEST(tokenize_line, stops_an_image_that_would_outgrow_its_buffer) {
  // The long texts are appended: g++ 12 warns falsely of a copy out of
  // bounds for literal + string.
  const size_case cases[] = {
      {"before a character that stores nothing", last_store + 1, u"\t"},
      {"before an empty escape", last_store + 1, u"{}"},
      {"inside a hex escape", last_store - 20, line_text(u"{").append(60, u'A').append(u"}")},
      {"inside a shifted run", last_store - 20, line_text(u"\"").append(60, u'a')},
      {"inside an identifier", last_store - 20, line_text(60, u'A')},
      {"inside a number token", last_store, u"1.5"},
  };
  for (const size_case& c : cases) {
    SCOPED_TRACE(c.name);
    tape_image image = image_filled_to(c.assembled);
    line_text line = c.text + u"\n";
    try {
      tokenize_line(line, 0, image);
      ADD_FAILURE() << "no error";
    } catch (const conversion_error& error) {
      EXPECT_EQ(error.head, "too large size\n");
      EXPECT_EQ(error.text, u"");
      EXPECT_EQ(error.tail, "");
    }
    EXPECT_LE(image.length() + image.record_count(), last_store + 1);
    EXPECT_TRUE(std::all_of(image.data() + last_store + 1, image.data() + image_buffer_size,
                            [](std::uint8_t byte) { return byte == 0; }));
  }
}

TEST(tokenize_line, fills_the_image_up_to_its_limit) {
  tape_image image = image_filled_to(last_store);
  line_text line = u"A\n";
  tokenize_line(line, 0, image);
  EXPECT_EQ(image.data()[last_store], 0x41);

  tape_image full = image_filled_to(last_store + 1);
  line_text newline_only = u"\n";
  EXPECT_NO_THROW(tokenize_line(newline_only, 0, full));  // no character is examined
}

}  // namespace
}  // namespace listpack
