// The pulses of a block as noise leaves them, made whole again: a sliver
// split off a pulse is joined to the pulse it fits, two pieces that fit
// neither width but together fit one are joined (when asked), and each
// pulse is held back until the next shows it whole.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

namespace beepread {

// A whole pulse of `period` frames, ending at `end` frames; `joined` when
// it was made of two broken ones, so that its reading is doubtful.
struct whole_pulse {
  double period = 0;
  double end = 0;
  bool joined = false;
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
  explicit pulse_joiner(bool join_broken) : join_broken_(join_broken) {}

  struct outcome {
    bool split = false;      // the pulse was a piece of one that noise split
    whole_pulse taken = {};  // the pulse held before, now known whole; period 0: none
    double held = 0;         // frames: the pulse now held, any sliver before it joined
  };
  // A pulse of `period` frames ending at `end`. Inline: it runs for every
  // pulse of every reading.
  outcome add(double period, double end, const pulse_widths& widths) {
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
    const outcome out{.taken = held, .held = period};
    held = {period, end, false};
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

  static double misfit(double period, const pulse_widths& w) {
    return std::min(std::abs(period - w.short_period), std::abs(period - w.long_period));
  }

  struct held_state {
    double pending = 0;  // a sliver of a pulse, joined to the next one
    whole_pulse held;    // period 0: none
  };
  bool join_broken_;
  held_state state_;
};

}  // namespace beepread
