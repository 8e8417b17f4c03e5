// The cassette signal, pulse by pulse: a lead-in of short pulses long enough
// to measure, a tape mark of long then short pulses, one long pulse, then
// bytes (long start pulse, eight bits from the highest, stop pulses) up to
// the block's end, where the pulses stop or a lead-in starts again.
#include "beepread/tape_parser.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "common/tape_layout.h"

namespace beepread {

namespace {

constexpr unsigned lock_run = 64;                       // steady pulses that make a lead-in
constexpr unsigned lead_in_hint = 16;                   // steady pulses that look like the start of one
constexpr std::size_t largest_lead_in_count = 1 << 16;  // kept; memory stays bounded
constexpr double run_tolerance = 0.2;                   // of the running period while hunting
constexpr double smallest_period = 2.0;                 // frames: a pulse needs a high and a low frame
constexpr double largest_period = 4000.0;               // frames: far below any lead-in's
constexpr double grid_bound_period = 4.0;               // frames: below, the grid shapes the pulses
constexpr double near_bound_period = 3.6;               // frames: a long pulse lasts 7 frames or more
constexpr double near_bound_threshold = 5.5;            // midway between a short of 4 and a long of 7
constexpr double sliver = 0.5;                          // of a short pulse: a split, joined to the next
constexpr double odd_misfit = 0.3;                      // of a short pulse from either width: a broken pulse
constexpr double whole_misfit = 0.15;                   // of a short pulse: two broken ones that make one whole
constexpr double too_long = 1.6;                        // of a long pulse: not a pulse any more
constexpr unsigned outlier_limit = 8;                   // broken pulses in a row that end a lead-in
constexpr unsigned smallest_mark = 4;                   // long, then short pulses of a tape mark
constexpr unsigned information_mark = 30;               // long pulses: 40 before an information block, 20 before data
// A tape mark has 20 or 40 long pulses, then as many short ones, after a
// lead-in of thousands of short pulses: a block starts only after one
// about as long, so that tones, music and noise make no files. Wear may
// turn a few pulses of the mark.
constexpr unsigned plausible_lead_in = 2 * lock_run;
constexpr unsigned plausible_mark = 16;          // long pulses, and short ones, at least
constexpr unsigned largest_plausible_mark = 80;  // long pulses at most
constexpr unsigned largest_stop_count = 255;
constexpr unsigned lead_in_after_byte = 24;  // short pulses past the stop pulses: a lead-in
constexpr double doubtful_margin = 0.35;     // of the way from the threshold to a nominal pulse
constexpr double tracking = 1.0 / 32;        // the pulse widths follow speed drift this fast
constexpr double track_clamp = 0.3;          // of the width: the most one pulse may pull it
constexpr double sureness_scale = 100;       // a byte's margin kept in hundredths
constexpr double largest_sureness = 255;
// Short pulses after a break inside a block within which bytes must follow
// for the block to go on (a dropout lasts tens of milliseconds, a short
// pulse half of one or less).
constexpr double resume_reach = 400;

}  // namespace

std::uint16_t count_ones(const std::vector<std::uint8_t>& bytes, std::size_t n) {
  unsigned ones = 0;
  for (std::size_t i = 0; i < n; ++i) ones += static_cast<unsigned>(std::popcount(bytes[i]));
  return static_cast<std::uint16_t>(ones);
}

std::uint16_t checksum_at(const std::vector<std::uint8_t>& bytes, std::size_t n) {
  return static_cast<std::uint16_t>(bytes[n - checksum_size] << 8 | bytes[n - 1]);
}

void tape_parser::pulse(double period, double end) {
  if (state_ == state::hunt) return hunt(period, end);
  if (period < short_ * sliver) {
    if (state_ == state::bytes) notes_.split = true;
    // A sliver of a pulse split by noise: joined to the pulse held back
    // when that makes it fit better, else to the next one.
    if (held_ > 0 && misfit(held_ + period) < misfit(held_)) {
      held_ += period;
      held_end_ = end;
    } else {
      pending_ += period;
    }
    return;
  }
  period += pending_;
  pending_ = 0;
  if (join_broken_ && held_ > 0 && misfit(held_) > odd_misfit * short_ && misfit(period) > odd_misfit * short_ &&
      misfit(held_ + period) < whole_misfit * short_) {
    // Two pulses that fit neither width but together fit one: a pulse
    // split by noise further in than a sliver, or two short ones with
    // the edge between them moved, so the byte stays doubtful.
    if (state_ == state::bytes) notes_.split = true;
    held_ += period;
    held_end_ = end;
    held_joined_ = true;
    return;
  }
  const double held = held_, held_end = held_end_;
  const bool joined = held_joined_;
  held_ = period;
  held_end_ = end;
  held_joined_ = false;
  if (held > 0) take(held, held_end, joined);
  if (state_ == state::hunt) {
    held_ = 0;
    hunt(period, end);
  }
}

double tape_parser::short_long_threshold() const {
  // With halves of barely a frame or two the sample grid decides: a short
  // pulse lasts its width rounded down or up, 2 or 3 frames at 2.1, and a
  // long one at least a frame more. Just below the bound a short one lasts
  // at most 4 frames and a long one at least 7, and the threshold lies
  // midway: a width of exactly 4 frames, measured a little under, keeps a
  // threshold near the one above the bound.
  if (short_ < grid_bound_period) {
    return short_ < near_bound_period ? std::floor(short_) + 1.5 : near_bound_threshold;
  }
  if (!follow_echo_) return (short_ + long_) / 2;
  // Filters that shift the phase move the edge after a long pulse: the
  // pulse after one is measured longer or shorter, and the threshold
  // follows it.
  const auto& after = echo_[after_long_];
  return (short_ + after[0] + long_ + after[1]) / 2;
}

double tape_parser::misfit(double period) const {
  return std::min(std::abs(period - short_), std::abs(period - long_));
}

void tape_parser::take(double period, double end, bool joined) {
  const double start = end - period;
  if (period > long_ * too_long) {
    if (state_ == state::bytes || ++outliers_ > outlier_limit) {
      held_ = 0;  // what follows the break starts a new hunt
      stop(start, false);
    }
    return;
  }
  const double threshold = short_long_threshold();
  const bool is_long = period >= threshold;
  const double margin = joined ? 0 : std::abs(period - threshold) / ((long_ - short_) / 2);
  if (follow_echo_) track_echo(period, is_long);
  track(period, is_long);
  switch (state_) {
    case state::lead_in:
      outliers_ = 0;
      if (!is_long) {
        ++shorts_;
      } else {
        state_ = state::mark_long;
        mark_longs_ = 1;
      }
      break;
    case state::mark_long:
    case state::mark_short: mark(is_long); break;
    case state::bytes: byte_pulse(is_long, margin, start); break;
    case state::hunt: break;
  }
}

void tape_parser::track(double period, bool is_long) {
  // Every pulse counts, so that a width that alternates between two whole
  // numbers of frames is followed at its mean; a stray one counts little.
  // Pulses shaped by the grid are whole frames; their edge times carry
  // only rounding.
  if (short_ < grid_bound_period) period = std::round(period);
  double& width = is_long ? long_ : short_;
  width += (std::clamp(period, width * (1 - track_clamp), width * (1 + track_clamp)) - width) * tracking;
}

void tape_parser::track_echo(double period, bool is_long) {
  const double width = is_long ? long_ : short_;
  const double bound = track_clamp * width;
  double& echo = echo_[after_long_][is_long];
  echo += (std::clamp(period - width, -bound, bound) - echo) * tracking;
  after_long_ = is_long;
}

void tape_parser::hunt(double period, double end) {
  if (period < smallest_period || period > largest_period) {
    run_ = 0;
    return;
  }
  // A frame either way is the sample grid, not the tape.
  if (run_ > 0 && std::abs(period - run_period_) <= run_tolerance * run_period_ + 1) {
    ++run_;
    run_period_ += (period - run_period_) / std::min(run_, lock_run);
  } else {
    run_ = 1;
    run_period_ = period;
    run_start_ = end - period;
  }
  if (run_ == lead_in_hint) note_lead_in(run_start_);
  if (run_ < lock_run) return;
  short_ = run_period_;
  long_ = 2 * run_period_;
  state_ = state::lead_in;
  shorts_ = run_;
  outliers_ = 0;
  pending_ = held_ = 0;
  lead_in_start_ = run_start_;
  echo_ = {};
  after_long_ = false;
}

void tape_parser::note_lead_in(double time) {
  if (lead_ins_.size() == largest_lead_in_count) lead_ins_kept_ = false;
  if (lead_ins_kept_) lead_ins_.push_back(time);
}

void tape_parser::lead_in_after_block(double start, unsigned shorts) {
  state_ = state::lead_in;
  shorts_ = shorts;
  lead_in_start_ = start;
  // Noted a pulse past the block's end, so that only a file found after it
  // accounts for it.
  note_lead_in(start + short_);
}

void tape_parser::mark(bool is_long) {
  if (state_ == state::mark_long) {
    if (is_long) {
      ++mark_longs_;
    } else if (mark_longs_ >= smallest_mark) {
      state_ = state::mark_short;
      mark_shorts_ = 1;
    } else {
      state_ = state::lead_in;  // a stray long pulse in the lead-in
      ++shorts_;
    }
    return;
  }
  if (!is_long) {
    if (++mark_shorts_ > 2 * mark_longs_ + 8) {
      state_ = state::lead_in;
      shorts_ = mark_shorts_;
    }
  } else if (mark_shorts_ >= smallest_mark) {
    // This long pulse closes the tape mark, when it was a plausible one.
    if (shorts_ >= plausible_lead_in && mark_longs_ >= plausible_mark && mark_longs_ <= largest_plausible_mark &&
        mark_shorts_ >= plausible_mark)
      return start_block();
    state_ = state::lead_in;
    shorts_ = 0;
  } else {
    state_ = state::mark_long;
    mark_longs_ = 1;
  }
}

void tape_parser::start_block() {
  state_ = state::bytes;
  break_.reset();
  resumed_.clear();
  kind_ = !data_only_ && mark_longs_ >= information_mark ? kind::information : kind::data;
  bytes_.clear();
  byte_readings_.clear();
  sureness_.clear();
  notes_ = {};
  have_start_ = false;
  stop_pulses_ = -1;
  block_period_ = short_;
}

void tape_parser::begin_byte(double start, double margin) {
  have_start_ = true;
  bits_ = stops_ = value_ = 0;
  byte_start_ = start;
  byte_margin_ = margin;
  byte_weak_ = 0;
  all_short_ = true;
}

void tape_parser::byte_pulse(bool is_long, double margin, double start) {
  if (break_ && start - break_->time > resume_reach * short_) return end_at_break();
  if (!have_start_) {
    if (is_long) return begin_byte(start, margin);
    // A short pulse where a start pulse was due.
    if (break_) {
      if (++waiting_shorts_ > lead_in_after_byte) end_at_break();  // a lead-in, not bytes
      return;
    }
    if (resume_) return break_off(start, false, false);
    close_block(false, start, false);
    return lose_lock();
  }
  byte_margin_ = std::min(byte_margin_, margin);
  if (bits_ < 8) {
    // A pulse joined from two broken ones (margin 0) may be either.
    if (margin < sure_margin) byte_weak_ |= margin == 0 ? weak_long | weak_short : is_long ? weak_long : weak_short;
    value_ = value_ << 1 | (is_long ? 1u : 0u);
    all_short_ = all_short_ && !is_long;
    ++bits_;
    return;
  }
  if (!is_long) {
    const unsigned expected = stop_pulses_ < 0 ? largest_stop_count : static_cast<unsigned>(stop_pulses_);
    if (++stops_ <= expected + lead_in_after_byte) return;
    // Short pulses go on: the last start pulse was the block's closing long
    // pulse, and a lead-in follows; or the framing is lost.
    const double lead_in_start = byte_start_;
    const bool clean = all_short_;
    const unsigned run = 8 + stops_;
    if (clean) have_start_ = false;
    if (break_) end_at_break();
    else close_block(clean, byte_start_, false);
    return lead_in_after_block(lead_in_start, run);
  }
  finish_byte();
  // A block read again after a break counts its bytes from there on.
  if (kind_ == kind::information && bytes_.size() == information_bytes && resumed_.empty()) {
    have_start_ = false;
    close_block(true, start, false);
    return lead_in_after_block(start, 0);  // the data block's lead-in
  }
  begin_byte(start, margin);
}

void tape_parser::finish_byte() {
  const bool framed = stop_pulses_ < 0 || stops_ == static_cast<unsigned>(stop_pulses_);
  if (stop_pulses_ < 0) stop_pulses_ = static_cast<int>(stops_);
  if (break_) {
    resumed_.push_back(bytes_.size());
    break_.reset();
  }
  bytes_.push_back(static_cast<std::uint8_t>(value_));
  if (note_bytes_) {
    byte_readings_.push_back({byte_start_, static_cast<float>(byte_margin_), framed, byte_weak_});
    sureness_.push_back(static_cast<std::uint8_t>(std::min(byte_margin_ * sureness_scale, largest_sureness)));
  }
  const std::size_t i = bytes_.size() - 1;
  block_notes& n = notes_;
  if (i == 0) n.first_start = byte_start_;
  if (!framed) {
    if (n.first_unframed == block_notes::none) n.first_unframed = i, n.first_unframed_start = byte_start_;
    n.last_unframed = i;
  }
  if (byte_margin_ < doubtful_margin && n.first_weak == block_notes::none)
    n.first_weak = i, n.first_weak_start = byte_start_;
  if (n.weakest == block_notes::none || byte_margin_ < n.weakest_margin)
    n.weakest = i, n.weakest_start = byte_start_, n.weakest_margin = byte_margin_;
  have_start_ = false;
}

void tape_parser::stop(double time, bool recording_ended) {
  const double held = held_;
  held_ = 0;
  if (held > 0 && state_ != state::hunt) {
    take(held, held_end_, held_joined_);
    if (held_end_ > time) time = held_end_;
  }
  const bool at_end = recording_ended;  // finish: nothing follows, whatever the block shows
  if (state_ == state::bytes && break_) {
    // Still nothing since the break: wait on, or end the block there.
    if (at_end || time - break_->time > resume_reach * short_) return end_at_break();
    have_start_ = false;
    return;
  }
  if (state_ == state::bytes) {
    // A long pulse after a whole byte may be a data block's closing one: a
    // failure there is damage, not a cut, unless the information block
    // promised more bytes. An information block has its size.
    if (have_start_ && bits_ == 0 && kind_ == kind::data && bytes_.size() >= promised_size()) recording_ended = false;
    bool clean = !have_start_ || bits_ == 0;
    if (have_start_ && bits_ == 8 && stop_pulses_ >= 0 && stops_ == static_cast<unsigned>(stop_pulses_)) {
      finish_byte();  // the closing long pulse is missing, the byte is whole
      clean = true;
    }
    if (clean) have_start_ = false;
    if (resume_ && !at_end && !ends_well(clean)) return break_off(time, clean, recording_ended);
    close_block(clean, time, recording_ended);
  }
  lose_lock();
}

bool tape_parser::ends_well(bool clean) const {
  const std::size_t n = bytes_.size();
  if (!resumed_.empty() || n < checksum_size) return false;
  if (kind_ == kind::information)
    return clean && n == information_bytes && notes_.first_unframed == block_notes::none &&
           count_ones(bytes_, n - checksum_size) == checksum_at(bytes_, n);
  // As close_block trims it: noise after the closing pulse may add bytes.
  for (std::size_t m = n; m >= checksum_size && n - m <= trim_search; --m)
    if ((notes_.first_unframed == block_notes::none || notes_.first_unframed >= m) &&
        count_ones(bytes_, m - checksum_size) == checksum_at(bytes_, m))
      return true;
  return false;
}

void tape_parser::break_off(double time, bool clean, bool recording_ended) {
  if (resumed_.empty()) first_break_ = time;
  break_ = pending_break{time, clean, recording_ended, have_start_, byte_start_};
  have_start_ = false;
  waiting_shorts_ = 0;
  pending_ = held_ = 0;
}

void tape_parser::end_at_break() {
  have_start_ = break_->had_start;
  byte_start_ = break_->byte_start;
  const pending_break b = *break_;
  break_.reset();
  close_block(b.clean, b.time, b.recording_ended);
  lose_lock();
}

std::size_t tape_parser::promised_size() const {
  if (data_only_ || !expect_data_ || files_.empty() || !files_.back().information || !files_.back().information->good())
    return 0;
  const auto& info = files_.back().information->bytes;
  return (info[tape_layout::size_field_offset] | info[tape_layout::size_field_offset + 1] << 8) + checksum_size;
}

void tape_parser::lose_lock() {
  state_ = state::hunt;
  run_ = 0;
  pending_ = 0;
  held_ = 0;
  break_.reset();
  resumed_.clear();
}

void tape_parser::close_block(bool clean, double time, bool recording_ended) {
  block b;
  std::size_t n = bytes_.size();
  const bool complete = clean && n >= checksum_size && (kind_ == kind::data || n == information_bytes);
  bool framed = notes_.first_unframed == block_notes::none;
  if (n >= checksum_size && kind_ == kind::data &&
      !(complete && framed && count_ones(bytes_, n - checksum_size) == checksum_at(bytes_, n))) {
    // Noise after the closing long pulse can pass for a few bytes: end
    // the block where its checksum and framing hold, if that is just
    // before the bytes that broke.
    // Where the recording itself ends, a byte cut short is no sign of
    // noise: the block was cut, and a checksum found further back would
    // only be a coincidence.
    for (std::size_t m = n - 1; m >= checksum_size && n - m <= trim_search; --m) {
      const bool tail_broken = (!clean && !recording_ended) || (!framed && notes_.last_unframed >= m);
      const bool head_framed = framed || notes_.first_unframed >= m;
      if (tail_broken && head_framed && count_ones(bytes_, m - checksum_size) == checksum_at(bytes_, m)) {
        n = m;
        clean = framed = true;
        have_start_ = false;
        break;
      }
    }
  }
  b.complete = clean && n >= checksum_size && (kind_ == kind::data || n == information_bytes);
  b.framing_ok = clean && framed && resumed_.empty();

  if (n >= checksum_size) {
    b.bytes.assign(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(n - checksum_size));
    b.checksum_on_tape = checksum_at(bytes_, n);
    b.checksum_of_bytes = count_ones(bytes_, n - checksum_size);
  } else {
    b.bytes.assign(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(n));
  }
  // A block that the end of the recording broke off, wherever, with every
  // byte before framed: a cut, not damage.
  b.recording_ended = recording_ended && !b.good() && notes_.first_unframed == block_notes::none;
  b.first_byte_time = n == 0 ? time : notes_.first_start;
  // Of a block broken off, where the recording ends: in the byte cut short.
  b.doubtful_time = b.recording_ended ? (have_start_ ? byte_start_ : time) : doubtful_time(n, clean, time);
  if (!resumed_.empty()) b.doubtful_time = std::min(b.doubtful_time, first_break_);
  b.resumed = std::move(resumed_);
  resumed_.clear();
  b.weakest_margin = block_margin();
  if (note_bytes_) {
    b.readings.assign(byte_readings_.begin(), byte_readings_.begin() + static_cast<std::ptrdiff_t>(n));
    b.sureness.assign(sureness_.begin(), sureness_.begin() + static_cast<std::ptrdiff_t>(n));
  }

  if (kind_ == kind::information || data_only_ || !expect_data_ || files_.empty() || files_.back().data) {
    files_.push_back({lead_in_start_, time, block_period_, static_cast<unsigned>(std::max(stop_pulses_, 0)), {}, {}});
  }
  files_.back().end_time = time;
  (kind_ == kind::information ? files_.back().information : files_.back().data) = std::move(b);
  expect_data_ = kind_ == kind::information;
  bytes_.clear();
  byte_readings_.clear();
  sureness_.clear();
  notes_ = {};
}

double tape_parser::doubtful_time(std::size_t n, bool clean, double time) const {
  if (notes_.first_unframed < n) return notes_.first_unframed_start;
  if (!clean) return have_start_ ? byte_start_ : time;
  if (notes_.first_weak < n) return notes_.first_weak_start;
  if (notes_.weakest < n) return notes_.weakest_start;
  return time;
}

}  // namespace beepread
