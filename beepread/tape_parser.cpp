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
// A lead-in's steadiness is measured over this many of its first short
// pulses, and counts from a plausible lead-in's length on; one that broke
// into long pulses counts only when it had as many (a tape's lead-in has
// ten thousand and more).
constexpr unsigned steadiness_pulses = 1024;
// Long pulses in a row within a lead-in that never led into a block:
// a tape mark broken up, not a stray pulse or two.
constexpr unsigned broken_mark_longs = plausible_mark / 2;
constexpr unsigned lead_in_after_byte = 24;  // short pulses past the stop pulses: a lead-in
constexpr double doubtful_margin = 0.35;     // of the way from the threshold to a nominal pulse
constexpr double tracking = 1.0 / 32;        // the pulse widths follow speed drift this fast
constexpr double track_clamp = 0.3;          // of the width: the most one pulse may pull it
// Short pulses after a break inside a block within which bytes must follow
// for the block to go on (a dropout lasts tens of milliseconds, a short
// pulse half of one or less).
constexpr double resume_reach = 400;
// Frames by which a pulse's edges may stand off the edges told as faint:
// the time of the pulse's start is computed from its end and its length.
constexpr double faint_reach = 0.5;

}  // namespace

std::uint16_t count_ones(const std::vector<std::uint8_t>& bytes, std::size_t n) {
  unsigned ones = 0;
  for (std::size_t i = 0; i < n; ++i) ones += static_cast<unsigned>(std::popcount(bytes[i]));
  return static_cast<std::uint16_t>(ones);
}

std::uint16_t checksum_at(const std::vector<std::uint8_t>& bytes, std::size_t n) {
  return static_cast<std::uint16_t>(bytes[n - checksum_size] << 8 | bytes[n - 1]);
}

void tape_parser::pulse(double period, double end, double most_margin) {
  if (state_ == state::hunt) {
    if (!faint_edges_.empty()) faint_edges_.clear();
    return hunt(period, end);
  }
  const pulse_joiner::outcome out = joiner_.add(period, end, {short_, long_}, most_margin);
  if (out.split && state_ == state::bytes) read_.split = true;
  if (out.taken.period > 0) take(out.taken);
  if (state_ == state::hunt) {
    joiner_.clear();
    hunt(out.held, end);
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

void tape_parser::take(const whole_pulse& p) {
  const double period = p.period, start = p.end - period;
  const bool faint = !faint_edges_.empty() && faint_within(start, p.end);
  if (period > long_ * too_long) {
    if (state_ == state::bytes || ++outliers_ > outlier_limit) {
      joiner_.clear();  // what follows the break starts a new hunt
      stop(start, false);
    }
    return;
  }
  const double threshold = short_long_threshold();
  const bool is_long = period >= threshold;
  // A pulse joined from two broken ones may be either.
  const double margin = p.joined ? 0 : std::min(p.most_margin, std::abs(period - threshold) / ((long_ - short_) / 2));
  if (follow_echo_) track_echo(period, is_long);
  if (state_ != state::bytes) measure_lead_in(period, is_long);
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
    case state::bytes:
      summary_.pulse(period / block_period_, threshold / block_period_, is_long);
      byte_pulse(is_long, margin, start, p, faint);
      break;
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
  joiner_.clear();
  lead_in_start_ = run_start_;
  echo_ = {};
  after_long_ = false;
  begin_lead_in();
}

void tape_parser::begin_lead_in() {
  measured_ = long_run_ = longest_long_run_ = 0;
  measured_sum_ = measured_squares_ = 0;
}

void tape_parser::measure_lead_in(double period, bool is_long) {
  long_run_ = is_long ? long_run_ + 1 : 0;
  longest_long_run_ = std::max(longest_long_run_, long_run_);
  if (is_long || state_ != state::lead_in || measured_ == steadiness_pulses) return;
  const double width = period / short_;
  ++measured_;
  measured_sum_ += width;
  measured_squares_ += width * width;
}

void tape_parser::end_lead_in(bool marked) {
  if (measured_ < plausible_lead_in) return;
  const double mean = measured_sum_ / measured_;
  const double spread = std::sqrt(std::max(0.0, measured_squares_ / measured_ - mean * mean)) / mean;
  signs_.steadiest = std::min(signs_.steadiest, spread);
  if (!marked && measured_ == steadiness_pulses && longest_long_run_ >= broken_mark_longs &&
      signs_.unmarked.size() < lead_in_signs::largest_unmarked_count)
    signs_.unmarked.push_back({spread, short_});
  measured_ = 0;
}

void tape_parser::note_lead_in(double time) {
  if (lead_ins_.size() == largest_lead_in_count) lead_ins_kept_ = false;
  if (lead_ins_kept_) lead_ins_.push_back(time);
}

void tape_parser::lead_in_after_block(double start, unsigned shorts) {
  state_ = state::lead_in;
  shorts_ = shorts;
  lead_in_start_ = start;
  begin_lead_in();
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
  end_lead_in(true);
  state_ = state::bytes;
  break_.reset();
  resumed_.clear();
  kind_ = !data_only_ && mark_longs_ >= information_mark ? kind::information : kind::data;
  read_ = {};
  byte_ = {};
  summary_.clear();
  stop_pulses_ = -1;
  block_period_ = short_;
}

bool tape_parser::faint_within(double start, double end) {
  // An edge that ends one pulse begins the next: both are faint.
  while (!faint_edges_.empty() && faint_edges_.front() < start - faint_reach) faint_edges_.pop_front();
  return !faint_edges_.empty() && faint_edges_.front() <= end + faint_reach;
}

void tape_parser::begin_byte(double start, double margin, bool faint) {
  byte_ = {.started = true, .start = start, .margin = margin, .weak = faint ? weak_faint : std::uint8_t{0}};
}

void tape_parser::byte_pulse(bool is_long, double margin, double start, const whole_pulse& p, bool faint) {
  if (break_ && start - break_->time > resume_reach * short_) return end_at_break();
  if (!byte_.started) {
    if (is_long) return begin_byte(start, margin, faint);
    // A short pulse where a start pulse was due.
    if (break_) {
      if (++waiting_shorts_ > lead_in_after_byte) end_at_break();  // a lead-in, not bytes
      return;
    }
    if (resume_) return break_off(start, false, false);
    close_block(false, start, false);
    return lose_lock();
  }
  byte_.margin = std::min(byte_.margin, margin);
  if (faint) byte_.weak |= weak_faint;
  if (byte_.bits < bits_per_byte) {
    // A pulse joined from two broken ones (margin 0) may be either.
    if (margin < sure_margin) byte_.weak |= margin == 0 ? weak_long | weak_short : is_long ? weak_long : weak_short;
    // Two bits the other way round keep the framing; a moved edge next to
    // a start or stop pulse would break it.
    if ((p.moved_before && byte_.bits > 0) || (p.moved_after && byte_.bits + 1 < bits_per_byte))
      byte_.weak |= weak_order;
    // A pulse read no surer than a faint edge: an edge guessed.
    if (std::isfinite(p.most_margin)) byte_.weak |= weak_order;
    byte_.value = byte_.value << 1 | (is_long ? 1u : 0u);
    byte_.all_short = byte_.all_short && !is_long;
    ++byte_.bits;
    return;
  }
  if (!is_long) {
    const unsigned expected = stop_pulses_ < 0 ? largest_stop_count : static_cast<unsigned>(stop_pulses_);
    if (++byte_.stops <= expected + lead_in_after_byte) return;
    // Short pulses go on: the last start pulse was the block's closing long
    // pulse, and a lead-in follows; or the framing is lost.
    const double lead_in_start = byte_.start;
    const bool clean = byte_.all_short;
    const unsigned run = bits_per_byte + byte_.stops;
    if (clean) byte_ = {};
    if (break_) end_at_break();
    else close_block(clean, lead_in_start, false);
    return lead_in_after_block(lead_in_start, run);
  }
  finish_byte();
  // A block read again after a break counts its bytes from there on.
  if (kind_ == kind::information && read_.values.size() == information_bytes && resumed_.empty()) {
    close_block(true, start, false);
    return lead_in_after_block(start, 0);  // the data block's lead-in
  }
  begin_byte(start, margin, faint);
}

void tape_parser::finish_byte() {
  const bool framed = stop_pulses_ < 0 || byte_.stops == static_cast<unsigned>(stop_pulses_);
  if (stop_pulses_ < 0) stop_pulses_ = static_cast<int>(byte_.stops);
  if (break_) {
    resumed_.push_back(read_.values.size());
    break_.reset();
  }
  const auto value = static_cast<std::uint8_t>(byte_.value);
  // In short pulses: the long start pulse, a long pulse for each 1 bit and
  // a short one for each 0, the stop pulses.
  const unsigned length = 2 + bits_per_byte + static_cast<unsigned>(std::popcount(value)) + byte_.stops;
  read_.add(value, length, {byte_.start, static_cast<float>(byte_.margin), framed, byte_.weak}, byte_.margin,
            note_bytes_);
  summary_.byte(byte_.start, byte_.margin, short_);
  byte_ = {};
}

void block_bytes::add(std::uint8_t value, unsigned length, const byte_reading& reading, double margin, bool noted) {
  values.push_back(value);
  if (noted) {
    readings.push_back(reading);
    sureness.push_back(sureness_of(margin));
  }
  const std::size_t i = values.size() - 1;
  const double start = reading.start;
  if (i == 0) first_start = start;
  span += last_length;
  last_start = start;
  last_length = length;
  if (!reading.framed) {
    if (first_unframed == none) first_unframed = i, first_unframed_start = start;
    last_unframed = i;
  }
  if (margin < doubtful_margin && first_weak == none) first_weak = i, first_weak_start = start;
  if (weakest == none || margin < weakest_margin) weakest = i, weakest_start = start, weakest_margin = margin;
}

void tape_parser::stop(double time, bool recording_ended) {
  const std::optional<whole_pulse> held = joiner_.release();
  if (held && state_ != state::hunt) {
    take(*held);
    if (held->end > time) time = held->end;
  }
  const bool at_end = recording_ended;  // finish: nothing follows, whatever the block shows
  if (state_ != state::hunt && state_ != state::bytes) end_lead_in(false);
  if (state_ == state::bytes && break_) {
    // Still nothing since the break: wait on, or end the block there.
    if (at_end || time - break_->time > resume_reach * short_) return end_at_break();
    byte_ = {};
    return;
  }
  if (state_ == state::bytes) {
    if (recording_ended) complete_cut_checksum();
    // A long pulse after a whole byte may be a data block's closing one: a
    // failure there is damage, not a cut, unless the information block
    // promised more bytes. An information block has its size.
    if (byte_.started && byte_.bits == 0 && kind_ == kind::data && read_.values.size() >= promised_size())
      recording_ended = false;
    bool clean = !byte_.started || byte_.bits == 0;
    if (byte_.started && byte_.bits == bits_per_byte && stop_pulses_ >= 0 &&
        byte_.stops == static_cast<unsigned>(stop_pulses_)) {
      finish_byte();  // the closing long pulse is missing, the byte is whole
      clean = true;
    }
    if (clean) byte_ = {};
    if (resume_ && !at_end && !ends_well(clean)) return break_off(time, clean, recording_ended);
    close_block(clean, time, recording_ended);
  }
  lose_lock();
}

void tape_parser::complete_cut_checksum() {
  // A codec's delay cuts the end of a recording that ends at its last
  // pulse: the closing pulse and the checksum's last bit may be lost. That
  // bit is the parity of the count of the block's 1 bits; the block's bytes
  // give it when every byte is framed and read surely, and the fifteen
  // bits read of the checksum agree with their count.
  const std::vector<std::uint8_t>& bytes = read_.values;
  const std::size_t n = bytes.size();
  if (!byte_.started || byte_.bits != bits_per_byte - 1 || byte_.stops != 0 || n < 1 || read_.split ||
      read_.first_unframed != block_bytes::none || std::min(read_.margin(), byte_.margin) < sure_margin)
    return;
  const std::size_t whole = kind_ == kind::information ? information_bytes : promised_size();
  if (whole != 0 && n + 1 != whole) return;
  const std::uint16_t count = count_ones(bytes, n - 1);
  if (count >> 8 != bytes[n - 1] || (count & 0xFF) >> 1 != byte_.value) return;
  byte_.value = byte_.value << 1 | (count & 1u);
  byte_.bits = bits_per_byte;
  byte_.stops = std::max(stop_pulses_, 0);
}

bool tape_parser::ends_well(bool clean) const {
  const std::vector<std::uint8_t>& bytes = read_.values;
  const std::size_t n = bytes.size();
  if (!resumed_.empty() || n < checksum_size) return false;
  if (kind_ == kind::information)
    return clean && n == information_bytes && read_.first_unframed == block_bytes::none &&
           count_ones(bytes, n - checksum_size) == checksum_at(bytes, n);
  // As make_block trims it: noise after the closing pulse may add bytes.
  const std::size_t promised = promised_size();
  for (std::size_t m = n; m >= checksum_size && n - m <= trim_search; --m)
    if ((promised == 0 || m == promised) && (read_.first_unframed == block_bytes::none || read_.first_unframed >= m) &&
        count_ones(bytes, m - checksum_size) == checksum_at(bytes, m))
      return true;
  return false;
}

void tape_parser::break_off(double time, bool clean, bool recording_ended) {
  if (resumed_.empty()) first_break_ = time;
  break_ = pending_break{time, clean, recording_ended, byte_};
  byte_ = {};
  waiting_shorts_ = 0;
  joiner_.clear();
}

void tape_parser::end_at_break() {
  const pending_break b = *break_;
  byte_ = b.byte;
  break_.reset();
  close_block(b.clean, b.time, b.recording_ended);
  lose_lock();
}

std::size_t tape_parser::promised_size() const {
  if (data_only_ || !expect_data_ || files_.empty() || !files_.back().information || !files_.back().information->good())
    return 0;
  return data_block_size(*files_.back().information);
}

void tape_parser::lose_lock() {
  state_ = state::hunt;
  run_ = 0;
  joiner_.clear();
  break_.reset();
  resumed_.clear();
}

void tape_parser::close_block(bool clean, double time, bool recording_ended) {
  const bool information = kind_ == kind::information;
  block b = make_block(read_, {.information = information,
                               .clean = clean,
                               .time = time,
                               .recording_ended = recording_ended,
                               .cut_byte = byte_.started ? std::optional<double>(byte_.start) : std::nullopt,
                               .first_break = resumed_.empty() ? std::nullopt : std::optional<double>(first_break_),
                               .promised = information ? 0 : promised_size()});
  b.resumed = std::move(resumed_);
  resumed_.clear();
  b.pulses = std::move(summary_);
  summary_.clear();
  if (information || data_only_ || !expect_data_ || files_.empty() || files_.back().data) {
    files_.push_back({lead_in_start_,
                      time,
                      block_period_,
                      static_cast<unsigned>(std::max(stop_pulses_, 0)),
                      {},
                      {},
                      read_.period(block_period_)});
  }
  files_.back().end_time = time;
  (information ? files_.back().information : files_.back().data) = std::move(b);
  expect_data_ = information;
  read_ = {};
}

namespace {

// Where a block that failed looks doubtful first: `n` its bytes.
double doubtful_time(const block_bytes& read, std::size_t n, const block_end& end, bool clean) {
  if (read.first_unframed < n) return read.first_unframed_start;
  if (!clean) return end.cut_byte.value_or(end.time);
  if (read.first_weak < n) return read.first_weak_start;
  if (read.weakest < n) return read.weakest_start;
  return end.time;
}

}  // namespace

block make_block(const block_bytes& read, const block_end& end) {
  const std::vector<std::uint8_t>& bytes = read.values;
  const bool data = !end.information;
  bool clean = end.clean;
  block b;
  std::size_t n = bytes.size();
  const bool complete = clean && n >= checksum_size && (data || n == information_bytes);
  bool framed = read.first_unframed == block_bytes::none;
  if (n >= checksum_size && data &&
      !(complete && framed && count_ones(bytes, n - checksum_size) == checksum_at(bytes, n))) {
    // Noise after the closing long pulse can pass for a few bytes: end
    // the block where its checksum and framing hold, if that is just
    // before the bytes that broke.
    // Where the recording itself ends, a byte cut short is no sign of
    // noise: the block was cut, and a checksum found further back would
    // only be a coincidence.
    // Where the size field gives the block's end, a checksum found
    // elsewhere is a coincidence: runs of 00 bytes make them often.
    for (std::size_t m = n - 1; m >= checksum_size && n - m <= trim_search; --m) {
      if (end.promised != 0 && m != end.promised) continue;
      const bool tail_broken = (!clean && !end.recording_ended) || (!framed && read.last_unframed >= m);
      const bool head_framed = framed || read.first_unframed >= m;
      if (tail_broken && head_framed && count_ones(bytes, m - checksum_size) == checksum_at(bytes, m)) {
        n = m;
        clean = framed = true;
        break;
      }
    }
  }
  b.complete = clean && n >= checksum_size && (data || n == information_bytes);
  b.framing_ok = clean && framed && !end.first_break;

  if (n >= checksum_size) {
    b.bytes.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n - checksum_size));
    b.checksum_on_tape = checksum_at(bytes, n);
    b.checksum_of_bytes = count_ones(bytes, n - checksum_size);
  } else {
    b.bytes.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
  }
  // A block that the end of the recording broke off, wherever, with every
  // byte before framed: a cut, not damage.
  b.recording_ended = end.recording_ended && !b.good() && read.first_unframed == block_bytes::none;
  b.first_byte_time = n == 0 ? end.time : read.first_start;
  // Of a block broken off, where the recording ends: in the byte cut short.
  b.doubtful_time = b.recording_ended ? end.cut_byte.value_or(end.time) : doubtful_time(read, n, end, clean);
  if (end.first_break) b.doubtful_time = std::min(b.doubtful_time, *end.first_break);
  b.weakest_margin = read.margin();
  if (!read.readings.empty()) {
    b.readings.assign(read.readings.begin(), read.readings.begin() + static_cast<std::ptrdiff_t>(n));
    b.sureness.assign(read.sureness.begin(), read.sureness.begin() + static_cast<std::ptrdiff_t>(n));
  }
  return b;
}

}  // namespace beepread
