// Reads the pulses of one channel in one polarity as the cassette signal:
// finds a lead-in and measures its short pulse, follows the tape mark, and
// parses the bytes of each block, checking every byte's framing (its long
// start pulse and the same number of short stop pulses after each byte) as
// well as the block checksum. Blocks pair up into the files found.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <vector>

#include "beepread/pulse_joiner.h"
#include "beepread/pulse_summary.h"
#include "common/tape_layout.h"

namespace beepread {

// A byte's bits, highest first, between its start and stop pulses.
constexpr unsigned bits_per_byte = 8;
// A block ends in its checksum: the count of its bytes' 1 bits, modulo
// 65536, in two bytes, high first.
constexpr std::size_t checksum_size = 2;
constexpr std::size_t information_bytes = tape_layout::information_block_size + checksum_size;
// Trailing bytes that may be noise after a block's last pulse.
constexpr std::size_t trim_search = 8;
// The checksum of the first `n` bytes, and the checksum that the two
// bytes ending at `n` hold.
std::uint16_t count_ones(const std::vector<std::uint8_t>& bytes, std::size_t n);
std::uint16_t checksum_at(const std::vector<std::uint8_t>& bytes, std::size_t n);

// A bit pulse nearer the short/long threshold than this (see byte_reading)
// may have been misread.
constexpr double sure_margin = 0.15;
// A byte's margin as block::sureness keeps it: in hundredths.
constexpr double sureness_scale = 100;
// A margin as hundredths, at most 255: a byte's sureness (see block).
inline std::uint8_t sureness_of(double margin) {
  constexpr double largest_sureness = 255;
  return static_cast<std::uint8_t>(std::min(margin * sureness_scale, largest_sureness));
}
// Of a byte: a bit pulse read long, or one read short, lay within
// sure_margin of the threshold; two neighbouring bits, a short and a long
// one, may be the other way round (the edge between them moved, see
// pulse_joiner), or bits may be misread without changing the count of 1
// bits (an edge was guessed where the samples showed it faintly: read as
// two short pulses, a long one, and another long one read where there
// were two short ones, keep the framing). A pulse of it was found by a
// faint edge (see edge): noise may have made it, whatever its margin.
constexpr std::uint8_t weak_long = 1, weak_short = 2, weak_order = 4, weak_faint = 8;

// How one byte was read: where its start pulse began, how near its
// weakest pulse came to the short/long threshold (0 there, 1 at a nominal
// pulse), whether it was framed, which of its bits were weak.
struct byte_reading {
  double start;  // frames
  float margin;
  bool framed;
  std::uint8_t weak = 0;
};

// A byte of a good block that the readings leave uncertain: its index in
// the block (the checksum's two bytes follow the others) and its time.
struct doubtful_byte {
  std::size_t index;
  double time;  // frames
};

// Bytes [first, end) of a block that take `take` (counted from 0) gave.
struct take_range {
  std::size_t first, end;
  unsigned take;
};
// Where take `take` has no reading of the bytes that no take read: from
// `from` seconds to `to` (negative when it read nothing after).
struct take_loss {
  unsigned take;
  double from, to;
};

struct block {
  std::vector<std::uint8_t> bytes;  // without the two checksum bytes
  // Kept when the parser notes bytes (see tape_parser): every byte as read,
  // the checksum's too, so that the readings of a block can vote byte by
  // byte and check each other.
  std::vector<byte_reading> readings;
  // Of every byte, the checksum's too, its margin times sureness_scale
  // (at most 255): how sure the reading was of it.
  std::vector<std::uint8_t> sureness;
  std::uint16_t checksum_on_tape = 0;
  std::uint16_t checksum_of_bytes = 0;
  bool complete = false;         // ended at a byte boundary, checksum included
  bool framing_ok = true;        // every byte framed alike, no broken pulse
  bool recording_ended = false;  // the recording stops inside the block
  double first_byte_time = 0;    // frames
  double doubtful_time = 0;      // frames: the first byte that looks doubtful
  // How near the weakest pulse of its bytes came to the short/long
  // threshold (see byte_reading); 0 when a pulse split by noise was joined.
  double weakest_margin = 0;
  // Of a good block: the bytes read with too little margin, or that other
  // readings read otherwise (see vote.h). A good block with none is sure.
  std::vector<doubtful_byte> doubtful;
  // Bytes that the vote of several readings gave otherwise than the
  // reading the block came from.
  std::vector<doubtful_byte> repaired;
  pulse_summary pulses;  // of the reading it came from
  // Read with resume_after_break (see tape_parser): the indices of the
  // bytes read again after the signal broke off inside the block. Bytes
  // after a break may stand at other indices than on the tape.
  std::vector<std::size_t> resumed;
  // Of a block assembled from several takes: which take gave which bytes;
  // and, when no take read some of them, where each take lost them.
  std::vector<take_range> supplied;
  std::vector<take_loss> lost;
  std::size_t first_unread = 0;  // of the bytes, when `lost` is not empty
  bool good() const { return complete && framing_ok && checksum_on_tape == checksum_of_bytes; }
  bool sure() const { return good() && doubtful.empty(); }
};

struct found_file {
  double start_time = 0;    // frames: the start of its lead-in
  double end_time = 0;      // frames: the end of its last block
  double short_period = 0;  // frames: a short pulse, as measured
  unsigned stop_pulses = 0;
  std::optional<block> information;
  std::optional<block> data;
  // Frames: the mean short pulse of the first block's bytes, from the
  // first byte's start to the last's. Alike in every reading, as each edge
  // ends one pulse and begins the next, where short_period follows the
  // last pulses before the block, which the filters move.
  double byte_period = 0;
};

// The bytes of a block being read, its checksum's among them, and what
// they showed so far, kept as the block grows so that memory holds the
// bytes alone.
struct block_bytes {
  static constexpr std::size_t none = static_cast<std::size_t>(-1);
  std::vector<std::uint8_t> values;
  // Kept when the parser notes bytes, one for each of values.
  std::vector<byte_reading> readings;
  std::vector<std::uint8_t> sureness;
  double first_start = 0, last_start = 0;
  unsigned span = 0, last_length = 0;  // short pulses from the first byte's start to the last's; the last byte's
  std::size_t first_unframed = none, last_unframed = none, first_weak = none, weakest = none;
  double first_unframed_start = 0, first_weak_start = 0, weakest_start = 0, weakest_margin = 0;
  bool split = false;  // a pulse broken by noise was joined

  // A byte read whole, `length` short pulses long; `noted`: its reading
  // kept as well.
  void add(std::uint8_t value, unsigned length, const byte_reading& reading, double margin, bool noted);
  // The mean short pulse over the bytes; `otherwise` for fewer than two.
  double period(double otherwise) const { return span > 0 ? (last_start - first_start) / span : otherwise; }
  // The block's margin so far: its weakest byte's, 0 after a split pulse.
  double margin() const { return split || weakest == none ? 0 : weakest_margin; }
};

// How the reading of a block ended.
struct block_end {
  bool information = false;             // an information block, whose size is fixed
  bool clean = false;                   // at a byte's end
  double time = 0;                      // frames
  bool recording_ended = false;         // the recording stops inside the block
  std::optional<double> cut_byte = {};  // frames: where the byte left unfinished began
  // Frames: where the signal first broke off, of a block read on past
  // breaks; its framing after them is not the tape's.
  std::optional<double> first_break = {};
  // Bytes with the checksum that the information block's size field
  // promises the data block; 0 when unknown.
  std::size_t promised = 0;
};

// The bytes, with the checksum, of the data block that a good information
// block's size field promises.
inline std::size_t data_block_size(const block& information) {
  return tape_layout::size_field(information.bytes.data()) + checksum_size;
}

// The block that the bytes read make: ended where its checksum and framing
// hold, when noise after the closing pulse passed for a few more bytes.
block make_block(const block_bytes& read, const block_end& end);

// What the lead-ins a parser locked on showed, for the judgement of a
// recording that fails. Steadiness is the relative standard deviation of
// a lead-in's first short pulses (see tape_parser.cpp).
struct unmarked_lead_in {
  double spread;
  double period;  // frames: its short pulse
};
struct lead_in_signs {
  static constexpr double none = std::numeric_limits<double>::infinity();
  static constexpr std::size_t largest_unmarked_count = 64;  // kept; memory stays bounded
  // Of every lead-in of a plausible length: the steadiest.
  double steadiest = none;
  // Lead-ins as long as a tape's that broke into long pulses (a run of
  // them, as a tape mark begins) with no plausible tape mark after, as a
  // voice codec leaves a tape mark: the first few.
  std::vector<unmarked_lead_in> unmarked;
  void add(const lead_in_signs& other) {
    steadiest = std::min(steadiest, other.steadiest);
    for (const unmarked_lead_in& u : other.unmarked)
      if (unmarked.size() < largest_unmarked_count) unmarked.push_back(u);
  }
};

// How a parser reads its pulses.
struct parser_settings {
  bool data_only = false;    // data blocks only, no information blocks
  bool follow_echo = false;  // learn how the pulse after a long one is measured, and move the threshold by it
  bool note_bytes = false;   // keep how each byte was read, for the vote and the cross-check of several readings
  bool join_broken = false;  // join two broken pulses that together fit one (see pulse_joiner)
  // Where the signal breaks off inside a block that does not end well
  // there (a dropout), wait a little for bytes to follow and read them
  // into the same block (see block::resumed), for another take to place.
  bool resume_after_break = false;
};

class tape_parser {
 public:
  static constexpr std::size_t sure_bytes = 4;  // read surely before reads_surely tells
  explicit tape_parser(const parser_settings& settings)
      : data_only_(settings.data_only),
        follow_echo_(settings.follow_echo),
        note_bytes_(settings.note_bytes),
        joiner_(settings.join_broken, settings.note_bytes),
        resume_(settings.resume_after_break) {}

  // A whole pulse of `period` frames, ending at `end` frames; its reading's
  // margin (see byte_reading) at most `most_margin`.
  void pulse(double period, double end, double most_margin = std::numeric_limits<double>::infinity());
  // An edge at `time` frames that noise may have made (see edge): the
  // pulses it begins, ends or splits are faint. Told before those pulses.
  void faint_edge(double time) {
    if (state_ != state::hunt) faint_edges_.push_back(time);
  }
  // No pulse for far longer than a long one, or the end of the recording.
  void silence(double time) { stop(time, false); }
  void finish(double time) { stop(time, true); }

  // The short pulse of the lead-in being read, in frames; 0 while hunting.
  double locked_period() const { return state_ == state::hunt ? 0 : short_; }
  // On a lead-in, locked on and before its tape mark.
  bool in_lead_in() const { return state_ == state::lead_in; }
  // Inside a block whose bytes so far, at least a few, were all read at
  // least `margin` from the threshold (see byte_reading), with no pulse
  // split.
  bool reads_surely(double margin) const {
    return state_ == state::bytes && read_.values.size() >= sure_bytes && read_.margin() >= margin;
  }
  // Drops what it was reading and hunts afresh.
  void rest() { lose_lock(); }
  const std::vector<found_file>& files() const { return files_; }
  // Where runs of steady pulses looked like a lead-in while hunting,
  // whether or not they grew long enough to lock on, and where a lead-in
  // followed a block; false when there were too many to keep.
  bool lead_ins_kept() const { return lead_ins_kept_; }
  const std::vector<double>& lead_ins() const { return lead_ins_; }
  // Of the lead-ins locked on so far.
  const lead_in_signs& signs() const { return signs_; }

 private:
  enum class state { hunt, lead_in, mark_long, mark_short, bytes };
  enum class kind { information, data };
  void take(const whole_pulse& p);
  // The byte being read: its start pulse, then its bits and stop pulses.
  struct byte_in_hand {
    bool started = false;  // its start pulse was read
    unsigned bits = 0, stops = 0, value = 0;
    double start = 0;   // frames: where its start pulse began
    double margin = 0;  // of its weakest pulse (see byte_reading)
    std::uint8_t weak = 0;
    bool all_short = true;  // no bit pulse was long
  };
  double short_long_threshold() const;
  void hunt(double period, double end);
  void note_lead_in(double time);
  void begin_lead_in();
  void measure_lead_in(double period, bool is_long);
  void end_lead_in(bool marked);
  void lead_in_after_block(double start, unsigned shorts);
  void mark(bool is_long);
  void byte_pulse(bool is_long, double margin, double start, const whole_pulse& p, bool faint);
  // Whether a faint edge lies within the pulse from `start` to `end`;
  // forgets the ones before it.
  bool faint_within(double start, double end);
  void start_block();
  void begin_byte(double start, double margin, bool faint);
  void finish_byte();
  void close_block(bool clean, double time, bool recording_ended);
  bool ends_well(bool clean) const;
  void break_off(double time, bool clean, bool recording_ended);
  void end_at_break();
  void lose_lock();
  // The bytes of the data block being read, its checksum's too, as its
  // information block gives them; 0 when unknown.
  std::size_t promised_size() const;
  void stop(double time, bool recording_ended);
  // At the end of the recording: the checksum's last bit, cut off, from
  // the count of the bytes' 1 bits when the rest of the block is sure.
  void complete_cut_checksum();
  void track(double period, bool is_long);
  void track_echo(double period, bool is_long);

  bool data_only_;
  bool follow_echo_;
  bool note_bytes_;
  pulse_joiner joiner_;
  bool resume_;
  state state_ = state::hunt;
  double short_ = 0, long_ = 0;
  // How much longer than the mean a short (0) or long (1) pulse is after a
  // short (0) or long (1) one, and which the last pulse was.
  std::array<std::array<double, 2>, 2> echo_ = {};
  bool after_long_ = false;

  // hunt
  unsigned run_ = 0;
  double run_start_ = 0;
  double run_period_ = 0;
  double lead_in_start_ = 0;

  // lead-in and tape mark
  unsigned shorts_ = 0, mark_longs_ = 0, mark_shorts_ = 0, outliers_ = 0;
  // Of the lead-in being read: its first short pulses, counted, summed
  // and their squares summed (in short pulses as locked on), and the
  // longest run of long pulses in it.
  unsigned measured_ = 0, long_run_ = 0, longest_long_run_ = 0;
  double measured_sum_ = 0, measured_squares_ = 0;
  lead_in_signs signs_;

  // the block being read
  kind kind_ = kind::data;
  block_bytes read_;
  byte_in_hand byte_;
  pulse_summary summary_;
  int stop_pulses_ = -1;  // measured on the first byte of the block
  double block_period_ = 0;
  // A break inside the block while no byte has followed yet: how the
  // block would have ended there.
  struct pending_break {
    double time;
    bool clean, recording_ended;
    byte_in_hand byte;  // the byte cut short there
  };
  std::optional<pending_break> break_;
  std::vector<std::size_t> resumed_;
  double first_break_ = 0;
  unsigned waiting_shorts_ = 0;  // short pulses since the break, no start pulse among them

  std::deque<double> faint_edges_;  // frames, of the pulses not yet taken

  std::vector<found_file> files_;
  bool expect_data_ = false;
  std::vector<double> lead_ins_;
  bool lead_ins_kept_ = true;
};

}  // namespace beepread
