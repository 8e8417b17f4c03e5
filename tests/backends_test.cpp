// The renderer built on the native long double and the one built on the
// software arithmetic must write the same WAV file, byte for byte, at every
// setting: the frame count of every pulse depends on that arithmetic.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

constexpr std::size_t information_block_size = 128;
constexpr std::size_t data_block_size = 300;

// An information block and a short data block of mixed bytes, so that both
// short and long pulses follow each other in every order.
std::string tape_image() {
  std::string bytes;
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < information_block_size + data_block_size; ++i) {
    state = state * 1103515245u + 12345u;
    bytes.push_back(static_cast<char>(state >> 24));
  }
  return bytes;
}

std::size_t first_difference(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

struct setting_case {
  const char* name;
  std::vector<std::string> options;
};

const setting_case setting_cases[] = {
    {"defaults", {}},
    {"cd_rate", {"-r", "44100"}},
    {"cd_rate_16_bit_stereo", {"-r", "44100", "-q", "16", "-c", "2"}},
    {"odd_width_two_stop_bits", {"-w", "333", "-r", "48000", "-s", "2"}},
    {"without_information_block", {"-d"}},
    {"odd_rate", {"-r", "11025"}},
    {"just_over_one_frame_per_half", {"-r", "4001"}},
    {"short_width", {"-w", "125", "-r", "22050"}},
};

void PrintTo(const setting_case& c, std::ostream* out) { *out << c.name; }

class BackendsTest : public ::testing::TestWithParam<setting_case> {};

TEST_P(BackendsTest, WriteTheSameWave) {
  temp_dir dir;
  write_file(dir.path("in.mzt"), tape_image());
  std::string outputs[2];
  const char* programs[] = {BEEPCAST_PATH, BEEPCAST_SOFT_PATH};
  for (int i = 0; i < 2; ++i) {
    std::vector<std::string> args = GetParam().options;
    std::string out = dir.path("out" + std::to_string(i) + ".wav");
    args.push_back(dir.path("in.mzt"));
    args.push_back(out);
    program_result result = run_program(programs[i], args);
    ASSERT_EQ(result.status, 0) << programs[i] << "\n" << result.out << result.err;
    outputs[i] = read_file(out);
  }
  constexpr std::size_t header_size = 44;
  ASSERT_GT(outputs[0].size(), header_size);
  EXPECT_EQ(outputs[0].size(), outputs[1].size());
  EXPECT_TRUE(outputs[0] == outputs[1])
      << "first difference at byte " << first_difference(outputs[0], outputs[1]);
}

INSTANTIATE_TEST_SUITE_P(Settings, BackendsTest, ::testing::ValuesIn(setting_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
