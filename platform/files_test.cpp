/*
 * Runs the output and identity calls on real files in temporary folders, on a POSIX system.
 * write_output sends a small binary image through write_whole_file, and the tests then compare
 * content, mode bits and the number of folder entries, where a leftover temporary file shows as
 * one entry too many. Outputs that are abandoned or ended by a signal must leave the old content
 * in place; the signals are raised in child processes, and the parent inspects the folder
 * afterwards. The last test compares files by identity under several names.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <iterator>
#include <string>

#include "tests/run_program.h"

namespace platform {
namespace {

const std::uint8_t image[] = {0x02, 0x48, 0x49, 0x00, 0x0A};
// Built with an explicit size, because the zero byte in the image would otherwise end the string
// after three bytes.
const std::string image_bytes(reinterpret_cast<const char*>(image), sizeof image);

// The assertion leaves this helper only, so a test goes on after a failed write and its own checks
// fail as well.
void write_output(const std::string& name, const std::uint8_t* data, std::size_t size) {
  ASSERT_EQ(write_whole_file(name, data, size), write_result::written) << name;
}

// A failed stat gives 0, which differs from the modes the tests expect.
mode_t mode_of(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The iterator skips "." and ".." but counts other names that begin with a dot, as the temporary
// files do.
std::ptrdiff_t entries_in(const std::string& dir) {
  return std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator());
}

TEST(output_file, creates_a_new_file_with_the_usual_mode) {
  temp_dir dir;
  const std::string path = dir.path("out.mzt");
  write_output(path, image, sizeof image);
  EXPECT_EQ(read_file(path), image_bytes);
  // The umask can be read only by setting it, so it is set to 0 and put back at once.
  mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(mode_of(path), 0666 & ~mask);
  EXPECT_EQ(entries_in(dir.dir()), 1);
}

TEST(output_file, replaces_a_file_keeping_its_mode) {
  temp_dir dir;
  const std::string path = dir.path("out.mzt");
  // Longer than the five-byte image, so that a tail of the old content would show if the file were
  // overwritten in place.
  write_file(path, std::string(300, 'x'));
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  write_output(path, image, sizeof image);
  EXPECT_EQ(read_file(path), image_bytes);
  EXPECT_EQ(mode_of(path), 0640u);
  EXPECT_EQ(entries_in(dir.dir()), 1);
}

TEST(output_file, writes_through_a_symbolic_link_and_keeps_it) {
  temp_dir dir;
  ASSERT_EQ(::mkdir(dir.path("real").c_str(), 0777), 0);
  write_file(dir.path("real/out.mzt"), "old");
  // Both targets are relative to the link's folder, and the second does not exist yet: writing
  // through it must create real/new.mzt.
  ASSERT_EQ(::symlink("real/out.mzt", dir.path("link.mzt").c_str()), 0);
  ASSERT_EQ(::symlink("real/new.mzt", dir.path("dangling.mzt").c_str()), 0);
  write_output(dir.path("link.mzt"), image, sizeof image);
  write_output(dir.path("dangling.mzt"), image, sizeof image);
  // A rename onto the link's own name would have turned it into a regular file.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path("link.mzt")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path("dangling.mzt")));
  EXPECT_EQ(read_file(dir.path("real/out.mzt")), image_bytes);
  EXPECT_EQ(read_file(dir.path("real/new.mzt")), image_bytes);
}

TEST(output_file, reports_outputs_it_cannot_open_or_write) {
  temp_dir dir;
  EXPECT_EQ(write_whole_file(dir.path("no/such/dir.mzt"), image, sizeof image), write_result::cannot_open);
  EXPECT_EQ(write_whole_file(dir.dir(), image, sizeof image), write_result::cannot_open);
  // The device opens and is written directly. The five bytes fit in the stream's buffer, so the
  // failure appears at the flush in commit().
  EXPECT_EQ(write_whole_file("/dev/full", image, sizeof image), write_result::cannot_write);
  EXPECT_EQ(entries_in(dir.dir()), 0);
  // An empty name would leave a temporary file in the working folder.
  const std::filesystem::path working = std::filesystem::current_path();
  // With the empty test folder as the working one, a stray temporary file would be counted below.
  std::filesystem::current_path(dir.dir());
  EXPECT_EQ(write_whole_file("", image, sizeof image), write_result::cannot_open);
  std::filesystem::current_path(working);
  EXPECT_EQ(entries_in(dir.dir()), 0);
}

constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// As a shell starts a program: the signal's action the default one (the
// test runner may ignore it), before an output installs its handler.
void take_default_action(int number) { std::signal(number, SIG_DFL); }

TEST(output_file, an_ending_signal_removes_the_temporary_file_and_keeps_the_old_one) {
  for (int number : ending_signals) {
    SCOPED_TRACE(number);
    temp_dir dir;
    const std::string path = dir.path("keep.wav");
    write_file(path, "old contents");
    // The statement runs in a child process that the signal must end; a handler that cleaned up
    // and then exited normally would fail the test.
    EXPECT_EXIT(
        {
          take_default_action(number);
          output_file output;
          if (output.open(path)) std::fputs("new", output.stream());
          std::raise(number);
        },
        ::testing::KilledBySignal(number), "");
    EXPECT_EQ(read_file(path), "old contents");
    // Just keep.wav: the child's temporary file is gone.
    EXPECT_EQ(entries_in(dir.dir()), 1);
    // One written before: its name no longer listed, nothing removes it.
    EXPECT_EXIT(
        {
          take_default_action(number);
          write_output(dir.path("earlier.wav"), image, sizeof image);
          output_file output;
          if (output.open(dir.path("new.wav"))) std::raise(number);
        },
        ::testing::KilledBySignal(number), "");
    EXPECT_EQ(read_file(dir.path("earlier.wav")), image_bytes);
    // keep.wav and earlier.wav; new.wav was never committed, so neither it nor its temporary file
    // exists.
    EXPECT_EQ(entries_in(dir.dir()), 2);
  }
}

TEST(output_file, without_a_commit_leaves_the_old_file_and_no_temporary) {
  temp_dir dir;
  const std::string path = dir.path("keep.wav");
  write_file(path, "old contents");
  {
    output_file output;
    ASSERT_TRUE(output.open(path));
    std::fputs("new", output.stream());
    // Flushed so that the new bytes have really left the buffer, and the old content is seen to
    // survive a write, not merely a delay.
    std::fflush(output.stream());
    EXPECT_EQ(read_file(path), "old contents");
    EXPECT_EQ(entries_in(dir.dir()), 2);  // the temporary file beside it
  }
  EXPECT_EQ(read_file(path), "old contents");
  EXPECT_EQ(entries_in(dir.dir()), 1);
}

TEST(output_file, refuses_a_file_it_may_not_write) {
  // The write check in open_named uses access(), which lets root pass whatever the mode bits say.
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
  temp_dir dir;
  const std::string path = dir.path("locked.mzt");
  write_file(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  // The folder is writable, so the rename would succeed; the refusal comes from the check of the
  // file itself.
  EXPECT_EQ(write_whole_file(path, image, sizeof image), write_result::cannot_open);
  EXPECT_EQ(read_file(path), "old");
  EXPECT_EQ(entries_in(dir.dir()), 1);
}

TEST(file_identity, tells_the_same_file_under_another_name) {
  temp_dir dir;
  const std::string path = dir.path("prog.bas");
  write_file(path, "10 END\n");
  ASSERT_EQ(::symlink("prog.bas", dir.path("link.bas").c_str()), 0);
  ASSERT_EQ(::link(path.c_str(), dir.path("hard.bas").c_str()), 0);
  // Same content but another inode, so a comparison by content would wrongly match it.
  write_file(dir.path("other.bas"), "10 END\n");
  std::FILE* stream = std::fopen(path.c_str(), "rb");
  ASSERT_NE(stream, nullptr);
  const std::optional<file_identity> identity = identify(stream);
  ASSERT_TRUE(identity.has_value());
  EXPECT_TRUE(names_file(path, *identity));
  EXPECT_TRUE(names_file(dir.path("link.bas"), *identity));
  EXPECT_TRUE(names_file(dir.path("hard.bas"), *identity));
  EXPECT_FALSE(names_file(dir.path("other.bas"), *identity));
  EXPECT_FALSE(names_file(dir.path("missing.bas"), *identity));
  // "10 END" and its line feed make 7 bytes.
  EXPECT_EQ(regular_file_size(stream), std::optional<std::uint64_t>(7));
  std::fclose(stream);
  // A character device: it opens like a file but has neither identity nor size here.
  std::FILE* device = std::fopen("/dev/null", "rb");
  EXPECT_FALSE(identify(device).has_value());
  EXPECT_FALSE(regular_file_size(device).has_value());
  std::fclose(device);
}

}  // namespace
}  // namespace platform
