/*
 * Checks the bytes and errors that single lines and a small listing produce. The single-line tests
 * convert into a fresh image and look either at what follows the information block or at the three
 * strings of the error thrown. The last test reads a listing from a temporary file and checks the
 * start of the information block as well as the records and the end marker behind it.
 */
#include "listpack/converter.h"
#include "listpack/error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace listpack {
namespace {

using bytes = std::vector<std::uint8_t>;

// The records that `line` adds to an empty image.
bytes records_of(line_text line) {
  tape_image image;
  convert_line(line, image);
  // Records begin right after the information block, so an image to which nothing was added gives
  // an empty vector.
  const std::uint8_t* start = image.data() + information_block_size;
  return bytes(start, image.data() + image.length());
}

conversion_error error_of(line_text line) {
  tape_image image;
  try {
    convert_line(line, image);
  } catch (const conversion_error& error) {
    return error;
  }
  // ADD_FAILURE does not stop the test, so an empty error is returned and the caller's comparisons
  // run against it.
  ADD_FAILURE() << "no error";
  return {};
}

TEST(convert_line, stores_the_line_number_and_passes_over_one_space) {
  // A record is its length in two bytes, the line number in two bytes, the tokens and 0x00, and
  // the length counts itself: `10 A` takes 2 + 2 + 1 + 1 = 6 bytes.
  const struct {
    line_text line;
    bytes record;
  } cases[] = {
      {u"10 A\n", {0x06, 0x00, 0x0A, 0x00, 0x41, 0x00}},
      {u"10A", {0x06, 0x00, 0x0A, 0x00, 0x41, 0x00}},
      {u"10  A\n", {0x07, 0x00, 0x0A, 0x00, 0x20, 0x41, 0x00}},
      {u" +7 A\n", {0x06, 0x00, 0x07, 0x00, 0x41, 0x00}},
      {u"0\n", {0x05, 0x00, 0x00, 0x00, 0x00}},
      {u"65535\n", {0x05, 0x00, 0xFF, 0xFF, 0x00}},
      {u"A\n", {0x06, 0x00, 0x00, 0x00, 0x41, 0x00}},
      // Without a number the line starts at its first character.
      {u" A\n", {0x06, 0x00, 0x00, 0x00, 0x41, 0x00}},
      {u"  A\n", {0x07, 0x00, 0x00, 0x00, 0x20, 0x41, 0x00}},
      {u" \n", {0x05, 0x00, 0x00, 0x00, 0x00}},
      // Full-width digits and the ideographic space are folded first.
      {u"\uFF12\uFF10\u3000\uFF21\n", {0x06, 0x00, 0x14, 0x00, 0x41, 0x00}},
  };
  for (const auto& c : cases) EXPECT_EQ(records_of(c.line), c.record);
}

TEST(convert_line, passes_over_empty_lines) {
  EXPECT_EQ(records_of(u"\n"), bytes{});
  EXPECT_EQ(records_of(u""), bytes{});
}

TEST(convert_line, refuses_line_numbers_outside_16_bits) {
  // The last number is too large even for a 64-bit long, so it must be refused rather than wrap
  // into the valid range.
  for (line_text line : {u"65536 A\n", u"-1\n", u"99999999999999999999\n"}) {
    conversion_error error = error_of(line);
    EXPECT_EQ(error.head, "illegal line number:\n");
    EXPECT_EQ(error.text, line);
    EXPECT_EQ(error.tail, "");
  }
  // The message shows the line after the pre-pass.
  EXPECT_EQ(error_of(u"\uFF16\uFF15\uFF15\uFF13\uFF16\n").text, u"65536\n");
}

TEST(convert_line, takes_lines_of_up_to_512_characters) {
  // Three characters of `10 `, 508 letters and the newline make exactly 512; the line refused
  // below has one letter more.
  const line_text longest = u"10 " + line_text(508, u'A') + u"\n";
  EXPECT_EQ(records_of(longest).size(), 4u + 508u + 1u);
  const line_text too_long = u"10 " + line_text(509, u'A') + u"\n";
  conversion_error error = error_of(too_long);
  EXPECT_EQ(error.head, "too long line:\n");
  EXPECT_EQ(error.text, too_long);
  // Without a newline, 512 characters of text still fit.
  EXPECT_EQ(records_of(line_text(512, u'A')).size(), 4u + 512u + 1u);
}

TEST(convert_listing, converts_every_line_then_finishes_the_image) {
  const std::string listing = "10 A\n\n20 B\n";
  std::FILE* file = std::tmpfile();
  std::fwrite(listing.data(), 1, listing.size(), file);
  std::rewind(file);
  text_codec codec("UTF-8");
  listing_reader reader(file, "in.bas", codec);
  diagnostics::warning_list warnings;
  const tape_image image = convert_listing(reader, "ab", "in.bas", false, warnings);
  std::fclose(file);
  EXPECT_TRUE(warnings.empty());
  const bytes head(image.data(), image.data() + 20);
  // The title comes out in upper case, padded with spaces to 17 bytes. The 14 is the length of the
  // body checked below: two records of 6 bytes and the two closing zeros.
  EXPECT_EQ(head, (bytes{0x02, 'A',  'B',  0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
                         0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 14,   0x00}));
  const bytes body(image.data() + information_block_size, image.data() + image.length());
  EXPECT_EQ(body, (bytes{0x06, 0x00, 0x0A, 0x00, 0x41, 0x00,  //
                         0x06, 0x00, 0x14, 0x00, 0x42, 0x00,  //
                         0x00, 0x00}));
}

}  // namespace
}  // namespace listpack
