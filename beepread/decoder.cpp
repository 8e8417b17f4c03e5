// A reading: edges from one detector, whole pulses timed from one rising
// edge to the next (and, for inverted polarity, from one falling edge to the
// next), silence where the edges stop.
#include "beepread/decoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <variant>
#include <vector>

#include "beepread/edge_detector.h"
#include "beepread/plain_trigger.h"
#include "beepread/vote.h"

namespace beepread {

namespace {

constexpr double retune_change = 0.1;     // of the period the detector is tuned to
constexpr double silence_in_periods = 8;  // short pulses without an edge: the signal stopped
// The first reading follows dips of the signal within a few short pulses.
constexpr double first_dip_pulses = 3;
// The readings of every channel; a clean recording needs the first alone.
// The first keeps the pulses and drops the noise far above them: its
// high-pass a quarter of the way up to a long pulse's frequency, its
// low-pass one and a half times the short pulse's. The others trade one
// kind of wear for another; some follow the echo of a long pulse in the
// next one (see tape_parser).
struct reading_settings {
  detector_settings detector;
  bool follow_echo;
  bool join_broken;   // pulses split by noise (see pulse_joiner)
  bool guess_halves;  // its low-pass smooths a faint half away: guess it (see lost_edge_faint)
};
constexpr reading_settings every_reading[] = {
    {.detector = {.smoothing_hz = 0,
                  .high_pass_per_long = 0.25,
                  .low_pass_per_short = 1.5,
                  .hysteresis = 0.2f,
                  .dip_pulses = first_dip_pulses},
     .follow_echo = false,
     .join_broken = false,
     .guess_halves = true},
    // Noise: a low trigger, smoothed from the start.
    {.detector = {.smoothing_hz = 4000, .high_pass_per_long = 0.1, .low_pass_per_short = 1.5, .hysteresis = 0.1f},
     .follow_echo = false,
     .join_broken = true,
     .guess_halves = true},
    // Hum and drift.
    {.detector = {.smoothing_hz = 0, .high_pass_per_long = 0.5, .low_pass_per_short = 1.5, .hysteresis = 0.2f},
     .follow_echo = false,
     .join_broken = false,
     .guess_halves = true},
    // Edges blurred by phase shift.
    {.detector = {.smoothing_hz = 0, .high_pass_per_long = 0.5, .low_pass_per_short = 2.5, .hysteresis = 0.2f},
     .follow_echo = false,
     .join_broken = false,
     .guess_halves = false},
    // Noise and drift: heavier smoothing, a low trigger.
    {.detector = {.smoothing_hz = 0, .high_pass_per_long = 0.5, .low_pass_per_short = 1.0, .hysteresis = 0.1f},
     .follow_echo = false,
     .join_broken = true,
     .guess_halves = true},
    // Phase shift.
    {.detector = {.smoothing_hz = 0, .high_pass_per_long = 0.25, .low_pass_per_short = 1.5, .hysteresis = 0.2f},
     .follow_echo = true,
     .join_broken = false,
     .guess_halves = true},
    // Phase shift and noise.
    {.detector = {.smoothing_hz = 4000, .high_pass_per_long = 0.1, .low_pass_per_short = 1.5, .hysteresis = 0.1f},
     .follow_echo = true,
     .join_broken = true,
     .guess_halves = true},
};
// A pulse this near two or three short pulses long (of a short pulse) is
// checked for edges that noise hid; the samples show two short pulses when
// they differ from a long one's by this much of the level. A codec that
// rebuilt the signal may leave a short pulse's low half so faint that the
// filters keep it above the middle: from lost_edge_faint of the level the
// samples still show two short pulses, but their reading is weak (below
// sure_margin, the fainter the weaker) and their byte doubtful unless a
// reading that guessed nothing read it clear (see weak_order). The reading
// with the lightest low-pass sees such halves itself and makes no such
// guess: its own reading of the pulses stays a check on the others' (a
// codec that moved an edge there reads otherwise in it, and holds the byte
// doubtful). A half fainter still the low-pass may smooth to the wrong
// side, where the samples as they came still show it from lost_edge_raw
// of the level: their reading is weaker than any other guess. Not where a
// half lasts fewer than lost_edge_raw_frames: the means of so few samples
// hold more noise than pulse.
constexpr double lost_edge_reach = 0.4;
constexpr float lost_edge_contrast = 0.5f;
constexpr float lost_edge_faint = 0.1f;
constexpr float lost_edge_raw = 0.3f;
constexpr double lost_edge_raw_frames = 4;
// Short pulses before a file's lead-in, as one reading found it, where
// another reading may have begun the same lead-in.
constexpr double lead_in_reach = 64;
// Short pulses between the first bytes of two readings of the same block.
constexpr double same_block_reach = 16;
// Short pulses between the readings of the start of one byte.
constexpr double same_byte_reach = 0.5;
// The plain trigger's blocks are taken only when every pulse of their bytes
// lay at least this far from the threshold towards a nominal pulse (see
// byte_reading): a recording that needs filters reads less surely, and
// gets them.
constexpr double plain_margin = 0.5;
// The noise on a lead-in: halves within this much of the last like half's
// width (of it) count, from so many halves after the filters last changed
// on, in windows of so many.
constexpr double noise_width_tolerance = 0.25;
constexpr unsigned noise_settling_halves = 16;
constexpr unsigned noise_window_halves = 64;
// Of Gaussian noise: the mean distance from the middle per median of those
// differences, the middle sample against the mean of its two neighbours
// (sqrt(2 / pi) over 0.6745 sqrt(3 / 2)).
constexpr float median_to_mean = 0.966f;

struct quality {
  std::size_t good = 0;
  std::size_t blocks = 0;
  std::size_t bytes = 0;
  auto operator<=>(const quality&) const = default;
};

quality quality_of(const found_file& f) {
  quality q;
  for (const auto* b : {&f.information, &f.data}) {
    if (!*b) continue;
    ++q.blocks;
    q.bytes += (*b)->bytes.size();
    if ((*b)->good()) ++q.good;
  }
  return q;
}

bool whole_and_good(const found_file& f, bool data_only) {
  return f.data && f.data->good() && (data_only ? !f.information : f.information && f.information->good());
}

bool read_surely(const found_file& f) {
  return f.data->weakest_margin >= plain_margin && (!f.information || f.information->weakest_margin >= plain_margin);
}

// Files that touch do not overlap: a lead-in may start where a block ended.
bool overlap(const found_file& a, const found_file& b) {
  return a.start_time < b.end_time && b.start_time < a.end_time;
}

// The bytes of the voted block `voted` that `read`, the block as one
// reading read it, lacks or holds otherwise at the same place.
std::vector<doubtful_byte> repaired_bytes(const block& voted, const block& read, double short_period) {
  std::vector<doubtful_byte> repaired;
  const double reach = same_byte_reach * short_period;
  for (std::size_t i = 0; i < voted.readings.size(); ++i) {
    const double start = voted.readings[i].start;
    const auto it = std::lower_bound(read.readings.begin(), read.readings.end(), start - reach,
                                     [](const byte_reading& r, double t) { return r.start < t; });
    const bool same = it != read.readings.end() && it->start <= start + reach &&
                      raw_byte(read, static_cast<std::size_t>(it - read.readings.begin())) == raw_byte(voted, i);
    if (!same) repaired.push_back({i, start});
  }
  return repaired;
}

// The first byte past the end of the good block `b` from which a reading
// of the same place (`same`, of either polarity) reads on in a row of
// framed bytes, each clear of the threshold, longer than noise after a
// closing pulse makes: `b` closed early, where two misread bytes passed
// for its checksum (two bytes of 00 are the checksum of no bytes). Its
// time, or none.
std::optional<double> read_on(const block& b, const std::vector<const block*> (&same)[2], double short_period) {
  if (b.readings.empty()) return std::nullopt;
  const double end = b.readings.back().start + same_byte_reach * short_period;
  for (const std::vector<const block*>& readings : same)
    for (const block* o : readings) {
      const auto past = std::upper_bound(o->readings.begin(), o->readings.end(), end,
                                         [](double t, const byte_reading& r) { return t < r.start; });
      std::size_t row = 0;
      for (auto r = past; r != o->readings.end(); ++r) {
        row = r->framed && r->margin >= sure_margin ? row + 1 : 0;
        if (row > trim_search) return past->start;
      }
    }
  return std::nullopt;
}

// The chosen reading of each block checked against the others, and when
// it failed, the block taken from another reading that read it well, or
// else voted on byte by byte by the readings of it in one polarity (the
// other times the pulses from the other edge).
void mend(decoded_file& d, const std::vector<decoded_file>& candidates) {
  found_file& f = d.file;
  for (std::optional<block> found_file::*which : {&found_file::information, &found_file::data}) {
    std::optional<block>& mine = f.*which;
    if (!mine) continue;
    std::vector<const block*> same[2];  // of each polarity
    for (const decoded_file& c : candidates) {
      const std::optional<block>& theirs = c.file.*which;
      if (theirs && c.channel == d.channel &&
          std::abs(theirs->first_byte_time - mine->first_byte_time) <= same_block_reach * f.short_period)
        same[c.inverted].push_back(&*theirs);
    }
    // Checked against the readings in its own polarity: the other one reads
    // other pulses, and a misreading of them can be as long. Readings of
    // either that read on past its end show it closed early.
    const auto trusted = [&](const block& b, bool inverted) {
      return b.good() && !contradiction(b, same[inverted], f.short_period) && !read_on(b, same, f.short_period);
    };
    if (trusted(*mine, d.inverted)) {
      mine->doubtful = doubtful_bytes(*mine, same[d.inverted], f.short_period);
      if (mine->doubtful.empty()) continue;
      // Not sure: another reading, of either polarity, may read it surely.
      for (const bool inverted : {d.inverted, !d.inverted})
        for (const block* b : same[inverted]) {
          if (!mine->doubtful.empty() && b != &*mine && trusted(*b, inverted) &&
              doubtful_bytes(*b, same[inverted], f.short_period).empty()) {
            mine = *b;
            mine->doubtful.clear();
          }
        }
      continue;
    }
    const block* well_read = nullptr;
    std::optional<block> better;
    bool better_inverted = d.inverted;
    for (const bool inverted : {d.inverted, !d.inverted})
      for (const block* b : same[inverted])
        if (!well_read && trusted(*b, inverted)) well_read = b, better_inverted = inverted;
    if (well_read) better = *well_read;
    // A vote ends the block where its size is known: the information
    // block's is fixed, the data block's is in the information block.
    const bool promise = which == &found_file::data && f.information && f.information->good();
    const std::size_t whole = which == &found_file::information ? information_bytes
                              : promise                         ? data_block_size(*f.information)
                                                                : 0;
    for (const bool inverted : {d.inverted, !d.inverted}) {
      if (better || same[inverted].size() <= 1) continue;
      better = vote(same[inverted], f.short_period, f.stop_pulses, whole);
      if (better && read_on(*better, same, f.short_period)) better.reset();
      better_inverted = inverted;
    }
    if (better) {
      // Checked against every reading in its polarity but the one it came
      // from.
      std::vector<const block*> others;
      for (const block* b : same[better_inverted])
        if (b != well_read) others.push_back(b);
      better->doubtful = doubtful_bytes(*better, others, f.short_period);
      if (!well_read) {
        better->repaired = repaired_bytes(*better, *mine, f.short_period);
        better->pulses = mine->pulses;
      }
      mine = std::move(better);
    } else if (mine->good()) {
      // Contradicted, and nothing better: damaged where the slip is.
      mine->framing_ok = false;
      const std::optional<double> slip = contradiction(*mine, same[d.inverted], f.short_period);
      mine->doubtful_time = slip.value_or(read_on(*mine, same, f.short_period).value_or(mine->first_byte_time));
    }
  }
}

}  // namespace

// A reading's edges come from the plain trigger, which alone reads a clean
// recording, or from a filtered detector.
using edge_source = std::variant<plain_trigger, edge_detector>;

struct decoder::reading {
  unsigned channel;
  edge_source edges;
  tape_parser rising, falling;
  double last_rise = -1, last_fall = -1, last_edge = 0;
  double tuned = 0;
  // A detector that follows dips learns the noise on each lead-in: the
  // middle samples of its halves, alike but for noise (see measure_noise).
  bool measures_noise = false;
  struct noise_meter {
    // Of the last two low (0) and high (1) halves: the middle samples,
    // the later second, and the last one's width.
    float middles[2][2] = {};
    double width[2] = {};
    unsigned run[2] = {};                                     // like halves in a row, up to three
    unsigned settled = 0;                                     // halves since the lead-in began or the filters changed
    std::array<float, noise_window_halves> differences = {};  // of this window
    unsigned count = 0;
    float loudest = -1;  // the noisiest window of this lead-in
  } noise;

  bool guess_halves = false;  // faint halves guessed (see lost_edge)

  reading(unsigned channel, edge_source&& edges, const parser_settings& parser, bool measures_noise = false,
          bool guess_halves = false)
      : channel(channel),
        edges(std::move(edges)),
        rising(parser),
        falling(parser),
        measures_noise(measures_noise),
        guess_halves(guess_halves) {}

  // The noise on a lead-in: the middle sample of a half of a short pulse
  // differs from the mean of the like halves before and after it by noise
  // alone (the filtered signal is flat there, so edges a frame off hardly
  // move it, and the level moving in a dip moves all three alike). The
  // median difference over a window of halves gives the noise as a mean
  // distance from the middle; the noisiest window of a lead-in gives the
  // detector its floor.
  void measure_noise(edge_detector& filtered, const edge& e) {
    noise_meter& m = noise;
    if (!rising.in_lead_in() || !falling.in_lead_in()) {
      if (m.settled > 0) m = {};
      return;
    }
    const double width = e.time - last_edge;
    const auto high = static_cast<std::size_t>(!e.rising);  // a rise ends a low half
    const double middle = last_edge + width / 2, frame = std::floor(middle);
    const float before = filtered.mean_between(frame, frame + 1), after = filtered.mean_between(frame + 1, frame + 2);
    const float sample = before + static_cast<float>(middle - frame) * (after - before);
    const bool like = m.run[high] > 0 && std::abs(width - m.width[high]) <= noise_width_tolerance * width;
    m.run[high] = std::isnan(sample) ? 0 : like ? std::min(m.run[high] + 1, 3u) : 1;
    float(&middles)[2] = m.middles[high];
    if (++m.settled > noise_settling_halves && m.run[high] == 3) {
      m.differences[m.count] = std::abs(middles[1] - (middles[0] + sample) / 2);
      if (++m.count == noise_window_halves) {
        // The median, against a stray sample or two.
        const auto median = m.differences.begin() + noise_window_halves / 2;
        std::nth_element(m.differences.begin(), median, m.differences.end());
        const float window = *median * median_to_mean;
        m.loudest = std::max(m.loudest, window);
        filtered.set_noise_floor(m.loudest);
        m.count = 0;
      }
    }
    middles[0] = middles[1];
    middles[1] = sample;
    m.width[high] = width;
  }

  void feed(const float* samples, std::size_t frames, std::size_t stride) {
    if (plain_trigger* plain = std::get_if<plain_trigger>(&edges)) {
      // While one polarity reads a block surely, the other, whose pulses
      // straddle two halves, has nothing to add. The plain trigger reads
      // every clean recording: its edges take the shortest way.
      plain->run(samples, frames, stride, [this](const edge& e) {
        tape_parser& mine = e.rising ? rising : falling;
        if ((e.rising ? falling : rising).reads_surely(plain_margin)) {
          mine.rest();
          (e.rising ? last_rise : last_fall) = last_edge = e.time;
        } else {
          take_edge(mine, e);
        }
      });
      return;
    }
    edge_detector& filtered = std::get<edge_detector>(edges);
    filtered.run(samples, frames, stride, [this, &filtered](const edge& e) {
      if (measures_noise) measure_noise(filtered, e);
      if (e.faint) {
        // It ends a pulse of one polarity and splits one of the other.
        rising.faint_edge(e.time);
        falling.faint_edge(e.time);
      }
      take_edge(e.rising ? rising : falling, e);
      retune();
    });
  }

  // The pulse that edge `e` ends, to the parser of its polarity.
  void take_edge(tape_parser& mine, const edge& e) {
    double& last = e.rising ? last_rise : last_fall;
    if (last >= 0) pulse(mine, last, e.time, e.rising);
    last = e.time;
    last_edge = e.time;
  }

  std::int64_t frame() const {
    return std::visit([](const auto& source) { return source.frame(); }, edges);
  }

  // A pulse from `start` to `end` to the parser of its polarity; where
  // noise hid the edges in its middle, as the two pulses it was. The plain
  // trigger keeps no filtered samples, and needs none: a pulse it misses
  // leaves a block it does not take.
  void pulse(tape_parser& parser, double start, double end, bool rising) {
    const double period = end - start, width = parser.locked_period();
    const edge_detector* filtered = std::get_if<edge_detector>(&edges);
    const hidden_edge middle = filtered && width > 0
                                   ? lost_edge(*filtered, start, period, width, rising ? 1.0f : -1.0f, guess_halves)
                                   : hidden_edge{};
    if (middle.time > 0) {
      parser.pulse(middle.time - start, middle.time, middle.most_margin);
      parser.pulse(end - middle.time, end, middle.most_margin);
    } else {
      parser.pulse(period, end);
    }
  }

  // An edge that noise or a codec hid inside a pulse: its time, 0 when none
  // is lost, and the margin the two pulses it parts may be read with at
  // most.
  struct hidden_edge {
    double time = 0;
    double most_margin = std::numeric_limits<double>::infinity();
  };

  // Where a pulse two or three short pulses long hides a lost edge: a short
  // pulse's halves are high then low (for `sign` 1), a long one's twice as
  // long, so the mean of the samples over each half of a short pulse tells
  // them apart.
  static hidden_edge lost_edge(const edge_detector& edges, double start, double period, double width, float sign,
                               bool guess) {
    const auto mean = [&](double from, double to) {
      return sign * edges.mean_between(start + from * width, start + to * width);
    };
    const float clear = lost_edge_contrast * edges.level();
    if (std::abs(period - 2 * width) < lost_edge_reach * width) {
      // A long pulse, or two short ones.
      const float long_first = mean(0.5, 1) - mean(1, 1.5);
      if (long_first < -clear) return {start + period / 2};
      if (!guess) return {};
      // Faintly two short ones: as weak as the contrast is faint.
      if (long_first < -lost_edge_faint * edges.level()) return {start + period / 2, sure_margin * -long_first / clear};
      // The low-pass may have smoothed the faint half to the wrong side,
      // where the samples as they came still show it: as weak as the
      // faintest guess.
      const auto raw = [&](double from, double to) {
        return sign * edges.raw_mean_between(start + from * width, start + to * width);
      };
      if (width >= 2 * lost_edge_raw_frames && raw(0.5, 1) - raw(1, 1.5) < -lost_edge_raw * edges.level())
        return {start + period / 2, sure_margin * lost_edge_faint / lost_edge_contrast};
      return {};
    }
    if (std::abs(period - 3 * width) < lost_edge_reach * width) {
      // A long and a short pulse, one way round or the other.
      const float long_first = mean(0.5, 1) - mean(1, 2) + mean(2, 2.5);
      if (!(std::abs(long_first) >= clear)) return {};
      return {start + period * (long_first > 0 ? 2.0 / 3 : 1.0 / 3)};
    }
    return {};
  }

  // Fits a filtered detector to the short pulse the parsers measure.
  void retune() {
    edge_detector* filtered = std::get_if<edge_detector>(&edges);
    if (!filtered) return;
    double period = rising.locked_period();
    if (period == 0) period = falling.locked_period();
    if ((period == 0) == (tuned == 0) && std::abs(period - tuned) <= retune_change * tuned) return;
    filtered->tune(period);
    tuned = period;
    noise.settled = std::min(noise.settled, 1u);
  }

  // Where the recording ends inside a pulse's second half (a codec's delay
  // cuts the last few pulses of a recording that ends at its last pulse),
  // the first half tells the pulse: the halves are alike. Not where the
  // signal had stopped before the end.
  void finish_cut_pulse(double end) {
    if (last_rise < 0 || last_fall < 0) return;
    const bool rising_cut = last_fall > last_rise;
    const double half = rising_cut ? last_fall - last_rise : last_rise - last_fall;
    const double since = end - std::max(last_rise, last_fall);
    // Read whole, but timed at the end of the recording, which it ends
    // past: nothing found lies outside the recording.
    if (since < half) (rising_cut ? rising : falling).pulse(2 * half, end);
  }

  // Once a buffer: far too long without an edge is silence.
  void check_silence() {
    const double period = std::max(rising.locked_period(), falling.locked_period());
    if (period == 0 || static_cast<double>(frame()) - last_edge < silence_in_periods * period) return;
    rising.silence(last_edge);
    falling.silence(last_edge);
    last_rise = last_fall = -1;
    retune();
  }
};

decoder::decoder(double sampling_rate, unsigned channels, int channel, bool data_only, readings which,
                 bool resume_after_break)
    : channels_(channels), data_only_(data_only), plain_(which == readings::plain) {
  for (unsigned c = 0; c < channels; ++c) {
    if (channel >= 0 && c != static_cast<unsigned>(channel)) continue;
    if (plain_) {
      readings_.push_back(std::make_unique<reading>(c, plain_trigger(sampling_rate),
                                                    parser_settings{.data_only = data_only,
                                                                    .follow_echo = false,
                                                                    .note_bytes = false,
                                                                    .join_broken = false,
                                                                    .resume_after_break = resume_after_break}));
      continue;
    }
    for (const reading_settings& settings : every_reading) {
      // Bytes noted, to be compared byte by byte and checked for doubtful
      // ones; faint halves guessed only where the other readings check the
      // guess.
      readings_.push_back(std::make_unique<reading>(c, edge_detector(sampling_rate, settings.detector),
                                                    parser_settings{.data_only = data_only,
                                                                    .follow_echo = settings.follow_echo,
                                                                    .note_bytes = true,
                                                                    .join_broken = settings.join_broken,
                                                                    .resume_after_break = resume_after_break},
                                                    settings.detector.dip_pulses > 0,
                                                    which == readings::every && settings.guess_halves));
      if (which != readings::every) break;
    }
  }
}

decoder::~decoder() = default;

void decoder::feed(const float* samples, std::size_t frames) {
  for (const auto& r : readings_) {
    r->feed(samples + r->channel, frames, channels_);
    r->check_silence();
  }
}

std::vector<decoded_file> decoder::finish() {
  std::vector<decoded_file> candidates;
  bool lead_ins_kept = true;
  for (const auto& r : readings_) {
    const double end = static_cast<double>(r->frame());
    r->finish_cut_pulse(end);
    r->rising.finish(end);
    r->falling.finish(end);
    lead_ins_kept = lead_ins_kept && r->rising.lead_ins_kept() && r->falling.lead_ins_kept();
    signs_.add(r->rising.signs());
    signs_.add(r->falling.signs());
    for (const found_file& f : r->rising.files()) candidates.push_back({f, r->channel, false});
    for (const found_file& f : r->falling.files()) candidates.push_back({f, r->channel, true});
  }
  // The best reading of each stretch: stable, so that among equals the
  // first channel, the plain reading and normal polarity win.
  std::stable_sort(candidates.begin(), candidates.end(), [](const decoded_file& a, const decoded_file& b) {
    return quality_of(a.file) > quality_of(b.file);
  });
  std::vector<std::size_t> best;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const bool taken = std::any_of(best.begin(), best.end(),
                                   [&](std::size_t j) { return overlap(candidates[i].file, candidates[j].file); });
    if (!taken) best.push_back(i);
  }
  for (std::size_t i : best) mend(candidates[i], candidates);
  std::vector<decoded_file> chosen;
  for (std::size_t i : best) chosen.push_back(std::move(candidates[i]));
  settled_ = lead_ins_kept && !chosen.empty() && std::all_of(chosen.begin(), chosen.end(), [&](const decoded_file& d) {
               return whole_and_good(d.file, data_only_) && d.file.data->sure() &&
                      (!d.file.information || d.file.information->sure()) && (!plain_ || read_surely(d.file));
             });
  // A run that looked like a lead-in outside every file: a file the other
  // readings may find.
  for (const auto& r : readings_)
    for (const tape_parser* p : {&r->rising, &r->falling})
      for (double t : p->lead_ins())
        settled_ = settled_ && std::any_of(chosen.begin(), chosen.end(), [&](const decoded_file& d) {
                     return d.file.start_time - lead_in_reach * d.file.short_period <= t && t <= d.file.end_time;
                   });
  std::sort(chosen.begin(), chosen.end(),
            [](const decoded_file& a, const decoded_file& b) { return a.file.start_time < b.file.start_time; });
  return chosen;
}

double decoder::last_good_end(bool good_only) const {
  double end = -1;
  for (const auto& r : readings_)
    for (const tape_parser* p : {&r->rising, &r->falling})
      for (const found_file& f : p->files())
        if (!good_only || whole_and_good(f, data_only_)) end = std::max(end, f.end_time);
  return end;
}

bool decoder::hunting() const {
  return std::all_of(readings_.begin(), readings_.end(),
                     [](const auto& r) { return r->rising.locked_period() == 0 && r->falling.locked_period() == 0; });
}

}  // namespace beepread
