// Bounds on the length of a whole signal, known before a single pulse is
// rendered: the pulse counts follow from the input size, and each pulse
// takes within two frames of its nominal length.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>

#include "beepcast/settings.h"

namespace beepcast {

constexpr std::uint64_t unbounded_frames = std::numeric_limits<std::uint64_t>::max();

struct frame_bounds {
  std::uint64_t least;  // every input of that size gives at least this many
  std::uint64_t most;   // and at most this many; unbounded for an unknown size
};

// For an input of `input_size` bytes, or of unknown size (then `least`
// counts only the lead-ins, the information block and the checksums).
frame_bounds signal_frame_bounds(const settings& s, std::optional<std::uint64_t> input_size);

}  // namespace beepcast
