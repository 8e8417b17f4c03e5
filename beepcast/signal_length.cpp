// Frame-count bounds of a signal, in saturating integer arithmetic.
#include "beepcast/signal_length.h"

#include "beepcast/soft_extended.h"
#include "beepcast/framing.h"
#include "beepcast/signal_limits.h"

namespace beepcast {

namespace {

constexpr std::uint64_t pulse_slack = 2;  // frames a pulse may differ from 2 x rate x width
constexpr std::uint64_t checksum_bytes = 2;
constexpr std::uint64_t bits_per_byte = 8;

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > unbounded_frames - b ? unbounded_frames : a + b;
}

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  return b != 0 && a > unbounded_frames / b ? unbounded_frames : a * b;
}

struct pulse_bounds {
  std::uint64_t least;
  std::uint64_t most;
};

pulse_bounds frames_of_pulse(const settings& s, double half_width) {
  soft_extended nominal = soft_extended::from_uint32(s.sampling_rate) * soft_extended::from_double(half_width) *
                          soft_extended::from_uint32(2);
  if (!(nominal < soft_extended::from_uint32(static_cast<std::uint32_t>(frame_limit))))
    return {frame_limit, unbounded_frames};
  std::uint64_t frames = nominal > soft_extended::from_uint32(0) ? nominal.to_int32() : 0;
  return {frames > pulse_slack ? frames - pulse_slack : 0, frames + pulse_slack};
}

struct pulse_counts {
  std::uint64_t short_pulses;
  std::uint64_t long_pulses;
};

std::uint64_t frames_of(pulse_counts counts, pulse_bounds short_pulse, pulse_bounds long_pulse, bool most) {
  return saturating_add(saturating_mul(counts.short_pulses, most ? short_pulse.most : short_pulse.least),
                        saturating_mul(counts.long_pulses, most ? long_pulse.most : long_pulse.least));
}

}  // namespace

frame_bounds signal_frame_bounds(const settings& s, std::optional<std::uint64_t> input_size) {
  bool info = s.with_information_block;
  std::uint64_t data_bytes = 0;
  if (input_size) {
    data_bytes = *input_size;
    if (info) data_bytes = data_bytes > information_block_size ? data_bytes - information_block_size : 0;
  }
  // Every pulse outside the bytes on tape: lead-ins and the single long pulses.
  pulse_counts fixed{second_lead_in.gap + second_lead_in.tape_mark, second_lead_in.tape_mark + 2};
  std::uint64_t tape_bytes = saturating_add(data_bytes, checksum_bytes);
  if (info) {
    fixed.short_pulses += first_lead_in.gap + first_lead_in.tape_mark;
    fixed.long_pulses += first_lead_in.tape_mark + 2;
    tape_bytes = saturating_add(tape_bytes, information_block_size + checksum_bytes);
  }
  // A byte on tape is a long start pulse, 8 bits and the stop pulses; its
  // bits are all short at the least and all long at the most.
  std::uint64_t stops = saturating_mul(tape_bytes, s.stop_bits);
  std::uint64_t bits = saturating_mul(tape_bytes, bits_per_byte);
  pulse_counts fewest{saturating_add(fixed.short_pulses, saturating_add(stops, bits)),
                      saturating_add(fixed.long_pulses, tape_bytes)};
  pulse_counts most{saturating_add(fixed.short_pulses, stops),
                    saturating_add(fixed.long_pulses, saturating_add(tape_bytes, bits))};

  pulse_bounds short_pulse = frames_of_pulse(s, s.short_pulse_width);
  pulse_bounds long_pulse = frames_of_pulse(s, s.long_pulse_width());
  return {frames_of(fewest, short_pulse, long_pulse, false),
          input_size ? frames_of(most, short_pulse, long_pulse, true) : unbounded_frames};
}

}  // namespace beepcast
