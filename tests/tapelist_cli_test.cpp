// tapelist end to end: its command line, every message verbatim, the
// --info summary, and the listing written whole or not at all.
#include <gtest/gtest.h>

#include <string>

#include "tests/run_program.h"

namespace {

// Runs the tapelist program and compares its exit status, standard output, standard error and the
// files it leaves with exact expected text. The images come from one small program built in
// memory; tests patch its bytes or cut its end to get foreign, damaged or oddly named variants,
// then write them to a temporary folder. A change to the bytes of that base image must be matched
// in the expected listing and in the offsets the tests patch. Where nothing may be written, a test
// checks that the output file is absent or that a snapshot of the folder is the same before and
// after.
const std::string usage =
    "usage: tapelist [option] image [listing]\n"
    "option:\n"
    " -w utf-8\n"
    " -e euc-jp\n"
    " -s shift jis\n"
    " --info summary of the image\n"
    " --strict warnings are errors\n"
    " --no-warnings no warnings\n"
    "default: system locale\n";

// Expected on standard output with status 0, while the shorter usage text goes to standard error
// with status 1. Both are compared whole, so a change of one space in the program's text has to be
// made here too.
const std::string help =
    "usage: tapelist [option] image [listing]\n"
    "  image          the tape image (.mzt), - for standard input\n"
    "  listing        the listing to write, - (the default) for standard output\n"
    "option:\n"
    "  -w             the listing in UTF-8\n"
    "  -e             the listing in EUC-JP\n"
    "  -s             the listing in Shift JIS\n"
    "  --info         a summary of the image instead of the listing\n"
    "  --title        the title that gives listpack this image's name field\n"
    "  --strict       warnings are errors\n"
    "  --no-warnings  no warnings\n"
    "  --help         print this text\n"
    "  --version      print the version\n"
    "default encoding: the locale's (UTF-8 where it is plain ASCII)\n";

// What the unpatched hello image lists as. It is plain ASCII, so tests can compare against it with
// -w or with the locale's encoding.
const std::string hello_listing = "10 PRINT \"HI\"\n20 GOTO 10\n";

// The image of the two-line example, title HELLO.
std::string hello_image() {
  // The information block is 128 bytes: the attribute at 0, the name at 1 to 17 padded with
  // spaces, and the size of the data at 18 and 19, low byte first. Bytes 0x17 0x00 give 23, the
  // length of the data appended below.
  std::string image(128, '\0');
  image.replace(0, 20, std::string("\x02HELLO            \x17\x00", 20));
  return image + std::string(
                     "\x0B\x00\x0A\x00\x8F\x20\x22\x48\x49\x22\x00"
                     "\x0A\x00\x14\x00\x80\x20\x0B\x0A\x00\x00\x00\x00",
                     23);
}

TEST(tapelist_cli, command_line) {
  program_result none = run_program(TAPELIST_PATH, {});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, usage);
  EXPECT_EQ(none.out, "");
  program_result three = run_program(TAPELIST_PATH, {"a", "b", "c"});
  EXPECT_EQ(three.status, 1);
  EXPECT_EQ(three.err, usage);
  program_result help_run = run_program(TAPELIST_PATH, {"--help"});
  EXPECT_EQ(help_run.status, 0);
  EXPECT_EQ(help_run.out, help);
  program_result version = run_program(TAPELIST_PATH, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "tapelist " TAPETOOLS_VERSION "\n");
}

// An option after the image would be taken for the listing's name (a file
// "--info" in the current folder), or make one operand too many.
TEST(tapelist_cli, an_option_after_the_operands_gets_the_usage_and_a_note) {
  temp_dir dir;
  write_file(dir.path("hello.mzt"), hello_image());
  const auto before = snapshot(dir.dir());
  // The shell takes the folder as $0 and the program with its arguments as $@. Running inside the
  // folder makes a file wrongly created under a relative name such as --info show up in the
  // snapshot, and exec makes the exit status the program's own.
  const std::string in_dir = "cd \"$0\" && exec \"$@\"";
  program_result late = run_program("/bin/sh", {"-c", in_dir, dir.dir(), TAPELIST_PATH, "hello.mzt", "--info"});
  EXPECT_EQ(late.status, 1);
  EXPECT_EQ(late.out, "");
  EXPECT_EQ(late.err, usage + "tapelist: note: '--info' follows the operands; options come first\n");
  // Here the late option is the third operand, one too many, where above it stood in the listing's
  // place. Both must end in the same usage and note.
  program_result third = run_program("/bin/sh", {"-c", in_dir, dir.dir(), TAPELIST_PATH, "hello.mzt", "out.bas", "-w"});
  EXPECT_EQ(third.status, 1);
  EXPECT_EQ(third.err, usage + "tapelist: note: '-w' follows the operands; options come first\n");
  EXPECT_EQ(snapshot(dir.dir()), before);
}

TEST(tapelist_cli, unknown_options_are_passed_over_with_a_warning) {
  temp_dir dir;
  write_file(dir.path("hello.mzt"), hello_image());
  program_result warned =
      run_program(TAPELIST_PATH, {"-w", "--rate=44100", "--replace-unknown", dir.path("hello.mzt")});
  EXPECT_EQ(warned.status, 0);
  EXPECT_EQ(warned.out, hello_listing);
  EXPECT_EQ(warned.err,
            "tapelist: warning: unknown option '--rate=44100' passed over\n"
            "tapelist: warning: unknown option '--replace-unknown' passed over\n");
  // With --strict the same message is reported as an error, and the run stops before the listing
  // is created.
  program_result strict = run_program(TAPELIST_PATH, {"--strict", "-x", dir.path("hello.mzt"), dir.path("out.bas")});
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(strict.err, "tapelist: error: unknown option '-x' passed over\n");
  EXPECT_FALSE(file_exists(dir.path("out.bas")));
}

TEST(tapelist_cli, lists_to_standard_output_or_a_file) {
  temp_dir dir;
  write_file(dir.path("hello.mzt"), hello_image());
  program_result run = run_program(TAPELIST_PATH, {"-w", dir.path("hello.mzt")});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, hello_listing);
  EXPECT_EQ(run.err, "");
  // The image arrives on standard input and the second dash names standard output, so the result
  // must equal that of the run with a file name.
  program_result piped = run_program(TAPELIST_PATH, {"-w", "-", "-"}, hello_image());
  EXPECT_EQ(piped.out, hello_listing);
  // The old content is longer than the new listing, so a write that failed to truncate would leave
  // a tail and break the comparison below.
  write_file(dir.path("hello.bas"), "an older listing, longer than the new one\n");
  program_result to_file = run_program(TAPELIST_PATH, {dir.path("hello.mzt"), dir.path("hello.bas")});
  EXPECT_EQ(to_file.status, 0);
  EXPECT_EQ(to_file.out, "");
  EXPECT_EQ(read_file(dir.path("hello.bas")), hello_listing);
}

TEST(tapelist_cli, info_summary) {
  temp_dir dir;
  write_file(dir.path("hello.mzt"), hello_image());
  program_result run = run_program(TAPELIST_PATH, {"--info", dir.path("hello.mzt")});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "attribute: 0x02 (BASIC program)\n"
            "name: HELLO\n"
            "name field: 48 45 4C 4C 4F 20 20 20 20 20 20 20 20 20 20 20 20\n"
            "size field: 23 (0x0017)\n"
            "data block: 23 bytes\n"
            "lines: 2\n"
            "first line: 10\n"
            "last line: 20\n"
            "line numbers: ascending\n");
  // A machine-code file: the summary, then the message.
  std::string code = hello_image();
  // Each change hits one part of the summary: the attribute no longer says BASIC, and the name
  // gets a control byte that must show as {0D}. The replacement has the same five characters as
  // HELLO, so the later fields stay at their offsets.
  code[0] = 0x01;
  code.replace(1, 5, "GAME\r");
  // Cuts the file to 128 + 12 bytes while the size field still says 23. The summary must show both
  // figures, the field as stored and the data really there.
  code.resize(140);
  write_file(dir.path("code.mzt"), code);
  program_result foreign = run_program(TAPELIST_PATH, {"--info", dir.path("code.mzt")});
  EXPECT_EQ(foreign.status, 1);
  EXPECT_EQ(foreign.out,
            "attribute: 0x01\n"
            "name: GAME{0D}\n"
            "name field: 47 41 4D 45 0D 20 20 20 20 20 20 20 20 20 20 20 20\n"
            "size field: 23 (0x0017)\n"
            "data block: 12 bytes\n");
  EXPECT_EQ(foreign.err, dir.path("code.mzt") + ": not a BASIC program (attribute 0x01)\n");
  // Line numbers that fall back.
  std::string image = hello_image();
  image[0x8D] = 0x05;
  write_file(dir.path("back.mzt"), image);
  program_result back = run_program(TAPELIST_PATH, {"--info", dir.path("back.mzt")});
  EXPECT_NE(back.out.find("first line: 10\nlast line: 5\nline numbers: not ascending\n"), std::string::npos);
}

// The hello image under another name field.
std::string named_image(std::string name) {
  // Pads a short name with spaces and cuts a long one, so exactly 17 bytes are replaced and the
  // size field at 18 does not move.
  name.resize(17, ' ');
  return hello_image().replace(1, 17, name);
}

TEST(tapelist_cli, info_shows_a_name_in_machine_characters_as_text) {
  temp_dir dir;
  struct row {
    std::string option;
    std::string name;
    std::string shown;
  };
  // The first two rows hold the same name bytes, so only the encoding of the output differs. A
  // byte without a character shows as hex in braces, and in the last row the literal brace becomes
  // {7B}, which keeps it apart from the start of an escape.
  const row rows[] = {
      {"-w", "\x99\xBE\x90\xB1 2", "name: ゲーム 2\n"},
      {"-s", "\x99\xBE\x90\xB1 2", "name: \x83\x51\x81\x5B\x83\x80 2\n"},
      {"-w", "\x10\x96\x91\x11\xC8\x01", "name: かあ■{01}\n"},
      // Typed in UTF-8, the old default: as before, bytes in hex.
      {"-w", "\xE3\x82\xB2{", "name: {E3}{82}{B2}{7B}\n"},
  };
  for (const row& r : rows) {
    write_file(dir.path("named.mzt"), named_image(r.name));
    program_result run = run_program(TAPELIST_PATH, {r.option, "--info", dir.path("named.mzt")});
    EXPECT_EQ(run.status, 0);
    // The text is anchored by the newline before it and the next field after it, so padding left
    // at the end of the name would fail the search.
    EXPECT_NE(run.out.find("\n" + r.shown + "name field: "), std::string::npos) << run.out;
  }
}

TEST(tapelist_cli, title_prints_what_to_give_listpack) {
  temp_dir dir;
  const std::string image = dir.path("named.mzt");
  struct row {
    std::string name;
    std::string title;
    std::string note;
  };
  // The note depends on how the name's bytes read, and it tells which listpack mode gives them
  // back. A plain ASCII name needs no note, so standard error must then be empty.
  const row rows[] = {
      {"HELLO", "HELLO\n", ""},
      {"\x99\xBE\x90\xB1 2", "ゲーム 2\n",
       "the name is in the machine's characters; give this title to listpack with --machine-title"},
      {"\xE3\x82\xB2", "\xE3\x82\xB2\n",
       "the name holds a title's bytes as typed in UTF-8; give this title to listpack without --machine-title"},
      {"GAME\r", "GAME\r\n",
       "the name holds bytes without a character here; this title is those bytes: give it to listpack "
       "without --machine-title"},
  };
  for (const row& r : rows) {
    write_file(image, named_image(r.name));
    program_result run = run_program(TAPELIST_PATH, {"-w", "--title", image});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, r.title);
    EXPECT_EQ(run.err, r.note.empty() ? "" : "tapelist: " + image + ": note: " + r.note + "\n");
  }
  // A name no title gives back: a warning, or with --strict an error and nothing written.
  write_file(image, named_image("hello"));
  const std::string problem = image + ": warning: the name holds lower-case letters, which listpack upper-cases\n";
  // With both options given, only the title is printed, without any of the summary.
  program_result warned = run_program(TAPELIST_PATH, {"--info", "--title", image});
  EXPECT_EQ(warned.status, 0);
  EXPECT_EQ(warned.out, "hello\n");
  EXPECT_EQ(warned.err, "tapelist: " + problem);
  // The title goes to the second operand just as a listing would, so the error must also keep that
  // file from being created.
  program_result strict = run_program(TAPELIST_PATH, {"--strict", "--title", image, dir.path("title.txt")});
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(strict.err,
            "tapelist: " + image + ": error: the name holds lower-case letters, which listpack upper-cases\n");
  EXPECT_FALSE(file_exists(dir.path("title.txt")));
}

TEST(tapelist_cli, foreign_and_unreadable_images) {
  temp_dir dir;
  std::string code = hello_image();
  code[0] = 0x01;
  write_file(dir.path("code.mzt"), code);
  program_result foreign = run_program(TAPELIST_PATH, {dir.path("code.mzt"), dir.path("out.bas")});
  EXPECT_EQ(foreign.status, 1);
  EXPECT_EQ(foreign.err, dir.path("code.mzt") + ": not a BASIC program (attribute 0x01)\n");
  EXPECT_FALSE(file_exists(dir.path("out.bas")));

  // One byte short of the information block, the largest size that must still be refused for this
  // reason.
  write_file(dir.path("short.mzt"), hello_image().substr(0, 127));
  program_result short_file = run_program(TAPELIST_PATH, {dir.path("short.mzt")});
  EXPECT_EQ(short_file.status, 1);
  EXPECT_EQ(short_file.err, "cannot read " + dir.path("short.mzt") + "\ntapelist: " + dir.path("short.mzt") +
                                ": note: the image is 127 bytes long, shorter than its 128-byte information block\n");
  program_result empty = run_program(TAPELIST_PATH, {"-"});
  EXPECT_EQ(empty.err,
            "cannot read -\ntapelist: -: note: the image is 0 bytes long, shorter than its "
            "128-byte information block\n");
  program_result directory = run_program(TAPELIST_PATH, {dir.dir()});
  EXPECT_EQ(directory.status, 1);
  EXPECT_EQ(directory.err,
            "cannot read " + dir.dir() + "\ntapelist: " + dir.dir() + ": note: it is a directory, not a tape image\n");
  // A file that opens but fails to read.
  program_result failing = run_program(TAPELIST_PATH, {"/proc/self/mem"});
  EXPECT_EQ(failing.status, 1);
  EXPECT_EQ(failing.err,
            "cannot read /proc/self/mem\ntapelist: /proc/self/mem: note: reading it failed: "
            "Input/output error\n");
  program_result missing = run_program(TAPELIST_PATH, {dir.path("none.mzt")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err,
            "cannot open " + dir.path("none.mzt") + "\ntapelist: " + dir.path("none.mzt") + ": note: no such file\n");
  EXPECT_EQ(missing.out, "");
}

TEST(tapelist_cli, damaged_image_lists_the_intact_lines_then_fails) {
  temp_dir dir;
  std::string image = hello_image();
  // The image now ends at 128 + 11 + 10 = 149 = 0x95, the offset the message names. Both lines are
  // intact, so the listing file is written in full although the status is 1.
  image.resize(image.size() - 2);  // no end marker
  write_file(dir.path("cut.mzt"), image);
  program_result run = run_program(TAPELIST_PATH, {dir.path("cut.mzt"), dir.path("cut.bas")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, dir.path("cut.mzt") + ": damaged image: no end marker at offset 0x0095\n");
  EXPECT_EQ(read_file(dir.path("cut.bas")), hello_listing);
  image.resize(image.size() - 3);  // the second record cut short
  write_file(dir.path("cut.mzt"), image);
  program_result past = run_program(TAPELIST_PATH, {dir.path("cut.mzt")});
  EXPECT_EQ(past.status, 1);
  EXPECT_EQ(past.out, "10 PRINT \"HI\"\n");
  EXPECT_EQ(past.err, dir.path("cut.mzt") + ": damaged image: record at offset 0x008B runs past the end\n");
}

TEST(tapelist_cli, the_listing_never_replaces_the_image_or_an_old_file_on_failure) {
  temp_dir dir;
  write_file(dir.path("hello.mzt"), hello_image());
  const auto before = snapshot(dir.dir());
  program_result same = run_program(TAPELIST_PATH, {dir.path("hello.mzt"), dir.path("hello.mzt")});
  EXPECT_EQ(same.status, 1);
  const std::string refused =
      "cannot open " + dir.path("hello.mzt") + "\ntapelist: " + dir.path("hello.mzt") +
      ": note: names the input file; nothing was written (the output would overwrite the input)\n";
  EXPECT_EQ(same.err, refused);
  // The shell opens the image as standard input and the program sees only a dash for it. The
  // refusal must be the same, so comparing the two operands as text would not be enough.
  program_result redirected =
      run_program("/bin/sh", {"-c", "\"$0\" - \"$1\" < \"$1\"", TAPELIST_PATH, dir.path("hello.mzt")});
  EXPECT_EQ(redirected.err, refused);
  EXPECT_EQ(snapshot(dir.dir()), before);

  write_file(dir.path("keep.bas"), "old listing\n");
  // Five bytes cannot hold an information block, so the run fails on its input and must leave the
  // old listing as it was.
  write_file(dir.path("short.mzt"), "short");
  const auto kept = snapshot(dir.dir());
  program_result failed = run_program(TAPELIST_PATH, {dir.path("short.mzt"), dir.path("keep.bas")});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(snapshot(dir.dir()), kept);
  // On Linux each write to this device fails for lack of space, which tests the failure of the
  // output while the image itself is good.
  program_result full = run_program(TAPELIST_PATH, {dir.path("hello.mzt"), "/dev/full"});
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "cannot write /dev/full\n");
}

TEST(tapelist_cli, a_line_too_long_to_convert_back_is_a_warning) {
  temp_dir dir;
  // Line 30 holds 300 zero bytes: 600 hex digits in escapes.
  std::string record("\x31\x01\x1E\x00", 4);
  record += std::string(301, '\0');
  std::string image = hello_image();
  image.resize(image.size() - 2);
  image += record + std::string(2, '\0');
  // The data is now 21 + 305 + 2 = 328 = 0x0148 bytes, stored as 0x48 and then 0x01, so that the
  // size field agrees with the file.
  image[18] = static_cast<char>((image.size() - 128) & 0xFF);
  image[19] = static_cast<char>((image.size() - 128) >> 8);
  write_file(dir.path("long.mzt"), image);
  // The line comes to 3 + 1 + 600 + 1 = 605 characters, past the limit of 512. The 3 in the report
  // is the line's position in the listing, while 30 is its BASIC number.
  const std::string long_line = "30 {" + std::string(600, '0') + "}\n";
  const std::string report = "tapelist: " + dir.path("long.mzt") +
                             ":3: warning: line 30 is longer than 512 characters; it will not convert back\n";

  program_result warned = run_program(TAPELIST_PATH, {dir.path("long.mzt")});
  EXPECT_EQ(warned.status, 0);
  EXPECT_EQ(warned.out, hello_listing + long_line);
  EXPECT_EQ(warned.err, report);
  // Only the message goes away; the long line is still listed and the status stays 0.
  program_result quiet = run_program(TAPELIST_PATH, {"--no-warnings", dir.path("long.mzt")});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, warned.out);
  EXPECT_EQ(quiet.err, "");
  program_result strict = run_program(TAPELIST_PATH, {"--strict", dir.path("long.mzt"), dir.path("out.bas")});
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(strict.err, "tapelist: " + dir.path("long.mzt") +
                            ":3: error: line 30 is longer than 512 characters; it will not convert back\n");
  EXPECT_FALSE(file_exists(dir.path("out.bas")));
}

}  // namespace
