/*
 * Checks the printed form of a diagnostic, the parsing of the two warning options and what each
 * mode does to the text and the result. The mode checks go through a temporary stream, since
 * issue_warnings writes its text to a C stream and returns only whether the run may pass. A helper
 * reads that stream back, so that one call yields both values to compare.
 */
#include "common/diagnostics.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using namespace diagnostics;

TEST(diagnostics, format_takes_the_gnu_form_for_each_kind_of_location) {
  EXPECT_EQ(format_diagnostic("listpack", {"prog.bas", 12}, "warning", "text"),
            "listpack: prog.bas:12: warning: text\n");
  EXPECT_EQ(format_diagnostic("beepcast", {"a.mzt", 0}, "note", "text"), "beepcast: a.mzt: note: text\n");
  EXPECT_EQ(format_diagnostic("beepcast", {}, "error", "text"), "beepcast: error: text\n");
}

TEST(diagnostics, warning_options_are_taken_and_others_left) {
  warning_mode mode = warning_mode::report;
  EXPECT_TRUE(take_warning_option("--strict", mode));
  EXPECT_EQ(mode, warning_mode::strict);
  EXPECT_TRUE(take_warning_option("--no-warnings", mode));
  EXPECT_EQ(mode, warning_mode::silent);
  // A longer argument that merely begins with an option's name is refused, and the last check
  // shows that refusals leave the mode as it was.
  EXPECT_FALSE(take_warning_option("--strict=1", mode));
  EXPECT_FALSE(take_warning_option("-w", mode));
  EXPECT_EQ(mode, warning_mode::silent);
}

std::string issued(const warning_list& warnings, warning_mode mode, bool& passed) {
  std::FILE* stream = std::tmpfile();
  passed = issue_warnings(stream, "prog", warnings, mode);
  // Takes the position back to the start; a stream also needs such a repositioning between writing
  // and reading.
  std::rewind(stream);
  std::string text;
  // `c` is an int so that EOF stays distinct from a byte 0xFF.
  for (int c; (c = std::fgetc(stream)) != EOF;) text += static_cast<char>(c);
  std::fclose(stream);
  return text;
}

TEST(diagnostics, the_mode_decides_what_is_printed_and_whether_the_run_fails) {
  warning_list warnings;
  warnings.add({"-", 3}, "first");
  warnings.add("second");
  bool passed = false;
  EXPECT_EQ(issued(warnings, warning_mode::report, passed), "prog: -:3: warning: first\nprog: warning: second\n");
  EXPECT_TRUE(passed);
  EXPECT_EQ(issued(warnings, warning_mode::strict, passed), "prog: -:3: error: first\nprog: error: second\n");
  EXPECT_FALSE(passed);
  EXPECT_EQ(issued(warnings, warning_mode::silent, passed), "");
  EXPECT_TRUE(passed);
  EXPECT_EQ(issued(warning_list{}, warning_mode::strict, passed), "");
  EXPECT_TRUE(passed);
}

}  // namespace
