/*
 * Runs write_output against real files, links and a device, then checks what the file system holds
 * afterwards. Each test works in its own temp_dir and writes the same five-byte image, so the
 * content checks share one expected string. Counting directory entries shows whether a temporary
 * file was left behind, and catching conversion_error turns a failure into text that can be
 * compared.
 */
#include "output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "character.h"
#include "run_program.h"

namespace listpack {
namespace {

const std::uint8_t image[] = {0x02, 0x48, 0x49, 0x00, 0x0A};
// The size is given because the image holds a zero byte: built from a plain C string it would stop
// after 02 48 49.
const std::string image_bytes(reinterpret_cast<const char*>(image), sizeof image);

std::string write_error_of(const std::string& name) {
  try {
    write_output(name, image, sizeof image);
  } catch (const conversion_error& error) {
    return error.head;
  }
  return "";
}

// A failed stat gives 0, which matches none of the modes expected below.
mode_t mode_of(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::ptrdiff_t entries_in(const std::string& dir) {
  return std::distance(std::filesystem::directory_iterator(dir),
                       std::filesystem::directory_iterator());
}

TEST(write_output, creates_a_new_file_with_the_usual_mode) {
  temp_dir dir;
  const std::string path = dir.path("out.mzt");
  write_output(path, image, sizeof image);
  EXPECT_EQ(read_file(path), image_bytes);
  // umask can only be read by setting it, so it is put back at once; the file already exists by
  // then.
  mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(mode_of(path), 0666 & ~mask);
  EXPECT_EQ(entries_in(dir.dir()), 1);
}

TEST(write_output, replaces_a_file_keeping_its_mode) {
  temp_dir dir;
  const std::string path = dir.path("out.mzt");
  // Longer than the five-byte image, so any old tail left in place would show.
  write_file(path, std::string(300, 'x'));
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  write_output(path, image, sizeof image);
  EXPECT_EQ(read_file(path), image_bytes);
  EXPECT_EQ(mode_of(path), 0640u);
  EXPECT_EQ(entries_in(dir.dir()), 1);
}

TEST(write_output, writes_through_a_symbolic_link_and_keeps_it) {
  temp_dir dir;
  ASSERT_EQ(::mkdir(dir.path("real").c_str(), 0777), 0);
  write_file(dir.path("real/out.mzt"), "old");
  ASSERT_EQ(::symlink("real/out.mzt", dir.path("link.mzt").c_str()), 0);
  // The target does not exist yet, so this write has to create real/new.mzt through the link.
  ASSERT_EQ(::symlink("real/new.mzt", dir.path("dangling.mzt").c_str()), 0);
  write_output(dir.path("link.mzt"), image, sizeof image);
  write_output(dir.path("dangling.mzt"), image, sizeof image);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path("link.mzt")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path("dangling.mzt")));
  EXPECT_EQ(read_file(dir.path("real/out.mzt")), image_bytes);
  EXPECT_EQ(read_file(dir.path("real/new.mzt")), image_bytes);
}

TEST(write_output, reports_outputs_it_cannot_open_or_write) {
  temp_dir dir;
  EXPECT_EQ(write_error_of(dir.path("no/such/dir.mzt")),
            "cannot open " + dir.path("no/such/dir.mzt") + "\n");
  EXPECT_EQ(write_error_of(dir.dir()), "cannot open " + dir.dir() + "\n");
  // This Linux device opens normally but fails every write with "no space", which reaches the
  // second message.
  EXPECT_EQ(write_error_of("/dev/full"), "cannot write /dev/full\n");
  EXPECT_EQ(entries_in(dir.dir()), 0);
}

}  // namespace
}  // namespace listpack
