// listpack end to end on whole listings: the same listing in each input
// encoding, the bundled examples and a corpus of real listings.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/run_program.h"

namespace {

const std::string fixtures = std::string(FIXTURE_DIR) + "/listpack/";

program_result convert(const std::string& option, const std::string& listing, std::string& image,
                       std::vector<std::string> args = {"--no-warnings"}) {
  temp_dir dir;
  args.insert(args.end(), {option, "t", listing, dir.path("out.mzt")});
  program_result run = run_program(LISTPACK_PATH, args);
  image = file_exists(dir.path("out.mzt")) ? read_file(dir.path("out.mzt")) : "";
  return run;
}

TEST(listpack_encoding, kana_listing_gives_one_image_in_every_encoding) {
  std::string utf8, euc, sjis;
  EXPECT_EQ(convert("-w", fixtures + "kana_utf8.bas", utf8).status, 0);
  EXPECT_EQ(convert("-e", fixtures + "kana_eucjp.bas", euc).status, 0);
  EXPECT_EQ(convert("-s", fixtures + "kana_sjis.bas", sjis).status, 0);
  EXPECT_GT(utf8.size(), 128u + 6u * 5u);
  EXPECT_EQ(euc, utf8);
  EXPECT_EQ(sjis, utf8);
  // Line 20 holds ガギグ composed and ｶﾞｷﾞｸﾞ half-width: both become a
  // kana and a sound mark each.
  const std::string ga_gi_gu = "\x96\xBE\x97\xBE\x98\xBE";
  const std::size_t first = utf8.find(ga_gi_gu);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(utf8.find(ga_gi_gu, first + 1), std::string::npos);
}

TEST(listpack_encoding, examples_convert) {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(EXAMPLES_DIR)) {
    if (entry.path().extension() != ".bas") continue;
    std::string image;
    program_result run = convert("-w", entry.path().string(), image);
    EXPECT_EQ(run.status, 0) << entry.path() << ": " << run.out;
    EXPECT_GT(image.size(), 130u) << entry.path();
    ++count;
  }
  EXPECT_GE(count, 2u);
}

// The option for each corpus listing, from the encoding column of the
// corpus notes; empty for a listing that no encoding can decode.
struct corpus_entry {
  std::string file;
  std::string option;
};

// The cells of a table row "| a | b | ... |", trimmed.
std::vector<std::string> cells_of(const std::string& row) {
  std::vector<std::string> cells;
  std::istringstream parts(row);
  std::string cell;
  std::getline(parts, cell, '|');  // before the first bar
  while (std::getline(parts, cell, '|')) {
    const std::size_t first = cell.find_first_not_of(' ');
    const std::size_t last = cell.find_last_not_of(' ');
    cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
  }
  return cells;
}

bool starts_with(const std::string& text, const std::string& head) { return text.compare(0, head.size(), head) == 0; }

std::vector<corpus_entry> corpus_entries(const std::string& notes) {
  constexpr std::size_t encoding_column = 5;
  std::vector<corpus_entry> entries;
  std::istringstream lines(notes);
  std::string line;
  while (std::getline(lines, line)) {
    if (!starts_with(line, "| ")) continue;
    const std::vector<std::string> cells = cells_of(line);
    if (cells.size() <= encoding_column || !cells[0].ends_with(".bas")) continue;
    const std::string& encoding = cells[encoding_column];
    std::string option;
    if (starts_with(encoding, "Shift_JIS")) option = "-s";
    else if (starts_with(encoding, "UTF-8") || starts_with(encoding, "ASCII")) option = "-w";
    entries.push_back({cells[0], option});
  }
  return entries;
}

// True for HEAD followed by a line number N of 1 or more and a newline.
bool is_line_error(const std::string& message, const std::string& head) {
  if (!starts_with(message, head) || !message.ends_with("\n")) return false;
  const std::string number = message.substr(head.size(), message.size() - head.size() - 1);
  return !number.empty() && number[0] != '0' && number.find_first_not_of("0123456789") == std::string::npos;
}

bool is_decode_error(const std::string& message) { return is_line_error(message, "cannot decode line "); }

// "no machine character for U+XXXX in line N\n"
bool is_unknown_character_error(const std::string& message) {
  const std::string head = "no machine character for U+";
  const std::size_t in_line = message.find(" in line ");
  if (!starts_with(message, head) || in_line == std::string::npos) return false;
  const std::string code = message.substr(head.size(), in_line - head.size());
  return code.size() >= 4 && code.find_first_not_of("0123456789ABCDEF") == std::string::npos &&
         is_line_error(message.substr(in_line), " in line ");
}

// Listings that hold characters the machine lacks (kanji, U+FFFD, a sharp
// s): refused as they are, converted with --replace-unknown.
const std::vector<std::string> listings_with_unknown_characters = {
    "BOWLINGGAME.bas",
    "DIGICLC.bas",
    "LTHPA.bas",
    "fmedit.bas",
    "grpknj.bas",
    "kanji.bas",
    "mmlply.bas",
    "saltarello_AUTOEXEC.bas",
    "tochi_keisan_Ver202102.bas",
};

// The corpus folder comes from the build's configuration: when it is set,
// it must be there.
TEST(listpack_encoding, corpus_listings_convert_in_their_encodings) {
  const std::string listings = CORPUS_DIR;
  if (listings.empty()) GTEST_SKIP() << "no corpus configured (TAPETOOLS_CORPUS_DIR)";
  const std::string notes = listings + "/../SOURCES.md";
  ASSERT_TRUE(file_exists(listings)) << "no corpus at " << listings;
  ASSERT_TRUE(file_exists(notes)) << "no corpus notes at " << notes;
  const std::vector<corpus_entry> entries = corpus_entries(read_file(notes));
  EXPECT_GE(entries.size(), 40u);
  for (const corpus_entry& entry : entries) {
    const std::string path = listings + "/" + entry.file;
    std::string image;
    if (entry.option.empty()) {
      for (const char* option : {"-w", "-e", "-s"}) {
        program_result run = convert(option, path, image);
        EXPECT_EQ(run.status, 1) << entry.file << " " << option;
        // Read in a wrong encoding, a line may decode to characters the
        // machine lacks before one fails to decode.
        EXPECT_TRUE(is_decode_error(run.out) || is_unknown_character_error(run.out))
            << entry.file << " " << option << ": " << run.out;
        EXPECT_EQ(image, "");
      }
      continue;
    }
    const bool refused = std::find(listings_with_unknown_characters.begin(), listings_with_unknown_characters.end(),
                                   entry.file) != listings_with_unknown_characters.end();
    program_result run = convert(entry.option, path, image);
    if (refused) {
      EXPECT_EQ(run.status, 1) << entry.file;
      EXPECT_TRUE(is_unknown_character_error(run.out)) << entry.file << ": " << run.out;
      EXPECT_EQ(image, "") << entry.file;
      std::string replaced;
      run = convert(entry.option, path, replaced, {"--replace-unknown"});
      EXPECT_EQ(run.status, 0) << entry.file << ": " << run.out;
      EXPECT_NE(run.err, "") << entry.file;  // a warning for each character
      EXPECT_GT(replaced.size(), 130u) << entry.file;
      continue;
    }
    EXPECT_EQ(run.status, 0) << entry.file << ": " << run.out;
    EXPECT_EQ(run.out, "conversion end\n") << entry.file;
    EXPECT_GT(image.size(), 130u) << entry.file;
    // Warnings never change the image.
    std::string warned;
    convert(entry.option, path, warned, {});
    EXPECT_EQ(warned, image) << entry.file;
  }
}

}  // namespace
