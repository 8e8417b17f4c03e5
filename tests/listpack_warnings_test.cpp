// listpack's warnings, --strict, --no-warnings, --replace-unknown, the hint
// after a decoding failure, and the refusals that protect files and
// terminals. Each run checks the messages verbatim, the exit status and the
// files on disk before and after.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/run_program.h"

namespace {

const std::string listpack = LISTPACK_PATH;
// At nine bytes this is short enough for snapshot() to keep it verbatim, so a comparison that
// fails shows the text itself.
const std::string old_image = "old image";

// One listing or title that draws warnings. The same entry serves the plain, the silenced and the
// strict run, so `warnings` is written in the plain form and the strict text is derived from it.
struct warning_case {
  const char* name;
  std::vector<std::string> options;  // before the title
  // Passed as an argument of its own, so an empty title still holds its place before the listing's
  // name.
  std::string title;
  std::string listing;
  std::string warnings;  // standard error of the run, IN standing for the listing's name
};

// `text` with each IN replaced by `name`, which may hold IN itself (a
// temporary directory's random letters).
std::string with_name(std::string text, const std::string& name) {
  // The search is case-sensitive, so "line" is left alone, but a case's text may hold a capital IN
  // only where the name belongs. It resumes behind the inserted name: in "listpack: IN:1:" the
  // match is at 10, and with a name of 20 characters the next search starts at 30. Starting over
  // would find an IN inside the name and might never end.
  for (std::size_t at = 0; (at = text.find("IN", at)) != std::string::npos; at += name.size())
    text.replace(at, 2, name);
  return text;
}

// clang-format off
const warning_case warning_cases[] = {
    {"a line without a number", {}, "t", "PRINT 1\n10 END\n",
     "listpack: IN:1: warning: no line number (stored as line 0)\n"},
    {"numbers repeated and out of order", {}, "t", "10 A=1\n\n10 B=2\n5 C=3\n",
     "listpack: IN:3: warning: line number 10 again (the lines are kept in the order given)\n"
     "listpack: IN:4: warning: line number 5 after 10 (the lines are kept in the order given)\n"},
    {"hex escapes", {}, "t", "10 PRINT {4G1}\n20 A={414}\n30 B={41\n",
     "listpack: IN:1: warning: hex escape holds characters other than hex digits (passed over)\n"
     "listpack: IN:2: warning: hex escape has an odd number of digits (the last one is dropped)\n"
     "listpack: IN:3: warning: hex escape is not closed with '}' before the end of the line\n"},
    {"characters dropped outside literal text", {}, "t", "10 A_1=\xEF\xBD\xB1\n",
     "listpack: IN:1: warning: character U+005F outside strings, comments and DATA is dropped\n"
     "listpack: IN:1: warning: character U+30A2 outside strings, comments and DATA is dropped\n"},
    {"a long title", {}, "abcdefghijklmnopq", "10 END\n",
     "listpack: warning: the title is longer than 16 bytes; only the first 16 are stored\n"},
    {"a title outside ASCII", {}, "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88",
     "10 END\n",
     "listpack: warning: the title is longer than 16 bytes; only the first 16 are stored, "
     "which may cut a character in two\n"
     "listpack: warning: the title holds bytes outside ASCII; they are stored as they are "
     "(--machine-title converts them into machine characters)\n"},
    {"an empty title", {}, "", "10 END\n", "listpack: warning: the title is empty\n"},
    {"an unknown option", {"--rate=44100", "-x"}, "t", "10 END\n",
     "listpack: warning: unknown option '--rate=44100' passed over\n"
     "listpack: warning: unknown option '-x' passed over\n"},
    {"characters replaced", {"--replace-unknown"}, "t", "10 A$=\"\xE6\xBC\xA2\":B=1 '\xF0\x9F\x98\x80\n",
     "listpack: IN:1: warning: no machine character for U+6F22; stored as '?'\n"
     "listpack: IN:1: warning: no machine character for U+1F600; stored as '?'\n"},
};
// clang-format on

std::string strict_form(std::string warnings) {
  // The 11 is the length of ": warning: " with both colons and spaces, so the word elsewhere in a
  // message stays. "IN:1: warning: no line number" becomes "IN:1: error: no line number". The
  // replacement cannot match again, so searching from the start each time still ends.
  for (std::size_t at; (at = warnings.find(": warning: ")) != std::string::npos;) warnings.replace(at, 11, ": error: ");
  return warnings;
}

// Three runs per case share one directory: the plain run sets the reference image, the silenced
// run must reproduce it, and the strict run must refuse without touching anything.
TEST(listpack_warnings, each_warning_points_at_its_line_and_never_changes_the_image) {
  for (const warning_case& c : warning_cases) {
    SCOPED_TRACE(c.name);
    temp_dir dir;
    const std::string in = dir.path("in.bas");
    write_file(in, c.listing);
    // Builds the arguments as -w, the run's own options, the case's options, then title, listing
    // and output. For the last case the strict run gets -w --strict --replace-unknown t and the
    // two paths. `options` is taken by value because it is extended here.
    auto run_with = [&](std::vector<std::string> options, const std::string& out) {
      options.insert(options.begin(), "-w");
      options.insert(options.end(), c.options.begin(), c.options.end());
      options.insert(options.end(), {c.title, in, dir.path(out)});
      return run_program(listpack, options);
    };
    program_result warned = run_with({}, "warned.mzt");
    EXPECT_EQ(warned.status, 0);
    EXPECT_EQ(warned.out, "conversion end\n");
    EXPECT_EQ(warned.err, with_name(c.warnings, in));

    program_result quiet = run_with({"--no-warnings"}, "quiet.mzt");
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, "conversion end\n");
    EXPECT_EQ(quiet.err, "");
    // The two runs differ only in --no-warnings and the output's name, so equal bytes show that
    // the option silences messages and does nothing to the image.
    EXPECT_EQ(read_file(dir.path("quiet.mzt")), read_file(dir.path("warned.mzt")));

    // The old file has to be in place before the snapshot, so that the strict run is tested
    // against an output that already exists.
    write_file(dir.path("old.mzt"), old_image);
    const auto before = snapshot(dir.dir());
    program_result strict = run_with({"--strict"}, "old.mzt");
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(strict.out, "");
    EXPECT_EQ(strict.err, strict_form(with_name(c.warnings, in)));
    // Comparing the whole directory catches an overwritten old.mzt as well as a partial or
    // temporary file left beside it.
    EXPECT_EQ(snapshot(dir.dir()), before);
  }
}

TEST(listpack_warnings, standard_input_is_named_by_a_dash) {
  // The image is discarded, since only the message matters here: "-" takes the place of a path
  // before the line number.
  program_result run = run_program(listpack, {"-w", "t", "-", "/dev/null"}, "PRINT\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "listpack: -:1: warning: no line number (stored as line 0)\n");
}

TEST(listpack_warnings, a_character_the_machine_lacks_fails_the_conversion) {
  temp_dir dir;
  write_file(dir.path("in.bas"), "10 PRINT 1\n\n30 A$=\"\xE6\xBC\xA2\":B=1\n");
  write_file(dir.path("out.mzt"), old_image);
  const auto before = snapshot(dir.dir());
  program_result run = run_program(listpack, {"-w", "t", dir.path("in.bas"), dir.path("out.mzt")});
  EXPECT_EQ(run.status, 1);
  // The failure itself is reported on standard output, while the note with the advice goes to
  // standard error.
  EXPECT_EQ(run.out, "no machine character for U+6F22 in line 3\n");
  EXPECT_EQ(run.err, "listpack: " + dir.path("in.bas") +
                         ":3: note: '\xE6\xBC\xA2' is not among the machine's characters; "
                         "--replace-unknown stores '?' for it\n");
  EXPECT_EQ(snapshot(dir.dir()), before);
}

TEST(listpack_warnings, a_decoding_failure_hints_at_the_byte_and_the_encodings_that_fit) {
  struct hint_case {
    std::string option;
    std::string listing;
    std::string out;
    std::string hint;  // IN standing for the listing's name
  };
  // Columns count bytes from 1: `20 PRINT "` takes ten, so the offending byte is at 11. The 0xFF
  // case fits none of the encodings, so its note ends without a suggestion. The NUL case needs its
  // explicit length of 7, because a string built from the bare literal would stop after "10 A".
  const hint_case cases[] = {
      // あ in Shift JIS (0x82 0xA0) is neither UTF-8 nor EUC-JP.
      {"-w", "10 A=1\n20 PRINT \"\x82\xA0\"\n", "cannot decode line 2\n",
       "listpack: IN:2: note: byte 0x82 at column 11 does not decode as UTF-8; "
       "the whole listing decodes as Shift JIS (try -s)\n"},
      // カナ in UTF-8.
      {"-e", "10 PRINT \"\xE3\x82\xAB\xE3\x83\x8A\"\n", "cannot decode line 1\n",
       "listpack: IN:1: note: byte 0xE3 at column 11 does not decode as EUC-JP; "
       "the whole listing decodes as UTF-8 (try -w)\n"},
      // ア in EUC-JP (0xA5 0xA2) is Shift JIS as well.
      {"-w", "10 PRINT \"\xA5\xA2\"\n", "cannot decode line 1\n",
       "listpack: IN:1: note: byte 0xA5 at column 11 does not decode as UTF-8; the whole "
       "listing decodes as EUC-JP (try -e) and as Shift JIS (try -s)\n"},
      {"-w", "10 PRINT \"\xFF\"\n", "cannot decode line 1\n",
       "listpack: IN:1: note: byte 0xFF at column 11 does not decode as UTF-8\n"},
      {"-w", std::string("10 A\0B\n", 7), "cannot decode line 1\n",
       "listpack: IN:1: note: a NUL byte at column 5 is not allowed in a listing\n"},
  };
  for (const hint_case& c : cases) {
    SCOPED_TRACE(c.hint);
    temp_dir dir;
    write_file(dir.path("in.bas"), c.listing);
    program_result run = run_program(listpack, {c.option, "t", dir.path("in.bas"), dir.path("o.mzt")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, with_name(c.hint, dir.path("in.bas")));
    // A listing that fails to decode must not even create the output file.
    EXPECT_FALSE(file_exists(dir.path("o.mzt")));
    // Standard input is kept as it is read, so the hint can try it whole.
    program_result piped = run_program_piped(listpack, {c.option, "t", "-", dir.path("o.mzt")}, c.listing);
    // The same note is expected from a pipe, which cannot be rewound for a second look; only the
    // name changes to "-".
    EXPECT_EQ(piped.err, with_name(c.hint, "-"));
  }
}

TEST(listpack_warnings, binary_data_is_not_written_to_a_terminal) {
  program_result run = run_program_on_terminal(listpack, {"-w", "t", EXAMPLES_DIR "/hello.bas", "-"});
  EXPECT_EQ(run.status, 1);
  // Empty output shows that no part of the image reached the terminal before the refusal. Standard
  // error is collected apart from the terminal, so the two cannot mix.
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "cannot write binary data to a terminal\n");
}

#ifndef TAPETOOLS_SANITIZE
// Under a small address-space limit the listing that the program keeps for
// the hint of a decoding failure outgrows the memory: a message, not a crash.
TEST(listpack_warnings, running_out_of_memory_is_a_message) {
  temp_dir dir;
  write_file(dir.path("small.bas"), "10 END\n");
  // 12 << 20 is 12,582,912 bytes. The limit below is 10000 units of 1024 bytes, or 10,240,000, so
  // the listing alone cannot fit whatever else the program needs.
  write_file(dir.path("empty_lines.bas"), std::string(std::size_t{12} << 20, '\n'));
  // The shell receives the program as $0 and its arguments as $@, which spares quoting the paths.
  // With exec the program replaces the shell and keeps its limit, so the status is the program's
  // own.
  auto limited = [&](const std::string& listing, const std::string& output) {
    return run_program("/bin/sh",
                       {"-c", "ulimit -v 10000; exec \"$0\" \"$@\"", listpack, "-w", "t", dir.path(listing), output});
  };
  // A probe with a tiny listing: if even that fails, the large run would prove nothing about the
  // hint's memory, so the test is skipped.
  if (limited("small.bas", dir.path("out.mzt")).status != 0) GTEST_SKIP() << "the limit leaves no room to start";
  // Taken after the probe, so it includes the image that the probe wrote; the failing run names
  // the same output and must leave that image as it was.
  const auto before = snapshot(dir.dir());
  program_result run = limited("empty_lines.bas", dir.path("out.mzt"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "cannot allocate memory\n");
  EXPECT_EQ(snapshot(dir.dir()), before);
  // Beside an image on standard output the message goes to standard error.
  program_result piped = limited("empty_lines.bas", "-");
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.out, "");
  EXPECT_EQ(piped.err, "cannot allocate memory\n");
}
#endif

}  // namespace
