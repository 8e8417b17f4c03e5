// The joiner holds each pulse back one, joins a sliver to the pulse it
// fits, joins two broken pieces into one doubtful pulse when asked, and
// marks a short and a long pulse whose shared edge moved on its own.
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

// The pulses `periods` (frames, a short pulse of 12) after a run of short
// and long pulses whose every shared edge moved `shift` frames towards the
// other order, give or take `jitter`: the indices of those marked as
// sharing a moved edge.
std::vector<std::size_t> moved_of(const std::vector<double>& periods, double shift, double jitter) {
  constexpr double wide = 12;  // frames: wide enough for the sample grid not to move edges that far
  constexpr int run = 40;
  const pulse_widths w{.short_period = wide, .long_period = 2 * wide};
  pulse_joiner joiner(false);
  double time = 0;
  for (int i = 0; i < run; ++i) {
    const double j = i % 2 ? jitter : -jitter;
    for (double p : {wide + shift + j, 2 * wide - shift, 2 * wide - shift - j, wide + shift})
      joiner.add(p, time += p, w);
  }
  std::vector<std::size_t> moved;
  for (std::size_t i = 0; i <= periods.size(); ++i) {
    const double p = i < periods.size() ? periods[i] : wide;
    const whole_pulse taken = joiner.add(p, time += p, w).taken;
    if (i > 0 && (taken.moved_before || taken.moved_after)) moved.push_back(i - 1);
  }
  return moved;
}

TEST(pulse_joiner, marks_a_short_and_a_long_pulse_whose_shared_edge_moved_alone) {
  using indices = std::vector<std::size_t>;
  struct row {
    const char* what;
    std::vector<double> periods;
    double shift, jitter;
    indices expected;
  };
  const row rows[] = {
      {"steady pulses", {12, 24, 12, 12, 24}, 0, 0.2, {}},
      {"an edge moved a quarter of a short pulse", {12, 12, 21, 15, 12}, 0, 0.2, {2, 3}},
      {"moved away from the other order", {12, 12, 27, 9, 12}, 0, 0.2, {}},
      {"the ends moved too: noise", {12, 12, 21, 13.4, 12}, 0, 0.2, {}},
      {"as far as every such edge moved", {24, 21.6, 14.4, 12}, 2.4, 0.2, {}},
      {"a quarter further than every such edge", {24, 18.6, 17.4, 12}, 2.4, 0.2, {1, 2}},
      {"where noise moves every edge", {12, 12, 21, 15, 12}, 0, 1.5, {}},
  };
  for (const row& r : rows) EXPECT_EQ(moved_of(r.periods, r.shift, r.jitter), r.expected) << r.what;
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
