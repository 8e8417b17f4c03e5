// listpack end to end: the image alone on standard output, the notes that
// say why a run failed, and --machine-title. Each run checks the
// messages verbatim, the exit status and what is on disk or on the pipe.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/run_program.h"

namespace {

// Runs listpack as a separate process on small listings written to temporary directories, and
// compares its output streams, usually its exit status, and the bytes or files left behind with
// tables of expected values. The name given for the image decides where text goes: with a file,
// the main message is expected on standard output and the note on standard error; with "-", both
// are expected on standard error, message first. Tests that guard existing files take a snapshot
// after writing the inputs and compare it after the run. The tests share nothing but constants and
// two small helpers, so they can run in any order.
const std::string listpack = LISTPACK_PATH;
const std::string old_image = "old image";

// `text` with each IN replaced by `name`.
std::string with_name(std::string text, const std::string& name) {
  // The search resumes after the inserted name, so a name that itself contains IN is not expanded
  // again, which would never end. Each IN in the text counts, even inside a word: an expected
  // message that quoted a PRINT statement would be altered too.
  for (std::size_t at = 0; (at = text.find("IN", at)) != std::string::npos; at += name.size())
    text.replace(at, 2, name);
  return text;
}

struct failure_case {
  const char* name;
  std::vector<std::string> options;  // before the title "t"
  std::string listing;
  // Columns in these notes count from 1: in 10 PRINT "\xFF" the ten characters up to and including
  // the quote come first, so the bad byte is at column 11.
  std::string messages;  // all of standard error, IN standing for the listing's name
};

// Every kind of failure, with the image going to standard output: standard
// output stays empty and every message, the listing's own included, is on
// standard error.
TEST(listpack_streams, with_the_image_on_standard_output_every_message_goes_to_standard_error) {
  // 516 characters before the newline, just past the 512 that a line may have. The message quotes
  // the line whole, so the same string serves as listing and as expected text.
  const std::string long_line = "10 REM" + std::string(510, 'A') + "\n";
  // clang-format off
  const failure_case cases[] = {
      {"a line that does not decode", {"-w"}, "10 PRINT \"\xFF\"\n",
       "cannot decode line 1\n"
       "listpack: IN:1: note: byte 0xFF at column 11 does not decode as UTF-8\n"},
      {"a character the machine lacks", {"-w"}, "10 PRINT \"\xE6\xBC\xA2\"\n",
       "no machine character for U+6F22 in line 1\n"
       "listpack: IN:1: note: '\xE6\xBC\xA2' is not among the machine's characters; "
       "--replace-unknown stores '?' for it\n"},
      {"a line too long", {"-w"}, long_line, "too long line:\n" + long_line},
      {"a line number too large", {"-w"}, "65536 END\n", "illegal line number:\n65536 END\n"},
      {"a constant followed by a digit", {"-w"}, "10 A=12%3\n", "cannot convert:\n10 A=12%3\n"},
      {"a jump target too large", {"-w"}, "10 GOTO 65536\n",
       "cannot convert line number:\n10 GOTO 65536\n"},
      {"a constant too large", {"-w"}, "10 A=&H10000\n", "over flow: &H10000\n"},
      {"a warning made an error", {"-w", "--strict"}, "PRINT\n",
       "listpack: IN:1: error: no line number (stored as line 0)\n"},
  };
  // clang-format on
  for (const failure_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_dir dir;
    write_file(dir.path("in.bas"), c.listing);
    std::vector<std::string> args = c.options;
    // The options differ in number from case to case, so the title, the listing and the "-" that
    // sends the image to standard output are appended after them.
    args.insert(args.end(), {"t", dir.path("in.bas"), "-"});
    program_result run = run_program_piped(listpack, args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, with_name(c.messages, dir.path("in.bas")));
  }
}

TEST(listpack_streams, files_that_cannot_be_used_are_named_on_standard_error) {
  temp_dir dir;
  std::string big;
  // Each record takes 496 bytes: 6 for length, line number, REM and the closing zero, and 490
  // letters. 140 of them make 69440 bytes, beyond the 65521 an image may have, while each source
  // line stays under 512 characters and so is not refused for its own length.
  for (int line = 1; line <= 140; ++line) big += std::to_string(line) + " REM" + std::string(490, 'X') + "\n";
  write_file(dir.path("big.bas"), big);
  const std::vector<std::pair<std::string, std::string>> runs = {
      {dir.path("none.bas"),
       "cannot open " + dir.path("none.bas") + "\nlistpack: " + dir.path("none.bas") + ": note: no such file\n"},
      {dir.dir(), "cannot read " + dir.dir() + "\n"},
      {dir.path("big.bas"), "too large size\n"},
  };
  for (const auto& [input, message] : runs) {
    SCOPED_TRACE(input);
    program_result run = run_program_piped(listpack, {"-w", "t", input, "-"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, message);
  }
}

// README's pipe with a listing that does not convert: the listing's own
// message reaches the terminal and nothing comes out at the end.
TEST(listpack_streams, the_readme_pipe_shows_the_listings_message_and_writes_nothing) {
  temp_dir dir;
  write_file(dir.path("bad.bas"), "10 PRINT \"\xFF\"\n");
  // The shell assigns the arguments after the script to $0, $1 and $2: listpack, the listing and
  // the second program. The exit status is not checked because a pipeline reports that of its last
  // command, here cat, which says nothing about the conversion.
  program_result run = run_program(
      "/bin/sh", {"-c", "\"$0\" -w t \"$1\" - | \"$2\" - - | cat", listpack, dir.path("bad.bas"), BEEPCAST_PATH});
  EXPECT_EQ(run.out, "");
  // The programs in the pipe share standard error, so just the first line is compared exactly and
  // the note is searched for below. Without a newline, npos + 1 wraps to 0 and the empty result
  // fails the comparison.
  EXPECT_EQ(run.err.substr(0, run.err.find("\n") + 1), "cannot decode line 1\n");
  EXPECT_NE(run.err.find("listpack: " + dir.path("bad.bas") + ":1: note: byte 0xFF"), std::string::npos) << run.err;
}

TEST(listpack_notes, a_character_the_machine_lacks_is_shown_with_what_to_do) {
  const struct {
    const char* name;
    std::string option;
    std::string listing;
    std::string out;
    std::string note;  // IN standing for the listing's name
  } cases[] = {
      {"in a string", "-w", "10 PRINT 1\n\n30 A$=\"\xE6\xBC\xA2\":B=1\n", "no machine character for U+6F22 in line 3\n",
       "listpack: IN:3: note: '\xE6\xBC\xA2' is not among the machine's characters; "
       "--replace-unknown stores '?' for it\n"},
      {"outside literal text", "-w", "10 \xE6\xBC\xA2=1\n", "no machine character for U+6F22 in line 1\n",
       "listpack: IN:1: note: '\xE6\xBC\xA2' is not among the machine's characters; "
       "--replace-unknown drops it, as it stands outside strings, comments and DATA\n"},
      // ｱｲ in Shift JIS reads as the kanji 渦 in EUC-JP.
      {"in another encoding", "-e", "10 PRINT \"\xB1\xB2\"\n", "no machine character for U+6E26 in line 1\n",
       "listpack: IN:1: note: '\xB1\xB2' is not among the machine's characters; --replace-unknown "
       "stores '?' for it; read as Shift JIS (try -s), the whole listing holds only machine "
       "characters\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    temp_dir dir;
    write_file(dir.path("in.bas"), c.listing);
    write_file(dir.path("out.mzt"), old_image);
    const auto before = snapshot(dir.dir());
    program_result run = run_program(listpack, {c.option, "t", dir.path("in.bas"), dir.path("out.mzt")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, with_name(c.note, dir.path("in.bas")));
    // Covers the listing as well as the old image, so a failed run may neither replace, truncate
    // nor add a file.
    EXPECT_EQ(snapshot(dir.dir()), before);
    // From standard input the rest of the listing is read for the note.
    program_result piped = run_program_piped(listpack, {c.option, "t", "-", "-"}, c.listing);
    EXPECT_EQ(piped.out, "");
    // The text that went to standard output in the file run now precedes the note on standard
    // error, and the listing is called "-" in it.
    EXPECT_EQ(piped.err, c.out + with_name(c.note, "-"));
  }
}

TEST(listpack_notes, a_listing_in_utf16_is_named_with_how_to_convert_it) {
  // The length is passed because the text holds zero bytes, at which a plain literal would end: 2
  // bytes of mark and 7 characters of 2 bytes make 16. The literal is split so that a zero escape
  // is not followed by a digit, as \0 and 0 together would read as one octal escape.
  const std::string le(
      "\xFF\xFE"
      "1\0"
      "0\0"
      " \0"
      "E\0"
      "N\0"
      "D\0"
      "\n\0",
      16);
  const std::string be(
      "\xFE\xFF"
      "\0"
      "1"
      "\0"
      "0"
      "\0"
      " "
      "\0"
      "E"
      "\0"
      "N"
      "\0"
      "D"
      "\0"
      "\n",
      16);
  // Starts with the bracket that closes the one opened before the mark in the expected message
  // below.
  const std::string note = "); save it as UTF-8, or convert it with 'iconv -f UTF-16 -t UTF-8', and use -w\n";
  // The mark is expected to be recognised whichever encoding is asked for, with the same message
  // and note.
  for (const std::string option : {"-w", "-e", "-s"}) {
    for (const auto& [listing, mark] : {std::pair{le, "FF FE"}, std::pair{be, "FE FF"}}) {
      SCOPED_TRACE(option + " " + mark);
      temp_dir dir;
      write_file(dir.path("in.bas"), listing);
      program_result run = run_program(listpack, {option, "t", dir.path("in.bas"), dir.path("o")});
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "cannot decode line 1\n");
      EXPECT_EQ(run.err, "listpack: " + dir.path("in.bas") +
                             ":1: note: the listing is in UTF-16 (it begins with the byte-order "
                             "mark " +
                             mark + note);
      EXPECT_FALSE(file_exists(dir.path("o")));
    }
  }
}

// The name field is the 17 bytes at offsets 1 to 17, so an image needs at least 18 bytes; a
// shorter one gives an empty string, which matches no expected field.
std::string name_field_of(const std::string& image) { return image.size() >= 18 ? image.substr(1, 17) : ""; }

struct title_case {
  const char* name;
  std::vector<std::string> options;
  // Bytes as passed on the command line. Where a letter such as a follows a hex escape, the
  // literal is split, since the escape would otherwise take the letter as another hex digit.
  std::string title;
  // Also selects the checks: when empty, the run must exit with 1 and leave the directory
  // unchanged; otherwise it must exit with 0 and this field is compared.
  std::string name_field;  // empty when the run fails
  std::string out;
  std::string err;
};

TEST(listpack_title, machine_title_stores_the_title_in_machine_characters) {
  // pad.substr(n) gives the 17 - n spaces that fill the field after n bytes: 8 after the nine
  // UTF-8 bytes of the first title, 13 after its four machine bytes. In the cut case, fifteen kana
  // between 0x10 and 0x11 take 17 bytes, one more than is stored; fourteen with both codes take
  // 16, and a space ends the field.
  const std::string pad(17, ' ');
  // clang-format off
  const title_case cases[] = {
      {"as typed", {"-w"}, "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0",  // ゲーム
       "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0" + pad.substr(9), "conversion end\n",
       "listpack: warning: the title holds bytes outside ASCII; they are stored as they are "
       "(--machine-title converts them into machine characters)\n"},
      {"kana", {"-w", "--machine-title"}, "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0",
       "\x99\xBE\x90\xB1" + pad.substr(4), "conversion end\n", ""},
      {"kana in EUC-JP", {"-e", "--machine-title"}, "\xA5\xB2\xA1\xBC\xA5\xE0",
       "\x99\xBE\x90\xB1" + pad.substr(4), "conversion end\n", ""},
      {"hiragana", {"-w", "--machine-title"}, "\xE3\x81\x82" "a",  // あa
       "\x10\x91\x11" "A" + pad.substr(4), "conversion end\n", ""},
      {"ASCII", {"-w", "--machine-title"}, "hello", "HELLO" + pad.substr(5), "conversion end\n", ""},
      {"a kanji", {"-w", "--machine-title"}, "A\xE6\xBC\xA2", "",
       "no machine character for U+6F22 in the title\n",
       "listpack: note: '\xE6\xBC\xA2' is not among the machine's characters; --replace-unknown "
       "stores '?' for it (the title is read as UTF-8)\n"},
      {"a kanji replaced", {"-w", "--machine-title", "--replace-unknown"}, "A\xE6\xBC\xA2",
       "A?" + pad.substr(2), "conversion end\n",
       "listpack: warning: no machine character for U+6F22 in the title; stored as '?'\n"},
      {"UTF-8 read as EUC-JP", {"-e", "--machine-title"}, "\xE3\x82\xB2", "",
       "cannot decode the title\n",
       "listpack: note: byte 0xE3 at column 1 does not decode as EUC-JP\n"},
      {"cut between characters", {"-w", "--machine-title"},
       "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86\xE3\x81\x88\xE3\x81\x8A\xE3\x81\x8B\xE3\x81\x8D"
       "\xE3\x81\x8F\xE3\x81\x91\xE3\x81\x93\xE3\x81\x95\xE3\x81\x97\xE3\x81\x99\xE3\x81\x9B"
       "\xE3\x81\x9D",  // あいうえおかきくけこさしすせそ
       "\x10\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9D\x9E\x11 ", "conversion end\n",
       "listpack: warning: the title takes 17 bytes in machine characters; its first 14 "
       "characters, 16 bytes, are stored\n"},
  };
  // clang-format on
  for (const title_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_dir dir;
    // A listing that converts without messages, so the outcome depends on the title and the
    // options alone.
    write_file(dir.path("in.bas"), "10 END\n");
    write_file(dir.path("out.mzt"), old_image);
    const auto before = snapshot(dir.dir());
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {c.title, dir.path("in.bas"), dir.path("out.mzt")});
    program_result run = run_program(listpack, args);
    EXPECT_EQ(run.status, c.name_field.empty() ? 1 : 0);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    if (c.name_field.empty()) EXPECT_EQ(snapshot(dir.dir()), before);
    else EXPECT_EQ(name_field_of(read_file(dir.path("out.mzt"))), c.name_field);
  }
}

}  // namespace
