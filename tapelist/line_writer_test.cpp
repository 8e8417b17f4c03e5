#include "tapelist/line_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listpack/converter.h"
#include "tapelist/listing.h"
#include "listpack/text_input.h"

namespace tapelist {
namespace {

std::u16string utf16(const std::string& utf8) {
  listpack::text_codec codec("UTF-8");
  listpack::line_text text;
  codec.decode(utf8, text);
  return text;
}

std::string utf8(const std::u16string& text) {
  listpack::text_codec codec("UTF-8");
  return codec.encode(text);
}

// The token bytes that the converter makes of one listing line.
std::string tokens_of(const std::string& line) {
  listpack::tape_image image;
  listpack::line_text text = utf16(line + "\n");
  listpack::convert_line(text, image);
  const auto* record = reinterpret_cast<const char*>(image.data()) + information_block_size;
  return std::string(record + record_head_size, image.length() - information_block_size - min_record_size);
}

class line_writer_test : public ::testing::Test {
 protected:
  std::string write(unsigned line_number, const std::string& tokens, const char* codeset = "UTF-8") {
    listpack::text_codec codec(codeset);
    const writable_characters writable = writable_in(codec);
    line_writer writer(writable);
    const written_line line = writer.write({information_block_size, line_number, tokens});
    EXPECT_FALSE(line.too_long);
    return utf8(line.text);
  }
};

TEST_F(line_writer_test, lists_converted_lines_in_their_plain_form) {
  struct example {
    std::string line;
    std::string listed;  // empty: the line itself
  };
  const std::vector<example> examples = {
      {"10 PRINT \"Hello\"", ""},
      {"20 GOTO 10", ""},
      {"30 IF A=1 THEN 100 ELSE 200", ""},
      {"40 REM test:abc", ""},
      {"50 A=1'note", ""},
      {"60 DATA 1,\"a:b\",X:PRINT A", ""},
      {"70 ? 5", "70 PRINT 5"},
      {"80 L? A$", "80 LPRINT A$"},
      {"90 GOTO 40000", ""},
      {"100 POKE &HD000,{C3 01 02}", "100 POKE &HD000,CALL0{02}"},
      {"110 PRINT \"{41}{4}x\"", "110 PRINT \"Ax\""},
      {"120 FORI=1TO10:NEXT", ""},
      {"130 LIST 10-20", ""},
      {"140 PRINT \"がっこう\"", ""},
      {"150 TOTAL=1", ""},
      {"160 X=Y¥Z", "160 X=Y\\Z"},
      {"170 GOTO 10.9", "170 GOTO 10"},
      {"180 GOTO 100#", ""},
      {"190 PRINT 1.5", ""},
      {"200 ON X GOSUB 10,20,30", ""},
      {"210 PRINT USR(0)", ""},
      {"220 IF A THEN 10:ELSE 20", ""},
      {"230 PRINT \"ﾃｽﾄ\"", "230 PRINT \"テスト\""},
      {"240 PRINT \"ガッコウ ぱん\"", ""},
      {"250", ""},
      {"260  X", ""},
      {"270 REM \"ab:DATA", ""},
  };
  for (const example& e : examples) {
    const std::size_t space = e.line.find(' ');
    const unsigned number = std::stoul(e.line.substr(0, space));
    EXPECT_EQ(write(number, tokens_of(e.line)), e.listed.empty() ? e.line : e.listed);
  }
}

TEST_F(line_writer_test, escapes_only_what_reads_back_otherwise) {
  struct example {
    std::string tokens;
    std::string listed;
  };
  const std::vector<example> examples = {
      // A 16-bit integer after GOTO would become a line number.
      {std::string("\x80\x20\x12\x0A\x00", 5), "10 GOTO {120A00}"},
      // Digit characters outside a string or a name would be constants.
      {"\x31\x32", "10 {3132}"},
      {"\x41\x31\x32", "10 A12"},
      {std::string("\x22\x41\x00\x42\x22", 5), "10 \"A{00}B\""},
      // ELSE without its colon, a lone apostrophe, a code without a keyword.
      {"\x41\xC2", "10 A{C2}"},
      {"\x27\x41", "10 {27}A"},
      {"\xA6\x41", "10 {A6}A"},
      {"\xFF", "10 {FF}"},
      {"\xFF\xC8\x28", "10 USR("},
      // A cut number token, run brackets with nothing or something foreign.
      {"\x8F\x15\x81", "10 PRINT{15}GOSUB"},
      {"\x97\x10\x11\x10\x41", "10 REM{101110}A"},
      {"\x97\x10\x41\x11\x10\x42\x11", "10 REMa{104211}"},
      // Letters that would make a keyword, control codes in a string.
      {"\x54\x4F", "10 T{4F}"},
      {"\x22\x0D\x09\x0A\x22", "10 \"{0D090A}\""},
  };
  for (const example& e : examples) EXPECT_EQ(write(10, e.tokens), e.listed);
}

TEST_F(line_writer_test, escapes_characters_that_the_encoding_lacks) {
  const std::string tokens = "\x22\x0C\x91\x22";  // "©ア"
  EXPECT_EQ(write(10, tokens, "UTF-8"), "10 \"©ア\"");
  EXPECT_EQ(write(10, tokens, "CP932"), "10 \"{0C}ア\"");
}

TEST(line_writer, reports_a_line_longer_than_the_converter_takes) {
  listpack::text_codec codec("UTF-8");
  const writable_characters writable = writable_in(codec);
  line_writer writer(writable);
  const std::string zeros(300, '\0');
  const written_line line = writer.write({information_block_size, 10, zeros});
  EXPECT_TRUE(line.too_long);
  EXPECT_EQ(line.text, u"10 {" + std::u16string(600, u'0') + u"}");
  const std::string fits(253, '\0');
  EXPECT_FALSE(writer.write({information_block_size, 10, fits}).too_long);
}

// A record of long keywords lists longer than the converter takes; escaping
// the fewest keywords that make room keeps it convertible.
TEST(line_writer, escapes_just_enough_long_keywords_to_fit_a_line) {
  listpack::text_codec codec("UTF-8");
  const writable_characters writable = writable_in(codec);
  line_writer writer(writable);
  auto randomize = [](std::size_t n) {
    std::u16string text;
    for (std::size_t i = 0; i < n; ++i) text += u"RANDOMIZE";
    return text;
  };
  const struct {
    std::size_t keywords;
    std::u16string listed;
    // clang-format off
  } cases[] = {
      {56, u"10 " + randomize(56)},        // 508 characters and a newline
      {57, u"10 {CB}" + randomize(56)},    // one escape makes room
      {60, u"10 {CBCBCBCBCBCBCB}" + randomize(53)},
  };
  // clang-format on
  for (const auto& c : cases) {
    const written_line line = writer.write({information_block_size, 10, std::string(c.keywords, '\xCB')});
    EXPECT_FALSE(line.too_long) << c.keywords;
    EXPECT_EQ(line.text, c.listed) << c.keywords;
  }
}

}  // namespace
}  // namespace tapelist
