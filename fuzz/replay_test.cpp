// Replays every seed of the fuzz corpora and every saved finding through the
// property checks of its target, so that a fault once found stays fixed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <vector>

#include "fuzz/properties.h"

namespace fuzz {

// Names the target in test output.
void PrintTo(const target& t, std::ostream* out) { *out << t.name; }

}  // namespace fuzz

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class replay : public ::testing::TestWithParam<fuzz::target> {};

TEST_P(replay, seeds_and_findings_keep_their_properties) {
  const fuzz::target& target = GetParam();
  std::size_t replayed = 0;
  for (const char* folder : {"corpus", "regressions"}) {
    const fs::path dir = fs::path(FUZZ_DIR) / folder / target.name;
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::vector<std::uint8_t> bytes = read_bytes(entry.path());
      EXPECT_EQ(target.check(bytes.data(), bytes.size()), "") << entry.path();
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0u) << "no seeds for " << target.name;
}

INSTANTIATE_TEST_SUITE_P(fuzz_targets, replay, ::testing::ValuesIn(fuzz::targets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
