#include "error.h"
#include "options.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "character.h"

namespace listpack {
namespace {

bool open_any(const std::string&) { return true; }
bool open_none(const std::string&) { return false; }
bool open_all_but_cp932(const std::string& codeset) { return codeset != "CP932"; }

options parse(std::vector<const char*> args, codeset_probe can_open = open_any) {
  args.insert(args.begin(), "listpack");
  return parse_options(static_cast<int>(args.size()), args.data(), can_open);
}

// Runs the scan under the C locale, whose codeset is plain ASCII.
class option_scan : public ::testing::Test {
 protected:
  void SetUp() override {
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
  EXPECT_EQ(parse({"-e", "--version", "--help"}).request, program_request::version);
  EXPECT_EQ(parse({"t", "--help"}).request, program_request::convert);
}

TEST_F(option_scan, shift_jis_falls_back_to_the_second_name) {
  EXPECT_EQ(parse({"-s", "t", "in", "out"}, open_all_but_cp932).codeset, "SHIFT_JIS");
}

TEST_F(option_scan, an_option_whose_encodings_cannot_be_opened_fails) {
  for (std::vector<const char*> args : {std::vector{"-w"}, {"-e", "t"}, {"-s", "-w", "t"}}) {
    try {
      parse(args, open_none);
      ADD_FAILURE() << args.front();
    } catch (const conversion_error& error) {
      EXPECT_EQ(error.head, "cannot set locale\n");
    }
  }
}

}  // namespace
}  // namespace listpack
