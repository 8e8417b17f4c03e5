// beepcast's warnings, --strict and --no-warnings, and the failures that
// must leave an existing WAV file as it was: a short input, a write that
// fails halfway, binary data for a terminal. Each run checks the messages
// verbatim, the exit status and the files on disk before and after.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/run_program.h"

namespace {

const std::string beepcast = BEEPCAST_PATH;
const std::string old_wav = "old wav";

// A tape image of `data_size` bytes after the information block, whose
// size field says `size_field`.
std::string image(std::size_t data_size, unsigned size_field) {
  std::string bytes(128, '\0');
  bytes[0] = '\x02';
  bytes[18] = static_cast<char>(size_field & 0xFF);
  bytes[19] = static_cast<char>(size_field >> 8);
  return bytes + std::string(data_size, '\x55');
}

TEST(beepcast_warnings, a_size_field_that_does_not_fit_and_an_unknown_option) {
  temp_dir dir;
  const std::string in = dir.path("notes.bin");
  write_file(in, image(40, 300));
  const std::string size_warning = "beepcast: warning: size field of " + in +
                                   " is 300 but 40 bytes follow the information block;"
                                   " it may not be a tape image\n";
  const std::string option_warning = "beepcast: warning: unknown option '--rate=44100' passed over\n";
  const std::string bits_warning = "beepcast: warning: -q 264 is read as 8 (only its low 8 bits count)\n";
  struct run_case {
    std::vector<std::string> options;
    std::string input;  // standard input when not a name
    std::string warnings;
    std::string of_options = "";  // the warnings of the options, the only ones with --strict,
                                  // which stops before the input is read
  };
  // clang-format off
  const run_case cases[] = {
      {{}, in, size_warning},
      {{"--rate=44100"}, in, option_warning + size_warning, option_warning},
      {{"-q264"}, in, bits_warning + size_warning, bits_warning},
      {{"-q", "264", "-d"}, in, bits_warning, bits_warning},
      {{}, "-", "beepcast: warning: size field of - is 300 but 40 bytes follow the information "
                "block; it may not be a tape image\n"},
      {{"-d"}, in, ""},  // any file is a data block
  };
  // clang-format on
  for (const run_case& c : cases) {
    SCOPED_TRACE(c.warnings);
    auto run_with = [&](std::vector<std::string> options, const std::string& out) {
      options.insert(options.end(), c.options.begin(), c.options.end());
      options.insert(options.end(), {c.input, dir.path(out)});
      return run_program(beepcast, options, read_file(in));
    };
    program_result warned = run_with({}, "warned.wav");
    EXPECT_EQ(warned.status, 0);
    EXPECT_EQ(warned.out, "");
    EXPECT_EQ(warned.err, c.warnings);

    program_result quiet = run_with({"--no-warnings"}, "quiet.wav");
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(read_file(dir.path("quiet.wav")), read_file(dir.path("warned.wav")));

    write_file(dir.path("old.wav"), old_wav);
    const auto before = snapshot(dir.dir());
    program_result strict = run_with({"--strict"}, "old.wav");
    std::string errors = c.of_options.empty() ? c.warnings : c.of_options;
    for (std::size_t at; (at = errors.find(": warning: ")) != std::string::npos;) errors.replace(at, 11, ": error: ");
    EXPECT_EQ(strict.status, c.warnings.empty() ? 0 : 1);
    EXPECT_EQ(strict.out, "");
    EXPECT_EQ(strict.err, errors);
    if (!c.warnings.empty()) {
      EXPECT_EQ(snapshot(dir.dir()), before);
    }
  }
}

TEST(beepcast_warnings, a_failed_run_keeps_the_old_wav_and_leaves_nothing_behind) {
  temp_dir dir;
  write_file(dir.path("short.bin"), std::string(100, 'A'));
  write_file(dir.path("in.mzt"), image(40, 40));
  write_file(dir.path("keep.wav"), old_wav);
  const std::string keep = dir.path("keep.wav");
  const auto before = snapshot(dir.dir());

  program_result short_file = run_program(beepcast, {dir.path("short.bin"), keep});
  EXPECT_EQ(short_file.status, 1);
  EXPECT_EQ(short_file.out, "too short information block\n");
  EXPECT_EQ(snapshot(dir.dir()), before);

  program_result short_pipe = run_program_piped(beepcast, {"-", keep}, std::string(100, 'A'));
  EXPECT_EQ(short_pipe.status, 1);
  EXPECT_EQ(short_pipe.out, "too short information block\n");
  EXPECT_EQ(snapshot(dir.dir()), before);

  // The file size limit stops the write of the WAV halfway.
  program_result cut = run_program(
      "/bin/sh", {"-c", "ulimit -f 8; trap '' XFSZ; exec \"$0\" \"$@\"", beepcast, dir.path("in.mzt"), keep});
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(cut.out, "cannot write " + keep + "\n");
  EXPECT_EQ(snapshot(dir.dir()), before);
}

TEST(beepcast_warnings, binary_data_is_not_written_to_a_terminal) {
  temp_dir dir;
  write_file(dir.path("in.mzt"), image(40, 40));
  program_result run = run_program_on_terminal(beepcast, {dir.path("in.mzt"), "-"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "cannot write binary data to a terminal\n");
}

}  // namespace
