#include "beepcast/sample_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace beepcast {
namespace {

// Every slice holds its high then its low frames, and a padded read of it
// stays inside the buffer, also after the buffer has grown.
TEST(sample_buffer, slices_and_their_padded_reads_stay_inside) {
  settings s;
  s.quantization_bits = 16;
  s.channels = 2;
  sample_buffer buffer(s);
  const std::string high_frame("\xFF\x7F\xFF\x7F", 4);
  const std::string low_frame("\x00\x80\x00\x80", 4);
  for (std::uint64_t room : {1u, 3u, 40u}) {
    buffer.reserve(room);
    for (std::uint64_t high = 0; high <= room; ++high)
      for (std::uint64_t low = 0; low <= room; ++low) {
        const sample_buffer::slice slice = buffer.pulse(high, low);
        ASSERT_LE(slice.bytes + slice.count + byte_sink::padded_block, buffer.end());
        std::string expected;
        for (std::uint64_t k = 0; k < high; ++k) expected += high_frame;
        for (std::uint64_t k = 0; k < low; ++k) expected += low_frame;
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(slice.bytes), slice.count), expected)
            << high << "+" << low << " in room " << room;
      }
  }
}

}  // namespace
}  // namespace beepcast
