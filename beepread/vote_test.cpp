// Readings of one block compared byte by byte: the vote mends bytes that
// single readings got wrong, slips and noise included, but gives nothing
// that most readings did not frame; a slip that a good block hides shows
// against surer readings.
#include "beepread/vote.h"

#include <gtest/gtest.h>

#include <bit>

namespace beepread {
namespace {

constexpr double period = 10;  // frames
constexpr unsigned stops = 1;
const std::vector<std::uint8_t> data{0x00, 0xFF, 0x5A, 0x01, 0x80};

// A reading of `data` with its checksum; `change` alters byte i's value, and
// a slip moves every byte from `slip` on by a short pulse.
struct reading_of {
  std::vector<std::uint8_t> bytes = data;
  std::size_t slip = 99;
  std::uint8_t margin = 60;

  block make() const {
    block b;
    std::vector<std::uint8_t> raw = bytes;
    unsigned ones = 0;
    for (std::uint8_t v : data) ones += static_cast<unsigned>(std::popcount(v));
    raw.push_back(static_cast<std::uint8_t>(ones >> 8));
    raw.push_back(static_cast<std::uint8_t>(ones & 0xFF));
    double start = 1000;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      const double at = start + (i >= slip ? period : 0);
      b.readings.push_back({at, margin / 100.0f, true});
      b.sureness.push_back(margin);
      start += (10 + std::popcount(data.size() > i ? data[i] : raw[i]) + stops) * period;
    }
    b.bytes.assign(raw.begin(), raw.end() - 2);
    b.checksum_on_tape = static_cast<std::uint16_t>(ones);
    for (std::uint8_t v : b.bytes) b.checksum_of_bytes += static_cast<std::uint16_t>(std::popcount(v));
    b.complete = true;
    b.first_byte_time = b.readings.front().start;
    return b;
  }
};

std::optional<block> vote_on(const std::vector<block>& blocks, std::size_t whole = 0) {
  std::vector<const block*> readings;
  for (const block& b : blocks) readings.push_back(&b);
  return vote(readings, period, stops, whole);
}

reading_of changed(std::size_t i, std::uint8_t value) {
  reading_of r;
  r.bytes[i] = value;
  return r;
}

TEST(vote, mends_bytes_that_single_readings_got_wrong) {
  reading_of slipped;
  slipped.slip = 2;
  slipped.bytes[2] = 0x2D;
  slipped.bytes[3] = 0x00;
  const std::vector<std::vector<block>> cases{
      {changed(0, 0x01).make(), changed(2, 0x5B).make(), changed(4, 0x40).make()},
      {changed(1, 0xFE).make(), slipped.make(), reading_of{}.make()},
  };
  for (const auto& blocks : cases) {
    const std::optional<block> voted = vote_on(blocks);
    ASSERT_TRUE(voted);
    EXPECT_TRUE(voted->good());
    EXPECT_EQ(voted->bytes, data);
  }
  // An information block must have its whole size.
  EXPECT_TRUE(vote_on(cases[0], data.size() + 2));
  EXPECT_FALSE(vote_on(cases[0], 128 + 2));
}

TEST(vote, gives_nothing_that_most_readings_did_not_frame) {
  // Each reading has byte 2 otherwise, each value as many 1 bits as 0x5A,
  // which the checksum would pass; two readings of three that disagree;
  // a byte that the only reading with its value did not frame.
  block unframed = changed(3, 0x02).make();
  unframed.readings[1].framed = false;
  const std::vector<std::vector<block>> cases{
      {changed(2, 0x3C).make(), changed(2, 0x66).make(), changed(2, 0x99).make()},
      {changed(0, 0x01).make(), changed(2, 0x5B).make()},
      {unframed, changed(1, 0xFE).make(), changed(1, 0x7F).make()},
  };
  for (const auto& blocks : cases) EXPECT_FALSE(vote_on(blocks));
}

TEST(contradiction, shows_a_slip_that_surer_readings_read_otherwise) {
  reading_of weak = changed(3, 0x02);  // as many 1 bits: the checksum holds
  weak.margin = 5;
  const block good = weak.make();
  const block sure = reading_of{}.make();
  const block alike = changed(3, 0x02).make();
  EXPECT_EQ(contradiction(good, {&good, &sure, &sure}, period), sure.readings[3].start);
  EXPECT_FALSE(contradiction(good, {&good, &sure}, period));                 // one reading is not enough
  EXPECT_FALSE(contradiction(good, {&good, &sure, &sure, &alike}, period));  // a sure one agrees
}

// A good reading whose bytes `weak` (index, which bits) lay near the
// threshold, with `margin` (hundredths).
block weak_reading(std::vector<std::pair<std::size_t, std::uint8_t>> weak, std::uint8_t margin = 5) {
  block b = reading_of{}.make();
  for (const auto& [i, bits] : weak) {
    b.readings[i].margin = margin / 100.0f;
    b.readings[i].weak = bits;
  }
  return b;
}

std::vector<std::size_t> doubtful_of(const block& b, const std::vector<const block*>& others) {
  std::vector<std::size_t> indices;
  for (const doubtful_byte& d : doubtful_bytes(b, others, period)) indices.push_back(d.index);
  return indices;
}

TEST(doubtful_bytes, are_those_whose_misreadings_the_checksum_would_pass) {
  using indices = std::vector<std::size_t>;
  const std::size_t checksum_low = data.size() + 1;
  // Weak bits that may all hide more 1 bits (or all fewer) change the count
  // if misread; one of each way may make up for each other, and so may a
  // checksum bit read short with a data bit read short.
  const block up = weak_reading({{0, weak_short}, {2, weak_short}});
  const block both = weak_reading({{0, weak_short}, {2, weak_long}});
  const block one_byte = weak_reading({{3, weak_short | weak_long}});
  const block with_checksum = weak_reading({{1, weak_short}, {checksum_low, weak_short}});
  const block sure = reading_of{}.make();
  EXPECT_EQ(doubtful_of(sure, {}), indices{});
  EXPECT_EQ(doubtful_of(up, {}), indices{});
  EXPECT_EQ(doubtful_of(both, {}), (indices{0, 2}));
  EXPECT_EQ(doubtful_of(one_byte, {}), indices{3});
  EXPECT_EQ(doubtful_of(with_checksum, {}), (indices{1, checksum_low}));
  // Weak in every reading, but read alike by enough of them.
  const block weak_too = weak_reading({{0, weak_short}, {2, weak_long}}, 12), again = weak_too, once_more = weak_too;
  EXPECT_EQ(doubtful_of(weak_too, {&weak_too, &again, &once_more}), indices{});
  EXPECT_EQ(doubtful_of(both, {&both, &sure}), indices{});

  // Other readings, as sure, of a value with as many 1 bits (a shifted
  // edge), or a reading of a value with another count.
  const block swapped = changed(2, 0x3C).make(), more = changed(2, 0x5B).make();
  EXPECT_EQ(doubtful_of(sure, {&sure, &swapped}), indices{2});
  EXPECT_EQ(doubtful_of(sure, {&sure, &more}), indices{});
  const block sure_too = sure;
  EXPECT_EQ(doubtful_of(sure, {&sure, &swapped, &sure_too}), indices{});  // outweighed
}

TEST(doubtful_bytes, include_a_byte_every_reading_saw_a_bit_edge_moved_in) {
  using indices = std::vector<std::size_t>;
  // As a codec leaves it: the good block reads byte 2 weakly, and readings
  // whose blocks failed elsewhere read it alike and well clear of the
  // threshold, but every one saw the edge between two of its bits moved
  // on its own: those two may be the other way round, of the same count.
  const block good = weak_reading({{2, weak_long | weak_order}}, 9);
  const block failed = [] {
    block b = weak_reading({{2, weak_order}}, 33);
    b.framing_ok = false;
    return b;
  }();
  const block failed_too = failed;
  EXPECT_EQ(doubtful_of(good, {&good, &failed, &failed_too}), indices{2});
  // One reading that read it clear with no edge moved vouches for it.
  const block clear = reading_of{}.make();
  EXPECT_EQ(doubtful_of(good, {&good, &failed, &clear}), indices{});
  // A moved edge with the byte weak in no reading and no other reading at
  // all; but read more than halfway from the threshold to the nominal
  // pulses, as noise leaves a single edge, it is clear.
  EXPECT_EQ(doubtful_of(weak_reading({{4, weak_order}}, 45), {}), indices{4});
  EXPECT_EQ(doubtful_of(weak_reading({{4, weak_order}}, 60), {}), indices{});
}

TEST(doubtful_bytes, include_a_faint_byte_that_no_other_reading_read_alike) {
  using indices = std::vector<std::size_t>;
  // As a dip of the signal into hiss leaves it: one reading read byte 3
  // by its lowered margin, its pulses clear of the threshold, and nothing
  // else read there; noise read as bits can keep the count.
  const block faint = weak_reading({{3, weak_faint}}, 76);
  EXPECT_EQ(doubtful_of(faint, {}), indices{3});
  EXPECT_EQ(doubtful_of(faint, {&faint}), indices{3});
  // Another reading that read it alike and clear vouches for it; one that
  // read it faintly too, or too near the threshold, or unframed, does not.
  const block clear = reading_of{}.make();
  const block faint_too = faint, near = weak_reading({{3, weak_long}}, 10);
  block unframed = clear;
  unframed.readings[3].framed = false;
  EXPECT_EQ(doubtful_of(faint, {&faint, &clear}), indices{});
  EXPECT_EQ(doubtful_of(faint, {&faint, &faint_too}), indices{3});
  EXPECT_EQ(doubtful_of(faint, {&faint, &near}), indices{3});
  EXPECT_EQ(doubtful_of(faint, {&faint, &unframed}), indices{3});
}

TEST(doubtful_bytes, include_a_byte_another_reading_read_clearer_with_its_bits_swapped) {
  using indices = std::vector<std::size_t>;
  // As a codec at a low rate leaves it: the good blocks read byte 2 just
  // clear of the threshold, and a reading whose block failed elsewhere
  // reads it far clearer as another value with as many 1 bits. The
  // checksum cannot tell the two apart, so neither is sure.
  const block good = weak_reading({{2, weak_long}}, 16), good_too = good;
  block swapped = changed(2, 0x3C).make();
  swapped.framing_ok = false;
  EXPECT_EQ(doubtful_of(good, {&good, &good_too, &swapped}), indices{2});
  // Read no clearer than the good block's value, it does not count.
  block swapped_weakly = swapped;
  swapped_weakly.readings[2].margin = 0.16f;
  EXPECT_EQ(doubtful_of(good, {&good, &good_too, &swapped_weakly}), indices{});
  // Nor where it did not frame the byte.
  block unframed = swapped;
  unframed.readings[2].framed = false;
  EXPECT_EQ(doubtful_of(good, {&good, &good_too, &unframed}), indices{});
}

}  // namespace
}  // namespace beepread
