/*
 * Checks the option scan, the operand scan and the help text. Command lines are written as plain
 * argument lists, and the program name is put in front before each scan. Fake probes answer in
 * place of iconv, so the results do not depend on the encodings installed. The tests of
 * parse_options share a fixture that sets the C locale and puts the old one back, because the
 * default encoding is taken from the locale.
 */
#include "listpack/error.h"
#include "listpack/options.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "listpack/character.h"

namespace listpack {
namespace {

bool open_any(const std::string&) { return true; }
bool open_none(const std::string&) { return false; }
bool open_all_but_cp932(const std::string& codeset) { return codeset != "CP932"; }

// Taken by value so that the program name can be put in argv[0], which the scan skips. The array
// has no closing null; argc alone bounds the scan.
options parse(std::vector<const char*> args, codeset_probe can_open = open_any) {
  args.insert(args.begin(), "listpack");
  return parse_options(static_cast<int>(args.size()), args.data(), can_open);
}

// Runs the scan under the C locale, whose codeset is plain ASCII.
class option_scan : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied before the next call, which may overwrite the string that setlocale returned.
    saved_ = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "C");
  }
  void TearDown() override { std::setlocale(LC_CTYPE, saved_.c_str()); }

 private:
  std::string saved_;
};

TEST_F(option_scan, finds_the_operands_and_the_encoding_in_force) {
  const struct {
    std::vector<const char*> args;
    // An index into argv with the program name at 0, so -w, -e, t gives 3. With no arguments it is
    // 1, equal to argc.
    int first_operand;
    std::string codeset;
  } cases[] = {
      {{}, 1, "UTF-8"},  // the C locale's ASCII gives way to UTF-8
      {{"t", "in", "out"}, 1, "UTF-8"},
      {{"-e", "t", "in", "out"}, 2, "EUC-JP"},
      {{"-s", "t", "in", "out"}, 2, "CP932"},
      {{"-w", "-e", "t", "in", "out"}, 3, "EUC-JP"},
      {{"-e", "-w", "t"}, 3, "UTF-8"},
      {{"-x", "-e", "t", "in", "out"}, 3, "EUC-JP"},
      {{"-x", "t", "in", "out"}, 2, "UTF-8"},
      {{"-ew", "t"}, 2, "UTF-8"},  // not an option of its own: passed over
      {{"-e", "-", "in", "out"}, 2, "EUC-JP"},
      {{"-e", "", "in", "out"}, 2, "EUC-JP"},
      {{"t", "-e", "out"}, 1, "UTF-8"},
  };
  for (const auto& c : cases) {
    const options result = parse(c.args);
    EXPECT_EQ(result.request, program_request::convert);
    EXPECT_EQ(result.first_operand, c.first_operand) << c.args.size();
    EXPECT_EQ(result.codeset, c.codeset) << c.args.size();
  }
}

TEST_F(option_scan, help_and_version_end_the_scan) {
  EXPECT_EQ(parse({"--help"}).request, program_request::help);
  // -e is taken, then --version ends the scan and --help is not reached. In the next line the
  // operand t ends it first.
  EXPECT_EQ(parse({"-e", "--version", "--help"}).request, program_request::version);
  EXPECT_EQ(parse({"t", "--help"}).request, program_request::convert);
}

TEST_F(option_scan, shift_jis_falls_back_to_the_second_name) {
  EXPECT_EQ(parse({"-s", "t", "in", "out"}, open_all_but_cp932).codeset, "SHIFT_JIS");
}

TEST_F(option_scan, an_option_whose_encodings_cannot_be_opened_fails) {
  // In the last case -s throws first, although -w follows.
  for (std::vector<const char*> args : {std::vector{"-w"}, {"-e", "t"}, {"-s", "-w", "t"}}) {
    try {
      parse(args, open_none);
      ADD_FAILURE() << args.front();
    } catch (const conversion_error& error) {
      EXPECT_EQ(error.head, "cannot set locale\n");
    }
  }
}

TEST_F(option_scan, machine_title_is_an_option) {
  EXPECT_FALSE(parse({"-w", "t", "in", "out"}).machine_title);
  EXPECT_TRUE(parse({"--machine-title", "-w", "t", "in", "out"}).machine_title);
}

// The output operand decides where messages go, also on a command line that
// the usage text refuses because options follow the operands.
TEST(scan_operands, finds_the_output_meant_and_the_options_placed_late) {
  // "t -w in out x" has five arguments, four of them no options, so neither count is three and the
  // output stays empty.
  const struct {
    std::vector<const char*> args;
    int first;
    std::string output;
    std::vector<std::string> late_options;
  } cases[] = {
      {{"-w", "t", "in", "-"}, 2, "-", {}},
      {{"t", "in", "out", "-w"}, 1, "out", {"-w"}},
      {{"t", "in", "-", "-w", "--strict"}, 1, "-", {"-w", "--strict"}},
      {{"t", "-x.bas", "-"}, 1, "-", {"-x.bas"}},  // three operands: the third is the output
      {{"t", "in"}, 1, "", {}},
      {{"t", "-w", "in", "out", "x"}, 1, "", {"-w"}},
      {{"--help", "t", "in", "-"}, 1, "", {}},
      {{"-w", "--version", "t", "in", "-"}, 2, "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::vector<const char*> args = c.args;
    args.insert(args.begin(), "listpack");
    const operand_scan scan = scan_operands(static_cast<int>(args.size()), args.data());
    EXPECT_EQ(scan.first, c.first);
    EXPECT_EQ(scan.output, c.output);
    EXPECT_EQ(scan.late_options, c.late_options);
  }
}

TEST(help_text, lists_every_option_on_a_line_of_its_own) {
  const std::string help = help_text;
  // The line break and spaces in the search keep -s from being found inside --strict, or -w inside
  // --no-warnings.
  for (const char* option :
       {"-w", "-e", "-s", "--machine-title", "--replace-unknown", "--strict", "--no-warnings", "--help", "--version"})
    EXPECT_NE(help.find(std::string("\n  ") + option + " "), std::string::npos) << option;
  EXPECT_EQ(help.substr(0, help.find('\n') + 1), "usage: listpack [option] title input-file output-file\n");
}

}  // namespace
}  // namespace listpack
