// The pulses of a block as noise leaves them, made whole again: a sliver
// split off a pulse is joined to the pulse it fits, two pieces that fit
// neither width but together fit one are joined (when asked), and each
// pulse is held back until the next shows it whole.
#pragma once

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
    bool split = false;                     // the pulse was a piece of one that noise split
    std::optional<whole_pulse> taken = {};  // the pulse held before, now known whole
    double held = 0;                        // frames: the pulse now held, any sliver before it joined
  };
  // A pulse of `period` frames ending at `end`.
  outcome add(double period, double end, const pulse_widths& widths);
  // The pulse held back, no longer held.
  std::optional<whole_pulse> release();
  // Forgets the pulse held and any sliver.
  void clear() { state_ = {}; }

 private:
  struct held_state {
    double pending = 0;  // a sliver of a pulse, joined to the next one
    whole_pulse held;    // period 0: none
  };
  bool join_broken_;
  held_state state_;
};

}  // namespace beepread
