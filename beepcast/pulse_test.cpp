#include "beepcast/pulse.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "beepcast/error.h"
#include "tests/pulse_model.h"
#include "tests/wav_decoder.h"

namespace beepcast {
namespace {

using frame_split = std::pair<std::uint32_t, std::uint32_t>;  // high, low

struct rendered {
  std::vector<wav_decoder::pulse> pulses;
  std::uint64_t returned = 0;  // sum of write_pulse's results
  std::string bytes;
};

rendered render_pulses(const settings& s, int count, bool long_pulses = false) {
  memory_sink out;
  pulse_writer writer(s, out);
  rendered r;
  for (int i = 0; i < count; ++i)
    r.returned += writer.write_pulse(long_pulses ? s.long_pulse_width() : s.short_pulse_width);
  r.bytes = out.bytes();
  r.pulses = wav_decoder::split_pulses(r.bytes, s.channels, s.quantization_bits);
  return r;
}

std::map<frame_split, int> tally(const rendered& r) {
  std::map<frame_split, int> splits;
  for (const wav_decoder::pulse& p : r.pulses) ++splits[{p.high, p.low}];
  return splits;
}

TEST(write_pulse, at_44100_hz_a_short_pulse_is_twelve_and_eleven_or_eleven_and_eleven_frames) {
  settings s;
  s.sampling_rate = 44100;
  rendered r = render_pulses(s, 2000);
  EXPECT_EQ(r.pulses.front().high, 12u);  // the first pulse starts at time 0
  EXPECT_EQ(r.pulses.front().low, 11u);
  std::map<frame_split, int> splits = tally(r);
  EXPECT_GT((splits[{12, 11}]), 0);
  EXPECT_GT((splits[{11, 11}]), 0);
  EXPECT_EQ((splits[{12, 11}] + splits[{11, 11}]), 2000);
}

TEST(write_pulse, sixteen_bit_stereo_frames_carry_each_level_in_both_channels) {
  settings s;
  s.quantization_bits = 16;
  s.channels = 2;
  rendered r = render_pulses(s, 1);
  ASSERT_EQ(r.bytes.size() % 4, 0u);
  std::uint32_t high = r.pulses.front().high;
  for (std::size_t at = 0; at < r.bytes.size(); at += 4)
    EXPECT_EQ(r.bytes.substr(at, 4), at / 4 < high ? "\xFF\x7F\xFF\x7F" : std::string("\x00\x80\x00\x80", 4));
  EXPECT_EQ(r.returned, r.bytes.size());
}

TEST(write_pulse, running_time_follows_the_frames_written) {
  memory_sink out;
  pulse_writer writer(settings{}, out);
  EXPECT_EQ(writer.running_time(), 0.0);
  for (int i = 0; i < 100; ++i) writer.write_pulse(settings{}.long_pulse_width());
  EXPECT_EQ(writer.frames_written(), out.bytes().size());
  EXPECT_NEAR(writer.running_time(), static_cast<double>(writer.frames_written()) / 24000, 1e-12);
}

// Where the running time starts: at 0, in the middle of the grid, just
// below a power of two (where the steps change), a few hundred thousand
// frames before the end of the grid, and where a step breaks a tie.
struct start_point {
  std::uint32_t rate;
  std::int32_t microseconds;
  double start_time;
};

std::vector<start_point> start_points() {
  const double grid_end = 2147483648.0;  // frames
  // clang-format off
  return {
      {24000, 250, 0},        {44100, 250, 0},          {48000, 250, 1.0},
      {11025, 333, 0},        {96000, 251, 3600.0},     {192000, 17, 0.001},
      {22050, 1000, 7e4},     {1000003, 250, 123.456},  {4000, 250, 0},
      {3000000, 1, 30.0},     {24000, 250, 86000.0},    {8000, 125, 0.5},
      {24000, 250, 2 - 1e-3}, {44100, 250, 256 - 0.01}, {48000, 333, 32768 - 0.05},
      {24000, 250, (grid_end - 300000) / 24000},         {44100, 125, (grid_end - 300000) / 44100},
      // Rates whose steps in that binade round a tie, from a time that is
      // an odd multiple of the spacing: the first step differs from the rest.
      {4051, 250, 10 + 0x1p-49},                         {4033, 250, 0.75 + 0x1p-53},
  };
  // clang-format on
}

settings settings_of(const start_point& p) {
  settings s;
  s.sampling_rate = p.rate;
  s.short_pulse_width = (soft_extended::from_int32(p.microseconds) * soft_extended::from_double(1e-6)).to_double();
  return s;
}

// A sink with a small buffer of its own, as a file's is, so that pulses
// reach its end now and then.
class small_buffer_sink : public byte_sink {
 public:
  small_buffer_sink() : buffer_(1000) {
    next_ = buffer_.data();
    end_ = next_ + buffer_.size();
  }
  const std::string& bytes() {
    drain();
    return bytes_;
  }
  void rewind() override {}

 private:
  void overflow(const std::uint8_t* bytes, std::size_t count) override {
    drain();
    bytes_.append(reinterpret_cast<const char*>(bytes), count);
  }
  void drain() {
    bytes_.append(reinterpret_cast<const char*>(buffer_.data()), static_cast<std::size_t>(next_ - buffer_.data()));
    next_ = buffer_.data();
  }

  std::vector<std::uint8_t> buffer_;
  std::string bytes_;
};

using split = reference::pulse_model::split;

// From each start point, `write_some(writer, model, settings, pattern,
// expected)` writes a few pulses, drawn from the random `pattern`, and adds
// their frames as the model has them to `expected`, until there are
// `count`; the running time and the frames must be the model's.
template <class Write>
void expect_model_frames(std::size_t count, Write write_some) {
  for (const start_point& p : start_points()) {
    const settings s = settings_of(p);
    small_buffer_sink out;
    pulse_writer writer(s, out, p.start_time);
    reference::pulse_model model(p.rate, p.start_time);
    std::vector<split> expected;
    std::uint32_t pattern = 0x9E3779B9;
    while (expected.size() < count) {
      write_some(writer, model, s, pattern, expected);
      ASSERT_EQ(writer.running_time(), model.running_time())
          << p.rate << " Hz from " << p.start_time << ", pulse " << expected.size();
    }
    std::vector<wav_decoder::pulse> pulses = wav_decoder::split_pulses(out.bytes(), 1, 8);
    ASSERT_EQ(pulses.size(), expected.size()) << p.rate << " Hz from " << p.start_time;
    for (std::size_t i = 0; i < pulses.size(); ++i)
      ASSERT_EQ((split{pulses[i].high, pulses[i].low}), expected[i])
          << p.rate << " Hz from " << p.start_time << ", pulse " << i;
  }
}

std::uint32_t next_random(std::uint32_t& pattern) { return pattern = pattern * 1664525 + 1013904223; }

TEST(write_pulse, shortcuts_give_the_frames_of_single_steps) {
  expect_model_frames(5000, [](pulse_writer& writer, reference::pulse_model& model, const settings& s,
                               std::uint32_t& pattern, std::vector<split>& expected) {
    const double width = next_random(pattern) >> 31 ? s.long_pulse_width() : s.short_pulse_width;
    expected.push_back(model.pulse(width));
    writer.write_pulse(width);
  });
}

// Runs of pulses go through stretches checked at their ends only; groups
// of every size up to 64 and a small sink buffer make them start and stop
// anywhere.
TEST(write_pulses, stretches_give_the_frames_of_single_steps) {
  expect_model_frames(6000, [](pulse_writer& writer, reference::pulse_model& model, const settings& s,
                               std::uint32_t& pattern, std::vector<split>& expected) {
    const unsigned count = 1 + (next_random(pattern) >> 26);  // 1 to 64
    const std::uint64_t bits = std::uint64_t{next_random(pattern)} << 32 | next_random(pattern);
    for (unsigned i = count; i-- > 0;)
      expected.push_back(model.pulse((bits >> i & 1) != 0 ? s.long_pulse_width() : s.short_pulse_width));
    const std::uint64_t before = writer.frames_written();
    const std::uint32_t bytes = writer.write_pulses(bits, count);
    EXPECT_EQ(bytes, writer.frames_written() - before);  // a byte a frame
  });
}

TEST(write_pulse, refuses_a_pulse_beyond_the_frame_grid_before_writing_it) {
  settings s;
  s.sampling_rate = 4000000000u;
  memory_sink out;
  pulse_writer writer(s, out);
  try {
    writer.write_pulse(1.0);
    FAIL() << "no error";
  } catch (const error& e) {
    EXPECT_STREQ(e.what(), "too long signal\n");
  }
  EXPECT_TRUE(out.bytes().empty());
}

}  // namespace
}  // namespace beepcast
