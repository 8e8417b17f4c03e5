// listpack end to end: the tape image is written whole or not at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "tests/run_program.h"

namespace {

const std::string listing = "10 PRINT \"HI\"\n20 GOTO 10\n";

std::ptrdiff_t entries_in(const std::string& dir) {
  return std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator());
}

TEST(listpack_output, a_full_device_fails_the_write) {
  temp_dir dir;
  write_file(dir.path("in.bas"), listing);
  program_result run = run_program(LISTPACK_PATH, {"t", dir.path("in.bas"), "/dev/full"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "conversion end\ncannot write /dev/full\n");
  program_result piped = run_program("/bin/sh", {"-c", std::string(LISTPACK_PATH) + " t - - >/dev/full"}, listing);
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.err, "conversion end\ncannot write -\n");
}

TEST(listpack_output, a_failed_write_keeps_the_old_file) {
  temp_dir dir;
  write_file(dir.path("in.bas"), listing);
  write_file(dir.path("out.mzt"), "old image");
  for (const std::string output : {"out.mzt", "new.mzt"}) {
    // A file size limit of zero makes every write to a regular file fail;
    // the messages and the exit status leave through a pipe.
    program_result run =
        run_program("/bin/sh", {"-c", "(ulimit -f 0; trap '' XFSZ; \"$0\" \"$@\"; echo \"exit $?\") | cat",
                                LISTPACK_PATH, "t", dir.path("in.bas"), dir.path(output)});
    EXPECT_EQ(run.out, "conversion end\ncannot write " + dir.path(output) + "\nexit 1\n");
  }
  EXPECT_EQ(read_file(dir.path("out.mzt")), "old image");
  EXPECT_EQ(entries_in(dir.dir()), 2);
}

}  // namespace
