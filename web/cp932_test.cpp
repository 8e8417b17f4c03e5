// The web build's code page 932 against the C library's, which its table
// was made from: every byte and pair, cut input, and a small output buffer.
#include "web/cp932.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

// What a caller can observe of one conversion. Equality covers all four fields, so two converters
// must agree on the error and the unread input as well as on the output.
struct outcome {
  std::string units;
  std::size_t result;
  int error;
  std::size_t left;
  bool operator==(const outcome&) const = default;
};

template <typename Open, typename Convert, typename Close>
outcome run(Open open, Convert convert, Close close, const char* to, const char* from, std::string in,
            std::size_t room = 16) {
  iconv_t cd = open(to, from);
  std::string out(room, '\0');
  char* in_at = in.data();
  char* out_at = out.data();
  std::size_t in_left = in.size();
  std::size_t out_left = room;
  errno = 0;
  std::size_t result = convert(cd, &in_at, &in_left, &out_at, &out_left);
  // errno means something only after a failure; 0 stands for success, so that a leftover value
  // cannot make two outcomes differ.
  int error = result == static_cast<std::size_t>(-1) ? errno : 0;
  close(cd);
  // Cuts the zero padding, leaving the bytes actually written.
  out.resize(room - out_left);
  return {out, result, error, in_left};
}

outcome ours(const char* to, const char* from, const std::string& in, std::size_t room = 16) {
  return run(tapetools_iconv_open, tapetools_iconv, tapetools_iconv_close, to, from, in, room);
}

outcome libc(const char* to, const char* from, const std::string& in, std::size_t room = 16) {
  return run(iconv_open, iconv, iconv_close, to, from, in, room);
}

TEST(cp932, decodes_every_byte_and_pair_as_the_c_library_does) {
  // A lone lead byte is covered by the one-byte input, and a valid byte followed by a bad one by
  // the pairs.
  for (int first = 0; first < 256; ++first) {
    std::string one(1, static_cast<char>(first));
    ASSERT_EQ(ours("UTF-16LE", "CP932", one), libc("UTF-16LE", "CP932", one)) << first;
    for (int second = 0; second < 256; ++second) {
      std::string two{static_cast<char>(first), static_cast<char>(second)};
      ASSERT_EQ(ours("UTF-16LE", "CP932", two), libc("UTF-16LE", "CP932", two)) << first << " " << second;
    }
  }
}

TEST(cp932, stops_where_the_output_is_full_and_encodes_back) {
  const std::string listing = "10 A$=\"\x83\x41\xB1\x87\x40\"";  // ア, ｱ, ①
  // 14 bytes hold 7 units, and the 7 characters through the opening quote take one byte each. The
  // run stops before 0x83 with 7 input bytes consumed.
  outcome cut = ours("UTF-16LE", "CP932", listing, 14);
  EXPECT_EQ(cut.error, E2BIG);
  EXPECT_EQ(cut.units.size(), 14u);
  EXPECT_EQ(cut.left, listing.size() - 7);

  outcome whole = ours("UTF-16LE", "CP932", listing, 64);
  EXPECT_EQ(ours("CP932", "UTF-16LE", whole.units, 64).units, listing);
  // The length is given because the string starts with a zero byte.
  EXPECT_EQ(ours("CP932", "UTF-16LE", std::string("\x00\xD8", 2)).error, EILSEQ);  // a lone surrogate
}

TEST(cp932, hands_other_encodings_to_the_c_library) {
  EXPECT_EQ(ours("UTF-16LE", "UTF-8", "\xE3\x82\xA2"), libc("UTF-16LE", "UTF-8", "\xE3\x82\xA2"));
}

}  // namespace
