// The plain trigger or the first reading alone settles a clean recording; a
// stretch that looked like a lead-in but gave no file sends it back for
// every reading, and a doubtful pulse sends it from the plain trigger to
// the filtered reading.
#include "beepread/decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <vector>

namespace beepread {
namespace {

constexpr double rate = 44100;
constexpr int short_half = 10;  // frames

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
  void silence(int frames) { samples.insert(samples.end(), frames, 0.0f); }
  void byte(unsigned value) {
    pulse(true);
    for (int bit = 7; bit >= 0; --bit) pulse((value >> bit & 1) != 0);
    pulse(false);
  }
  // A data block: lead-in, tape mark, the bytes and their count of 1 bits.
  void block(const std::vector<unsigned>& bytes, int silence_after = 4000) {
    pulses(false, 200);
    pulses(true, 20);
    pulses(false, 20);
    pulse(true);
    unsigned ones = 0;
    for (unsigned b : bytes) byte(b), ones += static_cast<unsigned>(std::popcount(b));
    byte(ones >> 8);
    byte(ones & 0xFF);
    pulse(true);
    silence(silence_after);
  }
};

// Whether the readings `which` settled `s`; the files found in `found`.
bool settled(const signal& s, readings which, std::vector<decoded_file>& found) {
  decoder d(rate, 1, -1, true, which);
  constexpr std::size_t chunk = 4096;
  for (std::size_t i = 0; i < s.samples.size(); i += chunk)
    d.feed(s.samples.data() + i, std::min(chunk, s.samples.size() - i));
  found = d.finish();
  return d.settled();
}

// The frame where the first byte of a block after `lead` frames of silence
// begins: past the lead-in, the tape mark and its closing long pulse.
constexpr std::ptrdiff_t first_byte(std::ptrdiff_t lead) { return lead + (200 + 20 * 2 + 20 + 2) * 2 * short_half; }

TEST(decoder_first_readings, settle_only_when_every_lead_in_gave_a_good_file_read_surely_enough) {
  const std::vector<unsigned> bytes{0x01, 0x80, 0xFF, 0x00, 0x5A};
  signal clean;
  clean.silence(1000);
  clean.block(bytes);
  clean.block(bytes);
  signal false_start = clean;
  false_start.pulses(false, 40);  // a lead-in that breaks off
  false_start.silence(4000);
  signal nothing;
  nothing.silence(20000);
  signal broken;
  broken.block({0x12, 0x34});
  // Cut two bits before the end of the checksum: its last bit alone, the
  // count of 1 bits would give.
  broken.samples.resize(broken.samples.size() - 4000 - 12 * short_half);
  // The first bit's short pulse drawn out to 1.4 times its width: still
  // short, but near the threshold.
  signal doubtful = clean;
  const std::ptrdiff_t bit = first_byte(1000) + 4 * short_half;
  doubtful.samples.insert(doubtful.samples.begin() + bit + short_half, 4, -0.5f);
  doubtful.samples.insert(doubtful.samples.begin() + bit, 4, 0.5f);
  // Blocks with no silence between them; then a lead-in that follows a block
  // straight away but leads to no block.
  signal back_to_back;
  back_to_back.block(bytes, 0);
  back_to_back.block(bytes);
  signal lost_after = back_to_back;
  lost_after.samples.resize(lost_after.samples.size() - 4000);
  lost_after.pulses(false, 200);
  lost_after.silence(4000);
  // Two frames of the third byte's start pulse knocked low.
  signal split = clean;
  constexpr std::ptrdiff_t byte_frames = 12 * 2 * short_half;  // 0x01 and 0x80: 11 pulses, one more long
  std::fill_n(split.samples.begin() + first_byte(1000) + 2 * byte_frames + 2, 2, -0.5f);

  // Halves that no trigger sees: the low half of the first byte's first
  // bit, too faint, between two short pulses; the high half of the second
  // byte's second bit, a short pulse after a long one, lost altogether.
  signal hidden_edge = clean;
  std::fill_n(hidden_edge.samples.begin() + bit + short_half, short_half, -0.02f);
  signal hidden_short = clean;
  std::fill_n(hidden_short.samples.begin() + first_byte(1000) + byte_frames + 8 * short_half, short_half, -0.5f);
  signal inverted = back_to_back;
  for (float& x : inverted.samples) x = -x;

  struct row {
    const char* name;
    const signal& s;
    std::size_t files;
    bool plain_settles, first_settles;
    bool is_inverted = false;
  };
  for (const row& r :
       {row{"clean", clean, 2, true, true}, row{"inverted", inverted, 2, true, true, true},
        row{"false start", false_start, 2, false, false}, row{"nothing", nothing, 0, false, false},
        row{"broken", broken, 1, false, false}, row{"doubtful", doubtful, 2, false, true},
        row{"split", split, 2, false, true}, row{"hidden edge", hidden_edge, 2, false, true},
        row{"hidden short", hidden_short, 2, false, true}, row{"back to back", back_to_back, 2, true, true},
        row{"lost after", lost_after, 2, false, false}}) {
    for (const readings which : {readings::plain, readings::first}) {
      const bool expected = which == readings::plain ? r.plain_settles : r.first_settles;
      std::vector<decoded_file> found;
      EXPECT_EQ(settled(r.s, which, found), expected) << r.name;
      EXPECT_EQ(found.size(), r.files) << r.name;
      if (!expected) continue;
      for (const decoded_file& f : found) {
        EXPECT_EQ(f.file.data->bytes, std::vector<std::uint8_t>(bytes.begin(), bytes.end())) << r.name;
        // The plain trigger reads only the right polarity surely; the
        // filtered reading may read a signal turned over either way.
        if (which == readings::plain || !r.is_inverted) {
          EXPECT_EQ(f.inverted, r.is_inverted) << r.name;
        }
      }
    }
  }
}

}  // namespace
}  // namespace beepread
