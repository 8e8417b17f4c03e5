// Which pieces of pulses make a whole one.
#include "beepread/pulse_joiner.h"

#include <algorithm>
#include <cmath>

namespace beepread {

namespace {

constexpr double sliver = 0.5;         // of a short pulse: a split, joined to the next
constexpr double odd_misfit = 0.3;     // of a short pulse from either width: a broken pulse
constexpr double whole_misfit = 0.15;  // of a short pulse: two broken ones that make one whole

double misfit(double period, const pulse_widths& w) {
  return std::min(std::abs(period - w.short_period), std::abs(period - w.long_period));
}

}  // namespace

pulse_joiner::outcome pulse_joiner::add(double period, double end, const pulse_widths& widths) {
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
  outcome out{.held = period};
  if (held.period > 0) out.taken = held;
  held = {period, end, false};
  return out;
}

std::optional<whole_pulse> pulse_joiner::release() {
  const whole_pulse held = state_.held;
  state_.held = {};
  if (held.period > 0) return held;
  return std::nullopt;
}

}  // namespace beepread
