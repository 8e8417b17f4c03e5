#include "listpack/error.h"
#include "listpack/tape_image.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "listpack/character.h"

namespace listpack {
namespace {

std::vector<std::uint8_t> image_bytes(const tape_image& image) { return {image.data(), image.data() + image.length()}; }

void add_record(tape_image& image, const std::vector<std::uint8_t>& bytes) {
  image.open_record();
  for (auto byte : bytes) image.append(byte);
  image.close_record();
}

// Runs `step` and expects the size test to reject it with the exact message.
void expect_too_large(const std::function<void()>& step) {
  try {
    step();
    ADD_FAILURE() << "size test passed";
  } catch (const conversion_error& error) {
    EXPECT_EQ(error.head, "too large size\n");
    EXPECT_TRUE(error.text.empty());
    EXPECT_TRUE(error.tail.empty());
  }
}

TEST(tape_image, two_line_listing_gives_the_full_image) {
  tape_image image;
  add_record(image, {0x0A, 0x00, 0x8F, 0x20, 0x22, 0x48, 0x49, 0x22});  // 10 PRINT "HI"
  add_record(image, {0x14, 0x00, 0x80, 0x20, 0x0B, 0x0A, 0x00});        // 20 GOTO 10
  image.finish("hello");

  std::vector<std::uint8_t> expected(151, 0x00);
  const std::vector<std::uint8_t> head = {0x02, 0x48, 0x45, 0x4C, 0x4C, 0x4F, 0x20, 0x20, 0x20, 0x20,
                                          0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x17, 0x00};
  const std::vector<std::uint8_t> body = {0x0B, 0x00, 0x0A, 0x00, 0x8F, 0x20, 0x22, 0x48, 0x49, 0x22, 0x00, 0x0A,
                                          0x00, 0x14, 0x00, 0x80, 0x20, 0x0B, 0x0A, 0x00, 0x00, 0x00, 0x00};
  std::copy(head.begin(), head.end(), expected.begin());
  std::copy(body.begin(), body.end(), expected.begin() + 0x80);
  EXPECT_EQ(image_bytes(image), expected);
}

TEST(tape_image, record_without_tokens_is_five_bytes) {
  tape_image image;
  add_record(image, {0x0A, 0x00});
  image.finish("x");
  ASSERT_EQ(image.length(), 135u);
  const std::vector<std::uint8_t> body(image.data() + 128, image.data() + 135);
  EXPECT_EQ(body, (std::vector<std::uint8_t>{0x05, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(image.data()[18], 7);
  EXPECT_EQ(image.data()[19], 0);
}

TEST(tape_image, empty_listing_is_the_end_marker_alone) {
  tape_image image;
  image.finish("");
  const auto bytes = image_bytes(image);
  ASSERT_EQ(bytes.size(), 130u);
  EXPECT_EQ(bytes[0], 0x02);
  for (std::size_t i = 1; i <= 17; ++i) EXPECT_EQ(bytes[i], 0x20) << "offset " << i;
  EXPECT_EQ(bytes[18], 2);
  EXPECT_EQ(bytes[19], 0);
  for (std::size_t i = 20; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], 0x00) << "offset " << i;
}

TEST(tape_image, title_fills_the_name_field) {
  struct title_case {
    std::string title;
    std::string name_field;  // offsets 1 to 17
  };
  const title_case cases[] = {
      {"", std::string(17, ' ')},
      {"abc+1", "ABC+1            "},
      {"sixteen-bytes-16", "SIXTEEN-BYTES-16 "},
      {"twenty-bytes-title-x", "TWENTY-BYTES-TIT "},
      {"MixedCase", "MIXEDCASE        "},
      // "テープ版タイトル" in UTF-8: 24 bytes, cut inside the sixth character.
      {"\xE3\x83\x86\xE3\x83\xBC\xE3\x83\x97\xE7\x89\x88\xE3\x82\xBF\xE3\x82\xA4\xE3\x83\x88\xE3\x83\xAB",
       "\xE3\x83\x86\xE3\x83\xBC\xE3\x83\x97\xE7\x89\x88\xE3\x82\xBF\xE3 "},
      // Non-ASCII bytes are never upper-cased, ASCII letters among them are.
      {"a\xC3\xA9z", "A\xC3\xA9Z             "},
  };
  for (const auto& c : cases) {
    tape_image image;
    image.finish(c.title);
    const std::string field(reinterpret_cast<const char*>(image.data()) + 1, 17);
    EXPECT_EQ(field, c.name_field) << "title " << c.title;
    EXPECT_EQ(image.data()[18], 2) << "title " << c.title;
  }
}

// 128 bytes of information block + 2 of the length field + this many token
// bytes is exactly the limit of 65520 bytes assembled.
constexpr std::size_t tokens_to_limit = image_size_limit - information_block_size - 2;

TEST(tape_image, size_test_passes_at_the_limit_and_fails_one_past_it) {
  tape_image image;
  image.open_record();
  for (std::size_t i = 0; i < tokens_to_limit; ++i) image.append(0x41);
  EXPECT_EQ(image.length() + image.record_count(), 65520u);
  EXPECT_NO_THROW(image.check_size());

  image.append(0x41);  // tested at 65520, stored at offset 65520
  EXPECT_EQ(image.length() + image.record_count(), 65521u);
  expect_too_large([&] { image.check_size(); });
  expect_too_large([&] { image.append(0x41); });
  expect_too_large([&] { image.close_record(); });
}

TEST(tape_image, closing_byte_and_end_marker_are_size_tested) {
  {  // the closing 0x00 would land past the limit
    tape_image image;
    image.open_record();
    for (std::size_t i = 0; i <= tokens_to_limit; ++i) image.append(0x41);
    expect_too_large([&] { image.close_record(); });
  }
  {  // the record closes at the limit; the first end marker byte fails
    tape_image image;
    image.open_record();
    for (std::size_t i = 0; i < tokens_to_limit; ++i) image.append(0x41);
    image.close_record();
    EXPECT_EQ(image.length(), 65521u);
    expect_too_large([&] { image.finish("t"); });
  }
  {  // the second end marker byte fails
    tape_image image;
    image.open_record();
    for (std::size_t i = 0; i + 1 < tokens_to_limit; ++i) image.append(0x41);
    image.close_record();
    expect_too_large([&] { image.finish("t"); });
  }
  {  // the largest image that can be finished
    tape_image image;
    image.open_record();
    for (std::size_t i = 0; i + 2 < tokens_to_limit; ++i) image.append(0x41);
    image.close_record();
    image.finish("t");
    EXPECT_EQ(image.length(), 65521u);
    EXPECT_EQ(image.data()[18] | image.data()[19] << 8, 65521 - 128);
  }
}

// Fills the image with records of one body size until a store is refused,
// then finishes it if it still can: nothing is ever stored past offset 65520,
// and a finished image's size field holds its data block length.
TEST(tape_image, no_store_passes_the_buffer_and_size_fits_the_field) {
  for (std::size_t body : {0u, 1u, 3u, 7u, 250u, 4093u, 65535u}) {
    tape_image image;
    bool refused = false;
    while (!refused) {
      try {
        image.open_record();
        image.append(0x0A);
        image.append(0x00);
        for (std::size_t i = 0; i < body; ++i) image.append(0xFF);
        image.close_record();
        ASSERT_LE(image.length(), 65521u);
      } catch (const conversion_error& error) {
        EXPECT_EQ(error.head, "too large size\n");
        refused = true;
      }
    }
    bool finished = true;
    try {
      image.finish("t");
    } catch (const conversion_error&) {
      finished = false;
    }
    for (std::size_t at = image_size_limit + 1; at < image_buffer_size; ++at)
      ASSERT_EQ(image.data()[at], 0x00) << "body " << body << ", store at " << at;
    if (finished) {
      ASSERT_LE(image.length(), 65521u);
      EXPECT_EQ(image.data()[18] | image.data()[19] << 8, static_cast<int>(image.length() - 128)) << "body " << body;
    }
  }
}

}  // namespace
}  // namespace listpack
