// beepread on several takes of one tape: recordings that each lose a few
// tens of milliseconds somewhere else, at other rates, speeds, levels,
// offsets and channels, read together into the identical image; damage
// that every take shares ends in a message that says where, never in an
// image.
#include <gtest/gtest.h>

#include "tests/run_program.h"

namespace {

const std::string beepcast = BEEPCAST_PATH;
const std::string beepread = BEEPREAD_PATH;
const std::string listpack = LISTPACK_PATH;

bool tools_for_takes() { return std::string(DEGRADE_PYTHON) != "" && std::string(SOX_PATH) != ""; }

// The hello example rendered at beepcast's defaults: its information block
// lies between 11.0 and 11.9 s, its data block between 17.2 and 17.75 s.
std::string render_hello(const temp_dir& dir) {
  EXPECT_EQ(
      run_program(listpack, {"-w", "hello", std::string(EXAMPLES_DIR) + "/hello.bas", dir.path("hello.mzt")}).status,
      0);
  EXPECT_EQ(run_program(beepcast, {dir.path("hello.mzt"), dir.path("clean.wav")}).status, 0);
  return read_file(dir.path("hello.mzt"));
}

// A take of the clean render made with tests/takes.py.
void make_take(const temp_dir& dir, const std::string& name, const std::vector<std::string>& steps) {
  std::vector<std::string> args{std::string(TESTS_DIR) + "/takes.py", dir.path("clean.wav"), dir.path(name)};
  args.insert(args.end(), steps.begin(), steps.end());
  const program_result result = run_program(DEGRADE_PYTHON, args);
  ASSERT_EQ(result.status, 0) << result.err;
}

// Two takes, each with a dropout in each block, none shared: alone each
// fails, together they give the image; -v tells which take gave which bytes.
TEST(beepread_takes, takes_that_fail_alone_read_together) {
  if (!tools_for_takes()) GTEST_SKIP() << "sox or python3 with numpy is not installed";
  temp_dir dir;
  const std::string image = render_hello(dir);
  make_take(dir, "one.wav", {"dropout:11.3:20", "dropout:17.35:20", "speed:0.97", "gain:-3", "rate:44100"});
  make_take(dir, "two.wav",
            {"dropout:11.6:40", "dropout:17.5:30", "speed:1.03", "gain:-12", "rate:48000", "offset:0.5", "right"});
  for (const std::string take : {"one.wav", "two.wav"}) {
    const program_result alone = run_program(beepread, {dir.path(take), dir.path("out.mzt")});
    EXPECT_EQ(alone.status, 1) << take;
    EXPECT_NE(alone.err.find(": damaged information block"), std::string::npos) << alone.err;
    EXPECT_FALSE(file_exists(dir.path("out.mzt")));
  }
  const program_result together =
      run_program(beepread, {"-v", dir.path("one.wav"), dir.path("two.wav"), dir.path("out.mzt")});
  EXPECT_EQ(together.status, 0) << together.err;
  EXPECT_TRUE(read_file(dir.path("out.mzt")) == image);
  EXPECT_EQ(together.err.substr(0, together.err.find("file 1 at")),
            dir.path("one.wav") + ": 44100 Hz, 1 channel, 18.305 s\n" + dir.path("two.wav") +
                ": 48000 Hz, 2 channels, 17.739 s\n");
  EXPECT_NE(together.err.find("\nfile 1, information block: bytes 0-"), std::string::npos) << together.err;
  EXPECT_NE(together.err.find("\nfile 1, data block: bytes 128-"), std::string::npos) << together.err;
  EXPECT_NE(together.err.find(" from take 2"), std::string::npos) << together.err;
}

// Bytes that every take lost: which, and where in each take; nothing is
// written but with --force, and the exit status is 1 either way.
TEST(beepread_takes, shared_damage_is_refused_with_where_each_take_lost_it) {
  if (!tools_for_takes()) GTEST_SKIP() << "sox or python3 with numpy is not installed";
  temp_dir dir;
  render_hello(dir);
  make_take(dir, "one.wav", {"dropout:17.3:15", "dropout:17.45:40", "rate:44100"});
  make_take(dir, "two.wav", {"dropout:17.45:30", "speed:1.02", "offset:1"});
  const std::vector<std::string> takes{dir.path("one.wav"), dir.path("two.wav"), dir.path("out.mzt")};
  const std::string message =
      "file 1 (\"HELLO\"): no take read the data block from offset 158: take 1 (" + dir.path("one.wav") +
      ") has none from 17.450 s to 17.493 s, take 2 (" + dir.path("two.wav") +
      ") has none from 18.108 s to 18.139 s\n"
      "beepread: note: every take lost the signal there; play that part of the tape again, on another deck if you "
      "can, and read the new take with these\n";
  const program_result refused = run_program(beepread, takes);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, message);
  EXPECT_FALSE(file_exists(dir.path("out.mzt")));
  std::vector<std::string> forced = takes;
  forced.insert(forced.begin(), "--force");
  const program_result written = run_program(beepread, forced);
  EXPECT_EQ(written.status, 1);
  EXPECT_EQ(written.err, message);
  EXPECT_EQ(read_file(dir.path("out.mzt")).size(), 128u + 30u);
}

// The command line of several takes: standard input only once, no output
// over any of them.
TEST(beepread_takes, command_line_refuses_what_cannot_work) {
  temp_dir dir;
  render_hello(dir);
  struct row {
    std::vector<std::string> args;
    std::string message;
  };
  const row rows[] = {
      {{"-", "-", dir.path("out.mzt")}, "standard input (-) can be only one of the recordings\n"},
      {{dir.path("clean.wav"), dir.path("hello.mzt"), dir.path("hello.mzt")},
       "cannot read " + dir.path("hello.mzt") + ": "},
      {{dir.path("clean.wav"), dir.path("clean.wav"), dir.path("clean.wav")},
       "cannot open " + dir.path("clean.wav") + "\n"},
  };
  for (const row& r : rows) {
    const auto before = snapshot(dir.dir());
    const program_result result = run_program(beepread, r.args);
    const std::string where = ::testing::PrintToString(r.args);
    EXPECT_EQ(result.status, 1) << where;
    EXPECT_EQ(result.err.substr(0, r.message.size()), r.message) << where;
    EXPECT_TRUE(snapshot(dir.dir()) == before) << where;
  }
}

}  // namespace
