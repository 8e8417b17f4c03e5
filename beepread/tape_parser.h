// Reads the pulses of one channel in one polarity as the cassette signal:
// finds a lead-in and measures its short pulse, follows the tape mark, and
// parses the bytes of each block, checking every byte's framing (its long
// start pulse and the same number of short stop pulses after each byte) as
// well as the block checksum. Blocks pair up into the files found.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/tape_layout.h"

namespace beepread {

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
// Of a byte: a bit pulse read long, or one read short, lay within
// sure_margin of the threshold.
constexpr std::uint8_t weak_long = 1, weak_short = 2;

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
  // Of every byte, the checksum's too, its margin in hundredths (at most
  // 255): how sure the reading was of it.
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
};

class tape_parser {
 public:
  static constexpr std::size_t sure_bytes = 4;  // read surely before reads_surely tells
  // `follow_echo`: learn how the pulse after a long one is measured, and
  // move the threshold by it. `note_bytes`: keep how each byte was read,
  // for the vote and the cross-check of several readings. `join_broken`:
  // take two pulses that fit neither width but together fit one as one,
  // split by noise (where filters shift edges, they are as often two
  // short pulses with the edge between them moved). `resume_after_break`:
  // where the signal breaks off inside a block that does not end well
  // there (a dropout), wait a little for bytes to follow and read them
  // into the same block (see block::resumed), for another take to place.
  explicit tape_parser(bool data_only, bool follow_echo = false, bool note_bytes = false, bool join_broken = false,
                       bool resume_after_break = false)
      : data_only_(data_only),
        follow_echo_(follow_echo),
        note_bytes_(note_bytes),
        join_broken_(join_broken),
        resume_(resume_after_break) {}

  // A whole pulse of `period` frames, ending at `end` frames.
  void pulse(double period, double end);
  // No pulse for far longer than a long one, or the end of the recording.
  void silence(double time) { stop(time, false); }
  void finish(double time) { stop(time, true); }

  // The short pulse of the lead-in being read, in frames; 0 while hunting.
  double locked_period() const { return state_ == state::hunt ? 0 : short_; }
  // Inside a block whose bytes so far, at least a few, were all read at
  // least `margin` from the threshold (see byte_reading), with no pulse
  // split.
  bool reads_surely(double margin) const {
    return state_ == state::bytes && bytes_.size() >= sure_bytes && block_margin() >= margin;
  }
  // Drops what it was reading and hunts afresh.
  void rest() { lose_lock(); }
  const std::vector<found_file>& files() const { return files_; }
  // Where runs of steady pulses looked like a lead-in while hunting,
  // whether or not they grew long enough to lock on, and where a lead-in
  // followed a block; false when there were too many to keep.
  bool lead_ins_kept() const { return lead_ins_kept_; }
  const std::vector<double>& lead_ins() const { return lead_ins_; }

 private:
  enum class state { hunt, lead_in, mark_long, mark_short, bytes };
  enum class kind { information, data };
  // What the block's bytes showed so far, kept as it grows, so that memory
  // holds the bytes alone.
  struct block_notes {
    static constexpr std::size_t none = static_cast<std::size_t>(-1);
    double first_start = 0;
    std::size_t first_unframed = none, last_unframed = none, first_weak = none, weakest = none;
    double first_unframed_start = 0, first_weak_start = 0, weakest_start = 0, weakest_margin = 0;
    bool split = false;  // a pulse broken by noise was joined
  };

  // `joined`: two broken pulses taken as one, whose reading is doubtful.
  void take(double period, double end, bool joined = false);
  // The block's margin so far: its weakest byte's, 0 after a split pulse.
  double block_margin() const {
    return notes_.split || notes_.weakest == block_notes::none ? 0 : notes_.weakest_margin;
  }
  double misfit(double period) const;
  double short_long_threshold() const;
  void hunt(double period, double end);
  void note_lead_in(double time);
  void lead_in_after_block(double start, unsigned shorts);
  void mark(bool is_long);
  void byte_pulse(bool is_long, double margin, double start);
  void start_block();
  void begin_byte(double start, double margin);
  void finish_byte();
  void close_block(bool clean, double time, bool recording_ended);
  bool ends_well(bool clean) const;
  void break_off(double time, bool clean, bool recording_ended);
  void end_at_break();
  double doubtful_time(std::size_t n, bool clean, double time) const;
  void lose_lock();
  // The bytes of the data block being read, its checksum's too, as its
  // information block gives them; 0 when unknown.
  std::size_t promised_size() const;
  void stop(double time, bool recording_ended);
  void track(double period, bool is_long);
  void track_echo(double period, bool is_long);

  bool data_only_;
  bool follow_echo_;
  bool note_bytes_;
  bool join_broken_;
  bool resume_;
  state state_ = state::hunt;
  double short_ = 0, long_ = 0;
  double pending_ = 0;  // a sliver of a pulse, joined to the next one
  double held_ = 0;     // the last pulse, taken when the next shows it whole
  double held_end_ = 0;
  bool held_joined_ = false;  // the pulse held was joined from two broken ones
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

  // the block being read
  kind kind_ = kind::data;
  std::vector<std::uint8_t> bytes_;
  std::vector<byte_reading> byte_readings_;
  std::vector<std::uint8_t> sureness_;
  block_notes notes_;
  bool have_start_ = false;  // the start pulse of the byte in hand was read
  unsigned bits_ = 0, stops_ = 0, value_ = 0;
  int stop_pulses_ = -1;  // measured on the first byte of the block
  double byte_start_ = 0, byte_margin_ = 0;
  std::uint8_t byte_weak_ = 0;
  bool all_short_ = true;
  double block_period_ = 0;
  // A break inside the block while no byte has followed yet: how the
  // block would have ended there.
  struct pending_break {
    double time;
    bool clean, recording_ended, had_start;
    double byte_start;
  };
  std::optional<pending_break> break_;
  std::vector<std::size_t> resumed_;
  double first_break_ = 0;
  unsigned waiting_shorts_ = 0;  // short pulses since the break, no start pulse among them

  std::vector<found_file> files_;
  bool expect_data_ = false;
  std::vector<double> lead_ins_;
  bool lead_ins_kept_ = true;
};

}  // namespace beepread
