#include "beepcast/source.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "beepcast/error.h"

namespace beepcast {
namespace {

// A read error must not pass for the end of a tape image: the signal of a
// cut image would be reported as a success.
TEST(file_source, a_read_error_is_not_the_end_of_the_input) {
  const std::string directory = std::filesystem::temp_directory_path().string();
  std::FILE* stream = std::fopen(directory.c_str(), "rb");  // opens, but reading fails
  if (!stream) GTEST_SKIP() << "directories do not open as streams here";
  file_source in(stream, "dir");
  try {
    in.get();
    ADD_FAILURE() << "no error";
  } catch (const error& e) {
    EXPECT_STREQ(e.what(), "cannot read dir\n");
  }
  std::fclose(stream);
}

}  // namespace
}  // namespace beepcast
