// The interpreter's keyword vocabulary: the one-byte, FE and FF keyword
// tables, and the matcher that finds the keyword at a position of a line.
#include "listpack/keywords.h"

#include <array>
#include <string_view>

#include "listpack/char_class.h"

namespace listpack {
namespace {

constexpr std::string_view empty;  // a code the interpreter leaves unused

// Entry i has the token 0x80 + i.
constexpr std::array<std::string_view, 126> one_byte_keywords = {
    /* 0x80 */ "GOTO",    "GOSUB",  "GO",     "RUN",       "RETURN", "RESTORE", "RESUME",   "LIST",
    /* 0x88 */ "LLIST",   "DELETE", "RENUM",  "AUTO",      "EDIT",   "FOR",     "NEXT",     "PRINT",
    /* 0x90 */ "LPRINT",  "INPUT",  "LINPUT", "IF",        "DATA",   "READ",    "DIM",      "REM",
    /* 0x98 */ "END",     "STOP",   "CONT",   "CLS",       "CLEAR",  "ON",      "LET",      "NEW",
    /* 0xA0 */ "POKE",    "OFF",    "WHILE",  "WEND",      "REPEAT", "UNTIL",   empty,      empty,
    /* 0xA8 */ "TRACE",   "TRON",   "TROFF",  "SPEED",     empty,    empty,     "DEFINT",   "DEFSNG",
    /* 0xB0 */ "DEFDBL",  "DEFSTR", "DEF",    empty,       "LOAD",   "SAVE",    "MERGE",    "CHAIN",
    /* 0xB8 */ "CONSOLE", empty,    "OUT",    "SEARCH",    "WAIT",   "PAUSE",   "WRITE",    "SWAP",
    /* 0xC0 */ "ERASE",   "ERROR",  "ELSE",   "CALL",      "MON",    "LOCATE",  "MODE",     "KEY",
    /* 0xC8 */ "PUSH",    "POP",    "LABEL",  "RANDOMIZE", "OPTION", "LINE",    "OPEN",     "CLOSE",
    /* 0xD0 */ empty,     "FIELD",  "GET",    "PUT",       "SET",    "FILES",   "LFILES",   "DEVICE",
    /* 0xD8 */ "NAME",    "KILL",   "LSET",   "RSET",      "INIT",   "VDIM",    "MAXFILES", empty,
    /* 0xE0 */ "TO",      "STEP",   "THEN",   "USING",     "SUB",    "BASE",    "TAB",      "SPC",
    /* 0xE8 */ "EQV",     "IMP",    "XOR",    "OR",        "AND",    "NOT",     "><",       "<>",
    /* 0xF0 */ "=<",      "<=",     "=>",     ">=",        "=",      ">",       "<",        "+",
    /* 0xF8 */ "-",       "MOD",    "\\",     "/",         "*",      "^",
};

// Entry i has the token 0xFE, 0x80 + i.
// clang-format off
constexpr std::array<std::string_view, 47> fe_keywords = {
    /* 0xFE 0x80 */ empty,   "PSET",  "PRESET", "COLOR", empty,    empty,   empty,    empty,
    /* 0xFE 0x88 */ empty,   empty,   empty,    "PLAY",  empty,    "BEEP",  empty,    empty,
    /* 0xFE 0x90 */ empty,   empty,   empty,    empty,   "CGEN",   "PCOLOR", "SKIP",  "RLINE",
    /* 0xFE 0x98 */ "MOVE",  "RMOVE", "PHOME",  "HSET",  "GPRINT", "AXIS",  "CIRCLE", "TEST",
    /* 0xFE 0xA0 */ "PLOT",  "PAGE",  "MUSIC",  "TEMPO", "CURSOR", "VERIFY", "CLR",   "LIMIT",
    /* 0xFE 0xA8 */ "KLIST", empty,   empty,    "CLICK", "BOOT",   "DEVI$", "DEVO$",
};
// clang-format on

// Entry i has the token 0xFF, 0x80 + i.
constexpr std::array<std::string_view, 78> ff_keywords = {
    /* 0xFF 0x80 */ "INT",    "ABS",   "SIN",    "COS",     "TAN",   "LOG",        "EXP",    "SQR",
    /* 0xFF 0x88 */ "RND",    "PEEK",  "ATN",    "SGN",     "FRAC",  "FIX",        "PAI",    "RAD",
    /* 0xFF 0x90 */ "INP",    "CDBL",  "CSNG",   "CINT",    "DSKF",  "EOF",        "FPOS",   "LOC",
    /* 0xFF 0x98 */ "LOF",    "POS",   "FAC",    "SUM",     "FRE",   "LPOS",       "JOY",    empty,
    /* 0xFF 0xA0 */ "CHR$",   "STR$",  "HEX$",   "OCT$",    "BIN$",  "MKI$",       "MKS$",   "MKD$",
    /* 0xFF 0xA8 */ "SPACE$", empty,   empty,    "ASC",     "LEN",   "VAL",        "CVS",    "CVD",
    /* 0xFF 0xB0 */ "CVI",    empty,   empty,    "ERR",     "ERL",   "CSRLIN",     "STRPTR", "DTL",
    /* 0xFF 0xB8 */ empty,    empty,   "LEFT$",  "RIGHT$",  "MID$",  "INKEY$",     "INSTR",  "HEXCHR$",
    /* 0xFF 0xC0 */ "MEM$",   "SCRN$", "VARPTR", "STRING$", "TIME$", empty,        empty,    "FN",
    /* 0xFF 0xC8 */ "USR",    empty,   empty,    "ATTR$",   empty,   "CHARACTER$",
};

constexpr std::uint8_t first_code = 0x80;
constexpr std::uint8_t fe_prefix = 0xFE;
constexpr std::uint8_t ff_prefix = 0xFF;
constexpr std::size_t longest_keyword = 10;

// A keyword with the two token bytes the matcher delivers; the second is 0
// for a one-byte token.
struct keyword {
  std::string_view word;
  std::uint8_t first;
  std::uint8_t second;
};

template <std::size_t n>
constexpr std::size_t count_empty(const std::array<std::string_view, n>& table) {
  std::size_t count = 0;
  for (const auto word : table) count += word.empty();
  return count;
}

static_assert(count_empty(one_byte_keywords) == 8);
static_assert(count_empty(fe_keywords) == 17);
static_assert(count_empty(ff_keywords) == 12);

constexpr std::size_t keyword_count = one_byte_keywords.size() + fe_keywords.size() + ff_keywords.size() -
                                      count_empty(one_byte_keywords) - count_empty(fe_keywords) -
                                      count_empty(ff_keywords);

static_assert(keyword_count == 214);

// Every keyword in search order: the one-byte table, then FE, then FF, each
// from entry 0 up.
constexpr auto search_order = [] {
  std::array<keyword, keyword_count> all{};
  std::size_t k = 0;
  for (std::size_t i = 0; i < one_byte_keywords.size(); ++i) {
    if (!one_byte_keywords[i].empty()) {
      all[k++] = {one_byte_keywords[i], static_cast<std::uint8_t>(first_code + i), 0};
    }
  }
  for (std::size_t i = 0; i < fe_keywords.size(); ++i) {
    if (!fe_keywords[i].empty()) {
      all[k++] = {fe_keywords[i], fe_prefix, static_cast<std::uint8_t>(first_code + i)};
    }
  }
  for (std::size_t i = 0; i < ff_keywords.size(); ++i) {
    if (!ff_keywords[i].empty()) {
      all[k++] = {ff_keywords[i], ff_prefix, static_cast<std::uint8_t>(first_code + i)};
    }
  }
  return all;
}();

constexpr bool is_keyword_character(char c) {
  return (c >= 'A' && c <= 'Z') || std::string_view("$+-*/^\\<>=").find(c) != std::string_view::npos;
}

// What the matcher relies on: upper-case ASCII only (the text is upper-cased
// before it is compared), at most ten characters, each keyword once, and no
// keyword hidden behind an earlier one that it begins with.
constexpr bool keywords_are_sound() {
  for (std::size_t k = 0; k < search_order.size(); ++k) {
    const std::string_view word = search_order[k].word;
    if (word.size() > longest_keyword) return false;
    for (const char c : word) {
      if (!is_keyword_character(c)) return false;
    }
    for (std::size_t earlier = 0; earlier < k; ++earlier) {
      if (word.starts_with(search_order[earlier].word)) return false;
    }
  }
  return true;
}

static_assert(keywords_are_sound());

// The keywords grouped by first character, each group in search order, so
// that the matcher compares only entries that can match. Group c runs from
// group_start[c] to group_start[c + 1].
constexpr auto group_start = [] {
  std::array<std::size_t, ascii_limit + 1> start{};
  for (const auto& entry : search_order) {
    ++start[static_cast<unsigned char>(entry.word.front()) + 1];
  }
  for (std::size_t c = 1; c <= ascii_limit; ++c) start[c] += start[c - 1];
  return start;
}();

constexpr auto by_first_character = [] {
  std::array<keyword, keyword_count> grouped{};
  auto next = group_start;
  for (const auto& entry : search_order) {
    grouped[next[static_cast<unsigned char>(entry.word.front())]++] = entry;
  }
  return grouped;
}();

// Whether the text, upper-cased, goes on like `word` from its third
// character. The zero that ends the text equals no keyword character, so the
// comparison never runs past it.
bool rest_matches(const character* text, std::string_view word) {
  for (std::size_t j = 2; j < word.size(); ++j) {
    if (to_upper(text[j]) != static_cast<character>(word[j])) return false;
  }
  return true;
}

}  // namespace

std::size_t match_keyword(const character* text, std::uint8_t token[2]) {
  const character first = to_upper(text[0]);
  if (first >= ascii_limit) return 0;
  const std::size_t begin = group_start[first];
  const std::size_t end = group_start[first + 1];
  if (begin == end) return 0;  // also at the zero, so text[1] exists below
  // Most entries of a group differ from the text in the second character.
  const character second = to_upper(text[1]);
  for (std::size_t k = begin; k < end; ++k) {
    const keyword& entry = by_first_character[k];
    const std::string_view word = entry.word;
    if (word.size() > 1 && static_cast<character>(word[1]) != second) continue;
    if (rest_matches(text, word)) {
      token[0] = entry.first;
      token[1] = entry.second;
      return word.size();
    }
  }
  return 0;
}

std::string_view keyword_text(std::uint8_t first, std::uint8_t second) {
  const auto entry = [](const auto& table, std::uint8_t code) {
    const std::size_t index = static_cast<std::size_t>(code) - first_code;
    return code >= first_code && index < table.size() ? table[index] : empty;
  };
  if (first == fe_prefix) return entry(fe_keywords, second);
  if (first == ff_prefix) return entry(ff_keywords, second);
  return entry(one_byte_keywords, first);
}

}  // namespace listpack
