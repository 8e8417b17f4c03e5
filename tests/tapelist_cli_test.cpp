// tapelist end to end: its command line, every message verbatim, the
// --info summary, and the listing written whole or not at all.
#include <gtest/gtest.h>

#include <string>

#include "run_program.h"

namespace {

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

const std::string hello_listing = "10 PRINT \"HI\"\n20 GOTO 10\n";

// The image of the two-line example, title HELLO.
std::string hello_image() {
  std::string image(128, '\0');
  image.replace(0, 20, std::string("\x02HELLO            \x17\x00", 20));
  return image + std::string("\x0B\x00\x0A\x00\x8F\x20\x22\x48\x49\x22\x00"
                             "\x0A\x00\x14\x00\x80\x20\x0B\x0A\x00\x00\x00\x00", 23);
}

TEST(tapelist_cli, command_line) {
  program_result none = run_program(TAPELIST_PATH, {});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, usage);
  EXPECT_EQ(none.out, "");
  program_result three = run_program(TAPELIST_PATH, {"a", "b", "c"});
  EXPECT_EQ(three.status, 1);
  EXPECT_EQ(three.err, usage);
  program_result help = run_program(TAPELIST_PATH, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, usage);
  program_result version = run_program(TAPELIST_PATH, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "tapelist " TAPETOOLS_VERSION "\n");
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
  program_result strict =
      run_program(TAPELIST_PATH, {"--strict", "-x", dir.path("hello.mzt"), dir.path("out.bas")});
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
  program_result piped = run_program(TAPELIST_PATH, {"-w", "-", "-"}, hello_image());
  EXPECT_EQ(piped.out, hello_listing);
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
  code[0] = 0x01;
  code.replace(1, 5, "GAME\r");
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
  EXPECT_EQ(foreign.err, "not a BASIC program (attribute 0x01)\n");
  // Line numbers that fall back.
  std::string image = hello_image();
  image[0x8D] = 0x05;
  write_file(dir.path("back.mzt"), image);
  program_result back = run_program(TAPELIST_PATH, {"--info", dir.path("back.mzt")});
  EXPECT_NE(back.out.find("first line: 10\nlast line: 5\nline numbers: not ascending\n"),
            std::string::npos);
}

TEST(tapelist_cli, foreign_and_unreadable_images) {
  temp_dir dir;
  std::string code = hello_image();
  code[0] = 0x01;
  write_file(dir.path("code.mzt"), code);
  program_result foreign = run_program(TAPELIST_PATH, {dir.path("code.mzt"), dir.path("out.bas")});
  EXPECT_EQ(foreign.status, 1);
  EXPECT_EQ(foreign.err, "not a BASIC program (attribute 0x01)\n");
  EXPECT_FALSE(file_exists(dir.path("out.bas")));

  write_file(dir.path("short.mzt"), hello_image().substr(0, 127));
  program_result short_file = run_program(TAPELIST_PATH, {dir.path("short.mzt")});
  EXPECT_EQ(short_file.status, 1);
  EXPECT_EQ(short_file.err, "cannot read " + dir.path("short.mzt") + "\n");
  program_result directory = run_program(TAPELIST_PATH, {dir.dir()});
  EXPECT_EQ(directory.err, "cannot read " + dir.dir() + "\n");
  program_result missing = run_program(TAPELIST_PATH, {dir.path("none.mzt")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "cannot open " + dir.path("none.mzt") + "\ntapelist: " + dir.path("none.mzt") +
                             ": note: no such file\n");
  EXPECT_EQ(missing.out, "");
}

TEST(tapelist_cli, damaged_image_lists_the_intact_lines_then_fails) {
  temp_dir dir;
  std::string image = hello_image();
  image.resize(image.size() - 2);  // no end marker
  write_file(dir.path("cut.mzt"), image);
  program_result run = run_program(TAPELIST_PATH, {dir.path("cut.mzt"), dir.path("cut.bas")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "damaged image: no end marker at offset 0x0095\n");
  EXPECT_EQ(read_file(dir.path("cut.bas")), hello_listing);
  image.resize(image.size() - 3);  // the second record cut short
  write_file(dir.path("cut.mzt"), image);
  program_result past = run_program(TAPELIST_PATH, {dir.path("cut.mzt")});
  EXPECT_EQ(past.status, 1);
  EXPECT_EQ(past.out, "10 PRINT \"HI\"\n");
  EXPECT_EQ(past.err, "damaged image: record at offset 0x008B runs past the end\n");
}

TEST(tapelist_cli, the_listing_never_replaces_the_image_or_an_old_file_on_failure) {
  temp_dir dir;
  write_file(dir.path("hello.mzt"), hello_image());
  const auto before = snapshot(dir.dir());
  program_result same = run_program(TAPELIST_PATH, {dir.path("hello.mzt"), dir.path("hello.mzt")});
  EXPECT_EQ(same.status, 1);
  const std::string refused = "cannot open " + dir.path("hello.mzt") + "\ntapelist: " +
                              dir.path("hello.mzt") + ": note: names the input file; nothing was written (the output would overwrite the input)\n";
  EXPECT_EQ(same.err, refused);
  program_result redirected = run_program(
      "/bin/sh", {"-c", "\"$0\" - \"$1\" < \"$1\"", TAPELIST_PATH, dir.path("hello.mzt")});
  EXPECT_EQ(redirected.err, refused);
  EXPECT_EQ(snapshot(dir.dir()), before);

  write_file(dir.path("keep.bas"), "old listing\n");
  write_file(dir.path("short.mzt"), "short");
  const auto kept = snapshot(dir.dir());
  program_result failed = run_program(TAPELIST_PATH, {dir.path("short.mzt"), dir.path("keep.bas")});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(snapshot(dir.dir()), kept);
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
  image[18] = static_cast<char>((image.size() - 128) & 0xFF);
  image[19] = static_cast<char>((image.size() - 128) >> 8);
  write_file(dir.path("long.mzt"), image);
  const std::string long_line = "30 {" + std::string(600, '0') + "}\n";
  const std::string report = "tapelist: " + dir.path("long.mzt") +
                             ":3: warning: line 30 is longer than 512 characters; it will not convert back\n";

  program_result warned = run_program(TAPELIST_PATH, {dir.path("long.mzt")});
  EXPECT_EQ(warned.status, 0);
  EXPECT_EQ(warned.out, hello_listing + long_line);
  EXPECT_EQ(warned.err, report);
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
