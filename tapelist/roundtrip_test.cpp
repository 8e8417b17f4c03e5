// Generated listings through the converter and back, in every encoding:
// the listing of an image converts to the identical image, and listing that
// image again gives the identical listing.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "listpack/converter.h"
#include "tapelist/image.h"
#include "tapelist/listing.h"
#include "listpack/text_input.h"

namespace tapelist {
namespace {

// clang-format off
const std::vector<std::u16string> statements = {
    u"PRINT", u"GOTO", u"GOSUB", u"IF", u"THEN", u"ELSE", u"FOR", u"TO", u"STEP", u"NEXT",
    u"DATA", u"REM", u"INPUT", u"POKE", u"CHR$(", u"LEFT$(", u"ON", u"LOCATE", u"PSET(",
    u"CALL", u"END", u"?", u"L?", u"'", u"RUN", u"LIST", u"RESTORE", u"USR(", u"MOD",
};
// clang-format on
// clang-format off
const std::vector<std::u16string> numbers = {
    u"0", u"7", u"10", u"255", u"32767", u"32768", u"65535", u"1.5", u".5", u"0.1", u"0.1#",
    u"1E10", u"3E-39", u"1E38", u"5#", u"100!", u"1.9%", u"12345678", u"12345678!", u"1D3",
    u"1.5D-2", u"&HFF", u"&hd000", u"&B101", u"&O777", u"123.456", u"3.14159265358979",
    u"7.999999999999999", u"40000", u"10.9",
};
// clang-format on
const std::vector<std::u16string> others = {
    u"A", u"B$", u"X1", u"TOTAL", u"abc", u"=",    u"+",       u"-", u"*", u"/", u"(", u")", u",",
    u";", u":",  u" ",  u"  ",    u"\"",  u"{0D}", u"{C3 00}", u"¥", u".", u"&", u"}", u"^", u"<>",
};
// Characters for strings and comments: ASCII, kana of both widths, voiced
// kana, hiragana and machine symbols.
const std::u16string text_characters =
    u"AZaz09 !#$%&'()*+,-./:;<=>?@[\\]^_|~アイウエオカキクケコンヲァッー。「」、・"
    u"ｱｲｳｴｵｶﾞｷﾟｯｰ｡ガギパポヴあいうえおかきがぎぱぽっゃをん゛゜"
    u"←→↑↓■□●○★◆▲▼π×￥£©日月火水木金土生年時分秒円右左上下蛇網"
    u"┏┓┗┛━┃┣┫┳┻╋─│┌┐└┘├┤┬┴┼ＡＢ１２！？　";

template <typename T>
const T& pick(std::mt19937& random, const std::vector<T>& pool) {
  return pool[random() % pool.size()];
}

std::u16string generated_line(std::mt19937& random) {
  std::u16string line;
  if (random() % 8 != 0)
    line = [&] {
      const std::string number = std::to_string(random() % 65536);
      return std::u16string(number.begin(), number.end()) + u" ";
    }();
  const unsigned pieces = random() % 16;
  for (unsigned i = 0; i < pieces; ++i) {
    switch (random() % 4) {
      case 0: line += pick(random, statements); break;
      case 1: line += pick(random, numbers); break;
      case 2: line += pick(random, others); break;
      default: {
        line += u'"';
        for (unsigned n = random() % 10; n > 0; --n) line += text_characters[random() % text_characters.size()];
        if (random() % 4 != 0) line += u'"';
      }
    }
    if (random() % 3 == 0) line += u' ';
  }
  return line;
}

struct file_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The image of a listing, or empty when the converter refuses it.
std::string convert(std::string listing, listpack::text_codec& codec) {
  listing.push_back('\0');  // fmemopen refuses an empty buffer, not a length of 0
  std::unique_ptr<std::FILE, file_closer> file(fmemopen(listing.data(), listing.size() - 1, "rb"));
  try {
    listpack::listing_reader reader(file.get(), "-", codec);
    const listpack::tape_image image = listpack::convert_listing(reader, "ROUND TRIP");
    return std::string(reinterpret_cast<const char*>(image.data()), image.length());
  } catch (const listpack::conversion_error&) {
    return {};
  }
}

class round_trip : public ::testing::TestWithParam<const char*> {};

TEST_P(round_trip, generated_listings_come_back_as_the_same_image_and_listing) {
  listpack::text_codec codec(GetParam());
  const writable_characters writable = writable_in(codec);
  std::mt19937 random(2026);
  int converted = 0;
  for (int n = 0; n < 1200; ++n) {
    std::u16string text;
    for (unsigned lines = 1 + random() % 6; lines > 0; --lines) text += generated_line(random) + u'\n';
    const std::string image = convert(codec.encode(text), codec);
    if (image.empty()) continue;
    ++converted;
    const listing first = list_program(read_image(image), codec, writable);
    ASSERT_TRUE(first.long_lines.empty());
    const std::string again = convert(first.bytes, codec);
    ASSERT_EQ(again, image) << codec.encode(text) << "listed as\n" << first.bytes;
    const listing second = list_program(read_image(again), codec, writable);
    ASSERT_EQ(second.bytes, first.bytes);
  }
  EXPECT_GT(converted, 550);  // the rest hold characters the machine lacks, or other faults
}

INSTANTIATE_TEST_SUITE_P(encodings, round_trip, ::testing::Values("UTF-8", "EUC-JP", "CP932"), [](const auto& info) {
  std::string name = info.param;
  for (char& c : name) c = c == '-' ? '_' : static_cast<char>(std::tolower(c));
  return name;
});

}  // namespace
}  // namespace tapelist
