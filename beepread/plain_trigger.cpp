// How fast the plain trigger's middle and level follow the signal.
#include "beepread/plain_trigger.h"

#include <cmath>

namespace beepread {

namespace {

constexpr double follow_seconds = 0.05;  // the middle and the level follow this slowly

}  // namespace

plain_trigger::plain_trigger(double sampling_rate)
    : slow_span_(static_cast<float>(1.0 - std::exp(-static_cast<double>(span) / (follow_seconds * sampling_rate)))) {}

}  // namespace beepread
