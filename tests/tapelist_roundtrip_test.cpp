// tapelist end to end on whole programs: the bundled examples and every
// corpus listing that converts, in each encoding, go listpack -> tapelist ->
// listpack to the identical image, and tapelist lists that image again as
// the identical listing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/run_program.h"

namespace {

namespace fs = std::filesystem;

// Whether `listing` converts with `option`; the round trip runs when it
// does. Returns false for a listing that this encoding does not take.
bool round_trip(const std::string& option, const std::string& listing) {
  temp_dir dir;
  const std::string image = dir.path("first.mzt");
  if (run_program(LISTPACK_PATH, {option, "TRIP", listing, image}).status != 0) return false;
  program_result listed = run_program(TAPELIST_PATH, {option, image});
  EXPECT_EQ(listed.status, 0) << listing << " " << option << ": " << listed.err;
  EXPECT_EQ(listed.err, "") << listing << " " << option;
  write_file(dir.path("listed.bas"), listed.out);
  EXPECT_EQ(run_program(LISTPACK_PATH, {option, "TRIP", dir.path("listed.bas"), dir.path("again.mzt")}).status, 0)
      << listing << " " << option;
  EXPECT_EQ(read_file(dir.path("again.mzt")), read_file(image)) << listing << " " << option;
  program_result again = run_program(TAPELIST_PATH, {option, dir.path("again.mzt")});
  EXPECT_EQ(again.out, listed.out) << listing << " " << option;
  return true;
}

std::vector<std::string> listings_in(const std::string& dir) {
  std::vector<std::string> paths;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ".bas") paths.push_back(entry.path().string());
  return paths;
}

TEST(tapelist_round_trip, examples_in_every_encoding) {
  for (const std::string& listing : listings_in(EXAMPLES_DIR))
    for (const char* option : {"-w", "-e", "-s"}) round_trip(option, listing);
}

TEST(tapelist_round_trip, corpus_listings_that_convert) {
  if (!file_exists(CORPUS_DIR)) GTEST_SKIP() << "no corpus at " << CORPUS_DIR;
  int converted = 0;
  for (const std::string& listing : listings_in(CORPUS_DIR))
    for (const char* option : {"-w", "-e", "-s"}) converted += round_trip(option, listing);
  EXPECT_GT(converted, 40);
}

// The title tapelist prints gives listpack the same name field: an ASCII
// title, one typed in UTF-8 (stored as its bytes) and a name in machine
// characters (given with --machine-title).
TEST(tapelist_round_trip, the_printed_title_keeps_the_name_field) {
  temp_dir dir;
  const std::string listing = std::string(EXAMPLES_DIR) + "/hello.bas";
  const std::string image = dir.path("first.mzt");
  const auto title_round_trip = [&](const std::string& mode) {
    program_result title = run_program(TAPELIST_PATH, {"-w", "--title", image});
    ASSERT_EQ(title.status, 0);
    ASSERT_EQ(title.out.back(), '\n');
    std::vector<std::string> args{"-w"};
    if (!mode.empty()) args.push_back(mode);
    args.insert(args.end(), {title.out.substr(0, title.out.size() - 1), listing, dir.path("again.mzt")});
    program_result again = run_program(LISTPACK_PATH, args);
    if (again.err.find("unknown option '" + mode + "'") != std::string::npos)
      GTEST_SKIP() << "this listpack has no " << mode;
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(read_file(dir.path("again.mzt")), read_file(image)) << title.out;
  };
  for (const char* typed : {"hello world", "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0\xE3\x81\xA7\xE3\x81\x99"}) {
    ASSERT_EQ(run_program(LISTPACK_PATH, {"-w", typed, listing, image}).status, 0);
    title_round_trip("");
  }
  std::string machine = read_file(image);
  const std::string name = "\x99\xBE\x90\xB1 2";  // ゲーム 2
  machine.replace(1, 17, name + std::string(17 - name.size(), ' '));
  write_file(image, machine);
  title_round_trip("--machine-title");
}

}  // namespace
