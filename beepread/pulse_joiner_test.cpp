// The joiner holds each pulse back one, joins a sliver to the pulse it
// fits, and joins two broken pieces into one doubtful pulse when asked.
#include "beepread/pulse_joiner.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace beepread {
namespace {

constexpr pulse_widths widths{.short_period = 6, .long_period = 12};

struct taken {
  double period, end;
  bool joined;
  bool operator==(const taken&) const = default;
};

// The pulses `periods`, one after the other from time 0, then the one
// held released: every whole pulse that comes out.
std::vector<taken> whole(const std::vector<double>& periods, bool join_broken) {
  pulse_joiner joiner(join_broken);
  std::vector<taken> out;
  double time = 0;
  for (double p : periods) {
    const pulse_joiner::outcome o = joiner.add(p, time += p, widths);
    if (o.taken.period > 0) out.push_back({o.taken.period, o.taken.end, o.taken.joined});
  }
  if (const std::optional<whole_pulse> last = joiner.release()) out.push_back({last->period, last->end, last->joined});
  return out;
}

TEST(pulse_joiner, makes_broken_pulses_whole) {
  struct row {
    const char* what;
    std::vector<double> periods;
    bool join_broken;
    std::vector<taken> expected;
  };
  const row rows[] = {
      {"whole pulses pass", {6, 12, 6}, false, {{6, 6, false}, {12, 18, false}, {6, 24, false}}},
      {"a sliver after a pulse it completes", {10, 2, 6}, false, {{12, 12, false}, {6, 18, false}}},
      {"a sliver before the pulse it completes", {12, 2, 4}, false, {{12, 12, false}, {6, 18, false}}},
      {"two broken pieces, joined", {6, 3.5, 8.5, 6}, true, {{6, 6, false}, {12, 18, true}, {6, 24, false}}},
      {"two broken pieces, kept apart",
       {6, 3.5, 8.5, 6},
       false,
       {{6, 6, false}, {3.5, 9.5, false}, {8.5, 18, false}, {6, 24, false}}},
      {"pieces that do not make one", {6, 3.5, 5.5}, true, {{6, 6, false}, {3.5, 9.5, false}, {5.5, 15, false}}},
  };
  for (const row& r : rows) EXPECT_EQ(whole(r.periods, r.join_broken), r.expected) << r.what;
}

TEST(pulse_joiner, tells_a_split_and_forgets_on_clear) {
  pulse_joiner joiner(true);
  EXPECT_FALSE(joiner.add(6, 6, widths).split);
  const pulse_joiner::outcome sliver = joiner.add(2, 8, widths);
  EXPECT_TRUE(sliver.split);
  EXPECT_EQ(sliver.taken.period, 0);
  joiner.clear();
  // Neither the pulse held nor the sliver survive.
  const pulse_joiner::outcome next = joiner.add(6, 14, widths);
  EXPECT_EQ(next.taken.period, 0);
  EXPECT_EQ(next.held, 6);
}

}  // namespace
}  // namespace beepread
