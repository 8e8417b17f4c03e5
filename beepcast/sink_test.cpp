#include "sink.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "error.h"
#include "run_program.h"

namespace beepcast {
namespace {

// Bytes that differ from block to block, so that a block written twice,
// out of order or not at all shows.
std::string numbered_bytes(std::size_t count) {
  std::string bytes(count, '\0');
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(i * 7 + i / 65536);
  return bytes;
}

void write_in_pieces(byte_sink& out, const std::string& bytes, std::size_t piece) {
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    const std::size_t count = std::min(piece, bytes.size() - at);
    out.write(reinterpret_cast<const std::uint8_t*>(bytes.data() + at), count);
  }
}

TEST(file_sink, writes_every_block_in_order_and_goes_back_for_the_header) {
  temp_dir dir;
  const std::string name = dir.path("out");
  // Pieces of a pulse's size, and pieces larger than a whole buffer.
  for (std::size_t piece : {std::size_t{23}, std::size_t{300000}}) {
    const std::string bytes = numbered_bytes(1500000);
    std::FILE* stream = std::fopen(name.c_str(), "wb");
    ASSERT_NE(stream, nullptr);
    {
      file_sink out(stream, name, true);
      write_in_pieces(out, bytes, piece);
      out.rewind();
      write_in_pieces(out, "head", 4);
      out.close();
    }
    EXPECT_EQ(read_file(name), "head" + bytes.substr(4)) << piece;
  }
}

TEST(file_sink, a_failed_write_is_an_error_by_the_close) {
  std::FILE* stream = std::fopen("/dev/full", "wb");
  if (!stream) GTEST_SKIP() << "no /dev/full here";
  std::string message;
  try {
    file_sink out(stream, "/dev/full", true);
    write_in_pieces(out, numbered_bytes(1000000), 23);
    out.close();
  } catch (const error& e) {
    message = e.what();
  }
  EXPECT_EQ(message, "cannot write /dev/full\n");
}

}  // namespace
}  // namespace beepcast
