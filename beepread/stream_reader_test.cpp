// A recording read while it is made: each file once, in order, as soon as
// it is verified; a stretch of failed files is let go after a long pause.
#include "beepread/stream_reader.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

namespace beepread {
namespace {

constexpr double rate = 8000;
constexpr int short_half = 2;  // frames: 250 us

struct signal {
  std::vector<float> samples;
  void pulse(bool is_long) {
    const int half = is_long ? 2 * short_half : short_half;
    samples.insert(samples.end(), half, 0.5f);
    samples.insert(samples.end(), half, -0.5f);
  }
  void pulses(bool is_long, int n) {
    for (int i = 0; i < n; ++i) pulse(is_long);
  }
  void silence(double seconds) { samples.insert(samples.end(), static_cast<std::size_t>(seconds * rate), 0.0f); }
  void byte(unsigned value) {
    pulse(true);
    for (int bit = 7; bit >= 0; --bit) pulse((value >> bit & 1) != 0);
    pulse(false);
  }
  // A data block: lead-in, tape mark, the bytes and their count of 1 bits
  // (off by `wrong` for a block that fails its checksum); an information
  // block's tape mark is 40 pulses.
  void block(const std::vector<unsigned>& bytes, unsigned wrong = 0, int lead_in = 400, int mark = 20) {
    pulses(false, lead_in);
    pulses(true, mark);
    pulses(false, mark);
    pulse(true);
    unsigned ones = wrong;
    for (unsigned b : bytes) byte(b), ones += static_cast<unsigned>(std::popcount(b));
    byte(ones >> 8 & 0xFF);
    byte(ones & 0xFF);
    pulse(true);
  }
};

// The sizes of the data blocks of `files`, 0 for one that failed.
std::vector<std::size_t> sizes(const std::vector<decoded_file>& files) {
  std::vector<std::size_t> found;
  for (const decoded_file& d : files)
    found.push_back(d.file.data && d.file.data->good() ? d.file.data->bytes.size() : 0);
  return found;
}

constexpr std::size_t piece_frames = 500;  // frames a feed

// Every file that `reader` settles while `s` is fed to it piece by piece.
std::vector<decoded_file> feed_in_pieces(stream_reader& reader, const signal& s) {
  std::vector<decoded_file> settled;
  for (std::size_t at = 0; at < s.samples.size(); at += piece_frames) {
    reader.feed(s.samples.data() + at, std::min(piece_frames, s.samples.size() - at));
    for (decoded_file& d : reader.take_settled()) settled.push_back(std::move(d));
  }
  return settled;
}

TEST(stream_reader, gives_each_file_once_as_soon_as_it_is_verified) {
  signal s;
  s.silence(1);
  s.block({1, 2, 3});
  s.silence(1);
  const std::size_t first_ends = s.samples.size();
  s.block({4, 5, 6, 7}, 1);  // fails its checksum
  s.silence(1);
  s.block({8, 9});
  s.silence(1);

  stream_reader reader(rate, 1, -1, true);
  std::vector<std::vector<std::size_t>> settled;
  std::size_t first_at = 0;
  for (std::size_t at = 0; at < s.samples.size(); at += 500) {
    reader.feed(s.samples.data() + at, std::min<std::size_t>(500, s.samples.size() - at));
    const std::vector<decoded_file> got = reader.take_settled();
    if (got.empty()) continue;
    if (settled.empty()) first_at = at;
    settled.push_back(sizes(got));
  }
  // The failed file comes out with the good one after it, times counted
  // from the first frame fed.
  EXPECT_EQ(settled, (std::vector<std::vector<std::size_t>>{{3}, {0, 2}}));
  EXPECT_LT(first_at, first_ends);
  EXPECT_TRUE(reader.finish().empty());
}

TEST(stream_reader, lets_failed_files_go_after_a_long_pause) {
  signal s;
  s.block({1, 2, 3}, 1);
  s.silence(6);
  stream_reader reader(rate, 1, -1, true);
  reader.feed(s.samples.data(), s.samples.size());
  const std::vector<decoded_file> settled = reader.take_settled();
  EXPECT_EQ(sizes(settled), std::vector<std::size_t>{0});
  ASSERT_EQ(settled.size(), 1u);
  EXPECT_GT(settled[0].file.start_time, 0);

  signal more;
  more.block({4, 5});
  more.silence(1);
  reader.feed(more.samples.data(), more.samples.size());
  const std::vector<decoded_file> next = reader.take_settled();
  EXPECT_EQ(sizes(next), std::vector<std::size_t>{2});
  ASSERT_EQ(next.size(), 1u);
  EXPECT_NEAR(next[0].file.start_time, static_cast<double>(s.samples.size()), 2 * short_half);
}

TEST(stream_reader, keeps_a_file_whose_lead_in_lost_audio) {
  // The information block, then the data block's lead-in, long, with
  // audio lost in it well after the information block.
  signal s;
  s.block(std::vector<unsigned>(128, 0x20), 0, 400, 40);
  s.pulses(false, 10000);
  s.silence(0.05);
  s.block({7, 8, 9}, 0, 2000);
  s.silence(1);
  stream_reader reader(rate, 1, -1, false);
  const std::vector<decoded_file> settled = feed_in_pieces(reader, s);
  ASSERT_EQ(settled.size(), 1u);
  EXPECT_TRUE(settled[0].file.information && settled[0].file.information->good());
  EXPECT_EQ(sizes(settled), std::vector<std::size_t>{3});
}

// The picture of the tape is drawn from a block's summary: after a fresh
// decoder, its times too are counted from the first frame fed.
TEST(stream_reader, counts_every_time_of_a_later_file_from_the_first_frame) {
  signal s;
  s.block({1, 2, 3});
  s.silence(1);
  s.block(std::vector<unsigned>(40, 0x5A));
  s.silence(1);
  stream_reader reader(rate, 1, -1, true);
  const std::vector<decoded_file> settled = feed_in_pieces(reader, s);
  ASSERT_EQ(sizes(settled), (std::vector<std::size_t>{3, 40}));
  const block& later = *settled[1].file.data;
  ASSERT_GT(later.pulses.track.size(), 1u);
  EXPECT_NEAR(later.pulses.track.front().time, later.first_byte_time, 1);
  for (const pulse_summary::point& p : later.pulses.track) {
    EXPECT_GE(p.time, later.first_byte_time);
    EXPECT_LT(p.time, settled[1].file.end_time);
  }
}

}  // namespace
}  // namespace beepread
