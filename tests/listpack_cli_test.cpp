// listpack end to end: command line, messages, streams and the line rules
// that the built program applies to listings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/run_program.h"

namespace {

// Compared byte for byte, and printed only when the operand count is wrong; it goes to standard
// output unless the output operand is "-". The longer text of --help is a separate string in its
// own test, so a new option may need both changed.
const std::string usage =
    "usage: listpack [option] title input-file output-file\n"
    "option:\n"
    " -w utf-8\n"
    " -e euc-jp\n"
    " -s shift jis\n"
    "default: system locale\n";

// What one run leaves behind, held in memory so that a test can check it without knowing the
// folder that convert() used.
struct conversion {
  program_result run;
  std::string image;  // empty when no output file was written
};

// Runs listpack on `listing` with `options` and the title "t".
conversion convert(const std::string& listing, std::vector<std::string> options = {"-w"}) {
  temp_dir dir;
  write_file(dir.path("in.bas"), listing);
  // Options must come before the title, input and output, because listpack counts anything after
  // the operands as an operand.
  options.insert(options.end(), {"t", dir.path("in.bas"), dir.path("out.mzt")});
  conversion result{run_program(LISTPACK_PATH, options), ""};
  // An output file that exists but is empty also gives "", so an empty image alone does not prove
  // that no file was created.
  if (file_exists(dir.path("out.mzt"))) result.image = read_file(dir.path("out.mzt"));
  return result;
}

// The image of a listing that converts, with its data block alone.
std::string body_of(const std::string& listing, std::vector<std::string> options = {"-w"}) {
  conversion result = convert(listing, options);
  // EXPECT rather than ASSERT, as googletest's fatal checks only compile in functions returning
  // void. The run's output is added to the failure text, since listpack prints its reason there.
  EXPECT_EQ(result.run.status, 0) << result.run.out;
  EXPECT_EQ(result.run.out, "conversion end\n");
  // The header takes the first 128 bytes. The size check keeps substr from throwing on a short
  // image, so a failed conversion shows up as a mismatch in the caller instead of an exception.
  return result.image.size() >= 128 ? result.image.substr(128) : "";
}

// Expects `listing` to be refused with `message` and no output.
void expect_refused(const std::string& listing, const std::string& message, std::vector<std::string> options = {"-w"}) {
  conversion result = convert(listing, options);
  EXPECT_EQ(result.run.status, 1);
  EXPECT_EQ(result.run.out, message);
  EXPECT_EQ(result.image, "");
}

TEST(listpack_cli, worked_example_comes_out_byte_for_byte) {
  temp_dir dir;
  write_file(dir.path("hello.bas"), "10 PRINT \"HI\"\n20 GOTO 10\n");
  program_result run = run_program(LISTPACK_PATH, {"hello", dir.path("hello.bas"), dir.path("hello.mzt")});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "conversion end\n");
  std::string expected = "\x02HELLO" + std::string(12, ' ') + std::string("\x17\x00", 2) + std::string(108, '\0') +
                         std::string(
                             "\x0B\x00\x0A\x00\x8F\x20\x22\x48\x49\x22\x00"
                             "\x0A\x00\x14\x00\x80\x20\x0B\x0A\x00\x00"
                             "\x00\x00",
                             23);
  EXPECT_EQ(read_file(dir.path("hello.mzt")), expected);
}

TEST(listpack_cli, wrong_operand_counts_print_the_usage) {
  temp_dir dir;
  write_file(dir.path("in.bas"), "10 END\n");
  // Options are not operands, so these leave none, none, two and four where three are needed.
  const std::vector<std::vector<std::string>> command_lines = {
      {},
      {"-w"},
      {"t", dir.path("in.bas")},
      {"-e", "t", dir.path("in.bas"), dir.path("out.mzt"), dir.path("more.mzt")},
  };
  for (const auto& args : command_lines) {
    program_result run = run_program(LISTPACK_PATH, args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, usage);
    EXPECT_EQ(run.err, "");
  }
  EXPECT_FALSE(file_exists(dir.path("out.mzt")));
}

// Options placed after the operands: the usage text, and a note that says
// where options go; on standard error when the output meant is "-".
TEST(listpack_cli, options_after_the_operands_are_named) {
  temp_dir dir;
  write_file(dir.path("in.bas"), "10 END\n");
  const std::string in = dir.path("in.bas");
  const std::string out = dir.path("out.mzt");
  program_result named = run_program(LISTPACK_PATH, {"t", in, out, "-w"});
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(named.out, usage);
  EXPECT_EQ(named.err,
            "listpack: note: '-w' after the operands counts as an operand; options come first, "
            "before the title\n");
  EXPECT_FALSE(file_exists(out));
  // The third operand is still taken as the intended output although five were given. As it is
  // "-", standard output has to stay empty and the usage moves to standard error, ahead of the
  // note.
  program_result piped = run_program_piped(LISTPACK_PATH, {"t", in, "-", "-w", "--strict"});
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.out, "");
  EXPECT_EQ(piped.err, usage +
                           "listpack: note: '-w' and '--strict' after the operands count as "
                           "operands; options come first, before the title\n");
}

TEST(listpack_cli, an_unknown_option_is_named_before_the_usage) {
  // Only '--rate' itself is passed over. Its value 44100 stays as an operand, which makes four and
  // brings up the usage.
  program_result run = run_program(LISTPACK_PATH, {"--rate", "44100", "t", "in.bas", "out.mzt"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, usage);
  EXPECT_EQ(run.err, "listpack: warning: unknown option '--rate' passed over\n");
  EXPECT_FALSE(file_exists("out.mzt"));
}

TEST(listpack_cli, help_and_version) {
  program_result help = run_program(LISTPACK_PATH, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out,
            "usage: listpack [option] title input-file output-file\n"
            "Converts a BASIC listing into a tape image; '-' is standard input or output.\n"
            "options (before the operands):\n"
            "  -w                 the listing is in UTF-8\n"
            "  -e                 the listing is in EUC-JP\n"
            "  -s                 the listing is in Shift JIS\n"
            "  (none of these)    the listing is in the locale's encoding, or UTF-8\n"
            "  --machine-title    store the title in machine characters, kana as kana\n"
            "  --replace-unknown  store '?' for a character the machine lacks\n"
            "  --strict           make every warning an error\n"
            "  --no-warnings      print no warnings\n"
            "  --help             print this help and exit\n"
            "  --version          print the version and exit\n");
  EXPECT_EQ(help.err, "");
  // One operand would normally be an error, but --version ends the run with status 0 before the
  // count matters.
  program_result version = run_program(LISTPACK_PATH, {"-w", "--version", "t"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "listpack " TAPETOOLS_VERSION "\n");
}

TEST(listpack_cli, names_files_it_cannot_open_or_read) {
  temp_dir dir;
  write_file(dir.path("in.bas"), "10 END\n");
  program_result input = run_program(LISTPACK_PATH, {"t", dir.path("none.bas"), dir.path("o")});
  EXPECT_EQ(input.status, 1);
  EXPECT_EQ(input.out, "cannot open " + dir.path("none.bas") + "\n");
  // The input is opened first, so a bad input name leaves no output file behind.
  EXPECT_FALSE(file_exists(dir.path("o")));
  program_result output = run_program(LISTPACK_PATH, {"t", dir.path("in.bas"), dir.path("no/o")});
  EXPECT_EQ(output.status, 1);
  // "conversion end" comes first because the output is opened only after the whole listing has
  // converted.
  EXPECT_EQ(output.out, "conversion end\ncannot open " + dir.path("no/o") + "\n");
  // A directory opens but cannot be read.
  program_result read = run_program(LISTPACK_PATH, {"t", dir.dir(), dir.path("o")});
  EXPECT_EQ(read.status, 1);
  EXPECT_EQ(read.out, "cannot read " + dir.dir() + "\n");
  EXPECT_FALSE(file_exists(dir.path("o")));
}

TEST(listpack_cli, standard_streams_keep_the_image_clean) {
  // The first "-" is the title and is taken literally; the other two are the streams. With the
  // image on standard output, the closing message has to go to standard error.
  program_result run = run_program(LISTPACK_PATH, {"-w", "-", "-", "-"}, "10 END\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "conversion end\n");
  // The one line takes 6 bytes: length 2, number 2, one byte for END and a closing zero; the end
  // marker adds 2. ASSERT stops the test here, before substr looks at a short output.
  ASSERT_EQ(run.out.size(), 128u + 6u + 2u);
  EXPECT_EQ(run.out.substr(0, 3), "\x02-\x20");  // the title "-"
}

TEST(listpack_cli, an_empty_listing_gives_just_the_end_marker) {
  EXPECT_EQ(body_of(""), std::string(2, '\0'));
  // Blank lines are dropped and store nothing.
  EXPECT_EQ(body_of("\n\n"), std::string(2, '\0'));
}

TEST(listpack_cli, options_apply_in_turn) {
  const std::string euc = "10 PRINT \"\xA5\xAB\"\n";  // カ in EUC-JP
  const std::string utf8 = "10 PRINT \"\xE3\x82\xAB\"\n";
  const std::string body = body_of(utf8);
  EXPECT_EQ(body_of(euc, {"-e"}), body);
  // The last encoding option wins, and the unknown -x in the next check leaves the choice to -e.
  EXPECT_EQ(body_of(euc, {"-w", "-e"}), body);
  EXPECT_EQ(body_of(euc, {"-x", "-e"}), body);
  // Here -w comes last, so the EUC-JP bytes are read as UTF-8, where 0xA5 cannot start a
  // character.
  expect_refused(euc, "cannot decode line 1\n", {"-e", "-w"});
  // Without an option the C locale's ASCII gives way to UTF-8.
  temp_dir dir;
  write_file(dir.path("in.bas"), utf8);
  // env sets the locale for this one run, leaving the test process alone. The unknown -x chooses
  // no encoding.
  program_result run =
      run_program("/usr/bin/env", {"LC_ALL=C", LISTPACK_PATH, "-x", "t", dir.path("in.bas"), dir.path("o")});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(read_file(dir.path("o")).substr(128), body);
}

TEST(listpack_cli, foreign_line_ends_and_a_byte_order_mark_change_nothing) {
  // REM, DATA, the apostrophe remark and the string are places where a stray CR could be kept as
  // text. The listing has no final line end, so each check below can add its own.
  const std::string unix_listing = "10 REM NOTE\n\n20 DATA 1,2\n30 A=1'X\n40 PRINT \"A\"\n50 END";
  const std::string body = body_of(unix_listing + "\n");
  EXPECT_EQ(body_of(unix_listing), body);
  std::string dos_listing;
  for (char c : unix_listing) dos_listing += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(body_of(dos_listing + "\r\n\x1A"), body);
  EXPECT_EQ(body_of(dos_listing + "\r\n"), body);
  // A lone CR at the very end of the listing is dropped too, even with no LF after it.
  EXPECT_EQ(body_of(dos_listing + "\r"), body);
  EXPECT_EQ(body_of(dos_listing + "\x1A"), body);
  EXPECT_EQ(body_of("\xEF\xBB\xBF" + unix_listing), body);
  // A CR inside a line is still a character of it.
  EXPECT_NE(body_of("10 REM A\rB\n"), body_of("10 REM AB\n"));
}

TEST(listpack_cli, refuses_lines_it_cannot_decode) {
  // The number reported is the position in the file with blank lines counted, so the third line is
  // named although only two hold code.
  expect_refused("10 END\n\n30 PRINT \"\x82\xA0\"\n", "cannot decode line 3\n");
  // The length of 19 keeps the zero byte and the closing quote but leaves out the final newline;
  // without it the string would end at the zero. A zero byte is refused as undecodable.
  expect_refused(std::string("10 END\n20 PRINT \"\0\"\n", 19), "cannot decode line 2\n");
  // 0xA5 opens a two-byte character, and the quote after it cannot be the second byte; 0x81 in
  // Shift JIS fails in the same way.
  expect_refused("10 PRINT \"\xA5\"\n", "cannot decode line 1\n", {"-e"});
  expect_refused("10 PRINT \"\x81\"\n", "cannot decode line 1\n", {"-s"});
}

TEST(listpack_cli, refuses_lines_longer_than_512_characters) {
  // The newline counts towards the limit: 6 + 505 + 1 = 512. One more A makes 513, which is
  // refused.
  const std::string longest = "10 REM" + std::string(505, 'A') + "\n";
  ASSERT_EQ(longest.size(), 512u);
  EXPECT_EQ(body_of(longest).size(), 4u + 1u + 505u + 1u + 2u);
  const std::string too_long = "10 REM" + std::string(506, 'A') + "\n";
  expect_refused(too_long, "too long line:\n" + too_long);
  // Characters are counted, not bytes, and the message is in the listing's
  // encoding; a very long line is shown by its first 1023 characters.
  const std::string kana_line = "10 REM" + std::string(400, 'A') + "\xA5\xAB\n";
  // The kana is two bytes in the listing but one in the image, hence the separate 1 in the sum.
  EXPECT_EQ(body_of(kana_line, {"-e"}).size(), 4u + 1u + 400u + 1u + 1u + 2u);
  // 6 + 505 + 1 kana + 1 newline is 513 characters, one too many.
  const std::string long_kana = "10 REM" + std::string(505, 'A') + "\xA5\xAB\n";
  expect_refused(long_kana, "too long line:\n" + long_kana, {"-e"});
  // The cut message ends without a newline, as the line's own lies beyond the 1023 characters
  // shown.
  expect_refused(std::string(5000, 'A') + "\n", "too long line:\n" + std::string(1023, 'A'));
}

TEST(listpack_cli, line_numbers_run_from_0_to_65535) {
  // The number fills two bytes, FF FF, so 65535 is the largest that fits. A bare number is still
  // stored, as a line of 5 bytes with no text.
  EXPECT_EQ(body_of("65535\n"), std::string("\x05\x00\xFF\xFF\x00\x00\x00", 7));
  EXPECT_EQ(body_of("PRINT\n"), std::string("\x06\x00\x00\x00\x8F\x00\x00\x00", 8));
  expect_refused("65536 END\n", "illegal line number:\n65536 END\n");
  expect_refused("-1 END\n", "illegal line number:\n-1 END\n");
  // The message shows the line after full-width forms are folded.
  expect_refused("\xEF\xBC\x97\xEF\xBC\x90\xEF\xBC\x90\xEF\xBC\x90\xEF\xBC\x90\n", "illegal line number:\n70000\n");
}

}  // namespace
