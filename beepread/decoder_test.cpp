// The first reading alone settles a clean recording; a stretch that looked
// like a lead-in but gave no file sends it back for every reading.
#include "decoder.h"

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
  void block(const std::vector<unsigned>& bytes) {
    pulses(false, 200);
    pulses(true, 20);
    pulses(false, 20);
    pulse(true);
    unsigned ones = 0;
    for (unsigned b : bytes) byte(b), ones += static_cast<unsigned>(std::popcount(b));
    byte(ones >> 8);
    byte(ones & 0xFF);
    pulse(true);
    silence(4000);
  }
};

// Whether the first reading settled `s`; the files found in `found`.
bool settled(const signal& s, std::vector<decoded_file>& found) {
  decoder d(rate, 1, -1, true, readings::first);
  constexpr std::size_t chunk = 4096;
  for (std::size_t i = 0; i < s.samples.size(); i += chunk)
    d.feed(s.samples.data() + i, std::min(chunk, s.samples.size() - i));
  found = d.finish();
  return d.settled();
}

TEST(decoder_first_reading, settles_only_when_every_lead_in_gave_a_good_file) {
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
  broken.samples.resize(broken.samples.size() - 4000 - 10 * short_half);  // cut inside the checksum

  struct row {
    const char* name;
    const signal& s;
    std::size_t files;
    bool settled;
  };
  for (const row& r : {row{"clean", clean, 2, true}, row{"false start", false_start, 2, false},
                       row{"nothing", nothing, 0, false}, row{"broken", broken, 1, false}}) {
    std::vector<decoded_file> found;
    EXPECT_EQ(settled(r.s, found), r.settled) << r.name;
    EXPECT_EQ(found.size(), r.files) << r.name;
    if (!r.settled) continue;
    for (const decoded_file& f : found)
      EXPECT_EQ(f.file.data->bytes, std::vector<std::uint8_t>(bytes.begin(), bytes.end())) << r.name;
  }
}

}  // namespace
}  // namespace beepread
