// listpack under faults: inputs and outputs that cannot be used, the same
// file on both sides, real pipes (one closed early), and listings that
// outgrow the image inside every kind of multi-byte store. Each case checks
// the message, the exit status and what is left on disk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/run_program.h"

namespace {

const std::string listpack = LISTPACK_PATH;
const std::string listing = "10 PRINT \"HI\"\n20 GOTO 10\n";
const std::string old_image = "old image";

constexpr std::size_t image_limit = 65521;  // offsets 0 to 65520
constexpr int sigpipe_status = 128 + SIGPIPE;

// The image of `listing` with the title "t", as a plain file run makes it.
std::string image_of(const std::string& text) {
  temp_dir dir;
  write_file(dir.path("in.bas"), text);
  program_result run = run_program(listpack, {"-w", "t", dir.path("in.bas"), dir.path("out.mzt")});
  EXPECT_EQ(run.status, 0) << run.out;
  return file_exists(dir.path("out.mzt")) ? read_file(dir.path("out.mzt")) : "";
}

struct file_case {
  const char* name;
  std::function<std::string(const temp_dir&)> input;
  std::function<std::string(const temp_dir&)> output;
  std::function<std::string(const temp_dir&)> message;
  std::function<std::string(const temp_dir&)> note;  // on standard error
};

// In a directory that holds the listing in.bas, an old image old.mzt and an
// empty directory sub: the run fails and leaves every entry as it was.
TEST(listpack_faults, files_that_cannot_be_used_leave_everything_as_it_was) {
  const file_case cases[] = {
      {"a directory as input", [](const temp_dir& d) { return d.path("sub"); },
       [](const temp_dir& d) { return d.path("old.mzt"); },
       [](const temp_dir& d) { return "cannot read " + d.path("sub") + "\n"; }, [](const temp_dir&) { return ""; }},
      {"a directory as output", [](const temp_dir& d) { return d.path("in.bas"); },
       [](const temp_dir& d) { return d.path("sub"); },
       [](const temp_dir& d) { return "conversion end\ncannot open " + d.path("sub") + "\n"; },
       [](const temp_dir& d) {
         return "listpack: " + d.path("sub") + ": note: is a directory; nothing was written (name a file in it)\n";
       }},
      {"an output below a regular file", [](const temp_dir& d) { return d.path("in.bas"); },
       [](const temp_dir& d) { return d.path("old.mzt/out.mzt"); },
       [](const temp_dir& d) { return "conversion end\ncannot open " + d.path("old.mzt/out.mzt") + "\n"; },
       [](const temp_dir& d) {
         return "listpack: " + d.path("old.mzt/out.mzt") +
                ": note: its folder does not exist; nothing was written (create the folder first)\n";
       }},
  };
  for (const file_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_dir dir;
    write_file(dir.path("in.bas"), listing);
    write_file(dir.path("old.mzt"), old_image);
    std::filesystem::create_directory(dir.path("sub"));
    const auto before = snapshot(dir.dir());
    program_result run = run_program(listpack, {"-w", "t", c.input(dir), c.output(dir)});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, c.message(dir));
    EXPECT_EQ(run.err, c.note(dir));
    EXPECT_EQ(snapshot(dir.dir()), before);
  }
}

TEST(listpack_faults, an_input_without_read_permission_cannot_be_opened) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads any file; a directory as input covers this";
  temp_dir dir;
  write_file(dir.path("in.bas"), listing);
  std::filesystem::permissions(dir.path("in.bas"), std::filesystem::perms::none);
  program_result run = run_program(listpack, {"-w", "t", dir.path("in.bas"), dir.path("out.mzt")});
  std::filesystem::permissions(dir.path("in.bas"), std::filesystem::perms::owner_all);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "cannot open " + dir.path("in.bas") + "\n");
  EXPECT_FALSE(file_exists(dir.path("out.mzt")));
  EXPECT_EQ(read_file(dir.path("in.bas")), listing);
}

// The listing is read to its end before the image replaces it, whichever
// way the file is named on the two sides.
// The image would take the place of its own listing: the output is refused
// under every name of the input, before anything is written.
TEST(listpack_faults, the_listing_is_never_its_own_output) {
  temp_dir dir;
  const std::string path = dir.path("prog.bas");
  write_file(path, listing);
  std::filesystem::create_symlink("prog.bas", dir.path("alias.mzt"));
  std::filesystem::create_hard_link(path, dir.path("hard.mzt"));
  const auto before = snapshot(dir.dir());
  const std::vector<std::pair<std::vector<std::string>, std::string>> runs = {
      {{listpack, "-w", "t", path, path}, path},
      {{listpack, "-w", "t", path, dir.path("alias.mzt")}, dir.path("alias.mzt")},
      {{listpack, "-w", "t", path, dir.path("hard.mzt")}, dir.path("hard.mzt")},
      {{"/bin/sh", "-c", "exec \"$0\" -w t - \"$1\" <\"$1\"", listpack, path}, path},
  };
  for (const auto& [command, output] : runs) {
    SCOPED_TRACE(::testing::PrintToString(command));
    program_result run = run_program(command[0], {command.begin() + 1, command.end()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "cannot open " + output + "\n");
    EXPECT_EQ(run.err,
              "listpack: " + output +
                  ": note: names the input file; nothing was written (the output would overwrite the input)\n");
    EXPECT_EQ(snapshot(dir.dir()), before);
  }
}

TEST(listpack_faults, real_pipes_carry_the_listing_and_the_image) {
  const std::string image = image_of(listing);
  program_result piped = run_program_piped(listpack, {"-w", "t", "-", "-"}, listing);
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out, image);
  EXPECT_EQ(piped.err, "conversion end\n");

  temp_dir dir;
  program_result to_file = run_program_piped(listpack, {"-w", "t", "-", dir.path("out.mzt")}, listing);
  EXPECT_EQ(to_file.status, 0);
  EXPECT_EQ(to_file.out, "conversion end\n");
  EXPECT_EQ(read_file(dir.path("out.mzt")), image);
}

// A reader that goes away must not be told that the image arrived: the run
// ends by SIGPIPE, as other filters do, or with "cannot write -" on standard
// error beside the progress line.
TEST(listpack_faults, a_pipe_closed_early_is_never_a_success) {
  std::string big_listing;
  for (int line = 1; line <= 300; ++line) big_listing += std::to_string(line) + " REM " + std::string(60, 'X') + "\n";
  for (std::size_t read_limit : {std::size_t{0}, std::size_t{100}}) {
    SCOPED_TRACE("bytes read before closing: " + std::to_string(read_limit));
    program_result run = run_program_piped(listpack, {"-w", "t", "-", "-"}, big_listing, read_limit);
    if (run.status == sigpipe_status) EXPECT_EQ(run.err, "conversion end\n");
    else EXPECT_EQ(run.err, "conversion end\ncannot write -\n") << "status " << run.status;
    EXPECT_NE(run.status, 0);
  }
}

// Filler lines that bring the image length to `length` before the next
// line: records of 500 bytes ("N REM" and 494 letters), then one of the
// bytes that remain (7 to 506, so that its line stays within 512 characters).
std::string filler_to(std::size_t length) {
  constexpr std::size_t record_overhead = 6;  // length, line number, REM, 0x00
  constexpr std::size_t full_record = 500;
  std::size_t body = length - 128;
  std::string text;
  int number = 1;
  auto add = [&](std::size_t record) {
    text += std::to_string(number++) + " REM" + std::string(record - record_overhead, 'X') + "\n";
  };
  while (body > full_record + record_overhead) {
    add(full_record);
    body -= full_record;
  }
  add(body);
  return text;
}

struct store_case {
  const char* kind;
  std::string line;    // the last line of the listing, line number 2
  std::string tokens;  // the token bytes it stores
};

// Each case ends the listing with one line whose text is a single store of
// many bytes. Where the whole image comes to 65521 bytes it converts; where
// the line's text starts at offset 65517, just inside the limit, the store
// must be stopped inside itself, before it passes offset 65520 (a long
// escape or run would otherwise run off the 64 KiB buffer).
TEST(listpack_faults, an_image_that_outgrows_its_limit_inside_any_store) {
  const std::string double_one("\x18\x81\0\0\0\0\0\0\0", 9);
  // clang-format off
  const store_case cases[] = {
      {"a long hex escape", "2 {" + std::string(400, 'E') + "}", std::string(200, '\xEE')},
      {"a long shifted run", "2 \"" + std::string(450, 'a'),
       "\"\x10" + std::string(450, 'A') + "\x11"},
      {"a long identifier", "2 " + std::string(450, 'V'), std::string(450, 'V')},
      {"a number token at the very end", "2 A=1#", "A\xF4" + double_one},
  };
  // clang-format on
  constexpr std::size_t text_start_when_refused = 65517;
  constexpr std::size_t record_head = 4;  // length field and line number
  constexpr std::size_t tail = 3;         // closing 0x00 and the end marker
  for (const store_case& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::size_t fitting_length = image_limit - record_head - c.tokens.size() - tail;
    const std::string fits = filler_to(fitting_length) + c.line + "\n";
    const std::string image = image_of(fits);
    ASSERT_EQ(image.size(), image_limit);
    EXPECT_EQ(static_cast<unsigned char>(image[18]) | static_cast<unsigned char>(image[19]) << 8,
              static_cast<int>(image_limit - 128));
    const std::size_t record = record_head + c.tokens.size() + 1;
    const std::string head{static_cast<char>(record & 0xFF), static_cast<char>(record >> 8), 2, 0};
    EXPECT_EQ(image.substr(image_limit - record - 2), head + c.tokens + std::string(3, '\0'));

    temp_dir dir;
    write_file(dir.path("in.bas"), filler_to(text_start_when_refused - record_head) + c.line + "\n");
    write_file(dir.path("out.mzt"), old_image);
    const auto before = snapshot(dir.dir());
    program_result run = run_program(listpack, {"-w", "t", dir.path("in.bas"), dir.path("out.mzt")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "too large size\n");
    EXPECT_EQ(snapshot(dir.dir()), before);
  }
}

}  // namespace
