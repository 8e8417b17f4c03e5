// The pulses of a block as noise leaves them, made whole again: a sliver
// split off a pulse is joined to the pulse it fits, two pieces that fit
// neither width but together fit one are joined (when asked), a short and
// a long pulse whose shared edge moved further than such edges do are held
// doubtful, and each pulse is held back until the next shows it whole.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>

namespace beepread {

// A whole pulse of `period` frames, ending at `end` frames; `joined` when
// it was made of two broken ones, so that its reading is doubtful;
// `moved_before` and `moved_after` when the edge it shares with the pulse
// before or after, one of the other width, moved (see edge_moved): the two
// may be the other way round; `most_margin`: the margin its reading may
// have at most (see tape_parser), less than its width gives where the edge
// that ends or begins it was found faintly.
struct whole_pulse {
  double period = 0;
  double end = 0;
  bool joined = false;
  bool moved_before = false;
  bool moved_after = false;
  double most_margin = std::numeric_limits<double>::infinity();
};

// The widths the parser measured, in frames.
struct pulse_widths {
  double short_period;
  double long_period;
};

class pulse_joiner {
 public:
  // `join_broken`: take two pulses that fit neither width but together fit
  // one as one (where filters shift edges, they are as often two short
  // pulses with the edge between them moved).
  // `watch_moved_edges`: mark pulses whose shared edge moved (see
  // edge_moved); only a reading whose bytes are checked for sureness
  // needs it, and it costs time on every pulse.
  explicit pulse_joiner(bool join_broken, bool watch_moved_edges = true)
      : join_broken_(join_broken), watch_moved_edges_(watch_moved_edges) {}

  struct outcome {
    bool split = false;      // the pulse was a piece of one that noise split
    whole_pulse taken = {};  // the pulse held before, now known whole; period 0: none
    double held = 0;         // frames: the pulse now held, any sliver before it joined
  };
  // A pulse of `period` frames ending at `end`, read with at most
  // `most_margin` (see whole_pulse). Inline: it runs for every pulse of
  // every reading.
  outcome add(double period, double end, const pulse_widths& widths,
              double most_margin = std::numeric_limits<double>::infinity()) {
    whole_pulse& held = state_.held;
    const double short_period = widths.short_period;
    if (period < short_period * sliver) {
      // A sliver of a pulse split by noise: joined to the pulse held back
      // when that makes it fit better, else to the next one.
      if (held.period > 0 && misfit(held.period + period, widths) < misfit(held.period, widths)) {
        held.period += period;
        held.end = end;
      } else {
        state_.pending += period;
      }
      return {.split = true};
    }
    period += state_.pending;
    state_.pending = 0;
    if (join_broken_ && held.period > 0 && misfit(held.period, widths) > odd_misfit * short_period &&
        misfit(period, widths) > odd_misfit * short_period &&
        misfit(held.period + period, widths) < whole_misfit * short_period) {
      // Two pulses that fit neither width but together fit one: a pulse
      // split by noise further in than a sliver, or two short ones with
      // the edge between them moved, so the byte stays doubtful.
      held = {held.period + period, end, true};
      return {.split = true};
    }
    const bool moved = watch_moved_edges_ && held.period > 0 && edge_moved(held.period, period, widths);
    if (moved) held.moved_after = true;
    const outcome out{.taken = held, .held = period};
    held = {.period = period, .end = end, .moved_before = moved, .most_margin = most_margin};
    return out;
  }
  // The pulse held back, no longer held.
  std::optional<whole_pulse> release() {
    const whole_pulse held = state_.held;
    state_.held = {};
    if (held.period > 0) return held;
    return std::nullopt;
  }
  // Forgets the pulse held and any sliver.
  void clear() { state_ = {}; }

 private:
  static constexpr double sliver = 0.5;         // of a short pulse: a split, joined to the next
  static constexpr double odd_misfit = 0.3;     // of a short pulse from either width: a broken pulse
  static constexpr double whole_misfit = 0.15;  // of a short pulse: two broken ones that make one whole

  // A short and a long pulse side by side, as long together as the two
  // widths, may be the other way round: only the edge between them tells,
  // and the checksum, a count of 1 bits, passes the swap. Filters and
  // phase shift move such edges alike all along (the same way at every
  // change from long to short, another way at every change from short to
  // long), and that is expected; a codec that rebuilt the signal moves one
  // edge on its own. The edge is doubtful when it lies, of a short pulse,
  // more than moved_misfit further towards the other order than such
  // edges lately did, and more than moved_jitter times as far as such
  // edges lately strayed from that: noise moves every edge a little, and
  // the threshold already weighs a pulse it moved.
  static constexpr double moved_misfit = 0.2;
  static constexpr double moved_jitter = 4;
  static constexpr double ends_ratio = 2;  // the edge moved this many times as far as the two ends
  // Of a short pulse: edges that stray more are noise's doing, and each
  // pulse's margin from the threshold weighs them.
  static constexpr double steady_jitter = 0.06;
  static constexpr double pair_misfit = 0.2;  // of a short pulse: the two together, from both widths
  // The edges of a kind before its expected shift is known: their mean
  // until then, and after it each new edge weighs as one of that many (so
  // that the shift follows a slow drift); and the most one edge may pull
  // it (of a short pulse).
  static constexpr unsigned known_shift = 8;
  static constexpr double shift_clamp = 0.3;
  // Frames of a short pulse: in fewer, the sample grid alone moves an
  // edge that far.
  static constexpr double smallest_moved_period = 8;

  static double misfit(double period, const pulse_widths& w) {
    return std::min(std::abs(period - w.short_period), std::abs(period - w.long_period));
  }

  bool edge_moved(double first, double second, const pulse_widths& w) {
    const double short_period = w.short_period;
    const double ends_off = std::abs(first + second - short_period - w.long_period);
    if (short_period < smallest_moved_period || ends_off >= pair_misfit * short_period) return false;
    const double middle = (short_period + w.long_period) / 2;
    const bool long_first = first >= middle;
    if (long_first == (second >= middle)) return false;
    // Frames the edge lies from where this order puts it, towards the other.
    const double towards = long_first ? w.long_period - first : first - short_period;
    const std::size_t kind = long_first ? 1 : 0;
    double& expected = state_.shift[kind];
    unsigned& seen = state_.shifts_seen[kind];
    const double off = towards - expected;
    // The ends of the two stay put where one edge moved on its own.
    const bool moved = seen >= known_shift && state_.jitter < steady_jitter * short_period &&
                       off > std::max(moved_misfit * short_period, moved_jitter * state_.jitter) &&
                       ends_off * ends_ratio < off;
    const double bound = shift_clamp * short_period;
    if (seen < known_shift) ++seen;
    // No division once the shift is known: this runs for most pulses.
    const double rate = seen < known_shift ? 1.0 / seen : 1.0 / known_shift;
    expected += (std::clamp(towards, -bound, bound) - expected) * rate;
    state_.jitter += (std::min(std::abs(off), bound) - state_.jitter) * rate;
    return moved;
  }

  struct held_state {
    double pending = 0;  // a sliver of a pulse, joined to the next one
    whole_pulse held;    // period 0: none
    // Frames: how far edges from short to long pulses [0], and from long
    // to short ones [1], lately lay towards the other order.
    std::array<double, 2> shift = {0, 0};
    std::array<unsigned, 2> shifts_seen = {0, 0};
    double jitter = 0;  // frames: how far such edges lately lay from the shift expected
  };
  bool join_broken_;
  bool watch_moved_edges_;
  held_state state_;
};

}  // namespace beepread
