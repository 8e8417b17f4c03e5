// The assembly of a block from several takes. A take's bytes stand at
// their indices up to its first break (a dropout, a slip); after one, a run
// of bytes that follow each other as their lengths say is placed where the
// take's own timing puts it, counting from its last placed byte the
// lengths of the bytes the takes read in between: a take's clock is never
// compared with another's, so that rate, speed, offset and channel do not
// matter. A run whose start falls between bytes was misframed, and is
// dropped. Each byte takes the value whose readings have the most margin
// in all.
#include "beepread/takes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "beepread/recording.h"
#include "beepread/vote.h"

namespace beepread {

namespace {

// How far the start of a byte may stray from where the take's timing puts
// it, in short pulses: the wrong framings start a whole pulse away.
constexpr double place_reach = 0.45;
// How far the start of a byte may stray from the end of the byte before
// it, within one run (as the vote allows, see vote.cpp).
constexpr double length_tolerance = 0.12;
constexpr double length_slack = 0.5;
// Bytes before a take's last placed one over which its speed is measured
// for placing the next run, at most and at least.
constexpr std::size_t local_bytes = 32;
constexpr std::size_t fewest_local_bytes = 4;

struct ballot {
  unsigned take;
  std::uint8_t value;
  float margin;
  std::uint8_t weak;
};

// Readings [first, last] of a take's block, each byte where the one
// before ends.
struct run {
  std::size_t first, last;
  std::size_t read_first;  // where it began, before bytes were dropped from it
};

struct take_block {
  unsigned take = 0;
  const block* b = nullptr;
  std::vector<std::uint8_t> raw;  // the bytes as read, the checksum's too
  double period = 0;              // frames per short pulse, within the block
  std::vector<run> runs;
  std::size_t next_run = 0;
  // The last byte placed: its index in the block and its reading.
  bool anchored = false;
  std::size_t anchor_index = 0, anchor_reading = 0, anchor_run_first = 0;
  std::vector<std::size_t> reading_of;  // by index: the reading placed there, or none
};

constexpr std::size_t none = static_cast<std::size_t>(-1);

std::vector<std::uint8_t> raw_bytes(const block& b) {
  std::vector<std::uint8_t> raw = b.bytes;
  if (b.readings.size() == raw.size() + checksum_size) {
    raw.push_back(static_cast<std::uint8_t>(b.checksum_on_tape >> 8));
    raw.push_back(static_cast<std::uint8_t>(b.checksum_on_tape & 0xFF));
  }
  raw.resize(std::min(raw.size(), b.readings.size()));
  return raw;
}

// The short pulse within the block: the median over bytes that follow
// each other.
double period_of(const take_block& t, unsigned stop_pulses, double lead_in_period) {
  std::vector<double> periods;
  const auto& r = t.b->readings;
  for (std::size_t i = 0; i + 1 < t.raw.size(); ++i)
    if (r[i].framed && r[i + 1].framed)
      periods.push_back((r[i + 1].start - r[i].start) / byte_length(t.raw[i], stop_pulses));
  if (periods.empty()) return lead_in_period;
  const auto middle = periods.begin() + static_cast<std::ptrdiff_t>(periods.size() / 2);
  std::nth_element(periods.begin(), middle, periods.end());
  return *middle;
}

std::vector<run> runs_of(const take_block& t, unsigned stop_pulses) {
  std::vector<run> runs;
  const auto& r = t.b->readings;
  const auto& resumed = t.b->resumed;
  for (std::size_t i = 0; i < t.raw.size(); ++i) {
    if (!r[i].framed) continue;
    const bool after_break = std::find(resumed.begin(), resumed.end(), i) != resumed.end();
    if (!runs.empty() && runs.back().last + 1 == i && !after_break) {
      const double expected = byte_length(t.raw[i - 1], stop_pulses) * t.period;
      if (std::abs(r[i].start - r[i - 1].start - expected) <= expected * length_tolerance + length_slack * t.period) {
        runs.back().last = i;
        continue;
      }
    }
    runs.push_back({i, i, i});
  }
  return runs;
}

class assembly {
 public:
  assembly(std::vector<take_block>& blocks, unsigned stop_pulses) : blocks_(blocks), stop_pulses_(stop_pulses) {}

  void place_all() {
    for (take_block& t : blocks_) {
      // Up to its first break, a take's bytes stand where it read them.
      const bool whole_start = t.b->resumed.empty() || t.b->resumed.front() != 0;
      if (!t.runs.empty() && t.runs.front().first == 0 && whole_start) {
        place(t, t.runs.front(), 0);
        t.next_run = 1;
      }
    }
    for (bool progress = true; progress;) {
      progress = false;
      for (take_block& t : blocks_)
        while (t.anchored && t.next_run < t.runs.size()) {
          const step s = try_place(t);
          if (s == step::wait) break;
          progress = true;
        }
    }
  }

  // The value of byte `i`: the one whose readings have the most margin in
  // all; none where no take read it.
  std::optional<std::uint8_t> value(std::size_t i) const {
    if (i >= ballots_.size() || ballots_[i].empty()) return std::nullopt;
    std::uint8_t best = 0;
    double best_sum = -1;
    for (const ballot& b : ballots_[i]) {
      double sum = 0;
      for (const ballot& o : ballots_[i])
        if (o.value == b.value) sum += o.margin;
      if (sum > best_sum) best = b.value, best_sum = sum;
    }
    return best;
  }

  // The take that gave byte `i`: the first that read its value surely,
  // else the surest reading of it.
  const ballot& supplier(std::size_t i) const {
    const std::uint8_t v = *value(i);
    const ballot* best = nullptr;
    for (const ballot& b : ballots_[i])
      if (b.value == v && (!best || (best->margin < sure_margin && b.margin > best->margin))) best = &b;
    return *best;
  }

  // Bytes from the first on that some take read.
  std::size_t covered() const {
    std::size_t n = 0;
    while (n < ballots_.size() && !ballots_[n].empty()) ++n;
    return n;
  }

  // Where byte `i` begins in take `t`, in its frames: where it read it,
  // else where its timing puts it from its last byte before; none when the
  // bytes between are unknown.
  std::optional<double> time_in(const take_block& t, std::size_t i) const {
    if (i < t.reading_of.size() && t.reading_of[i] != none) return t.b->readings[t.reading_of[i]].start;
    std::size_t k = std::min(i, t.reading_of.size());
    while (k > 0 && t.reading_of[k - 1] == none) --k;
    if (k == 0) return std::nullopt;
    double time = t.b->readings[t.reading_of[k - 1]].start;
    for (std::size_t j = k - 1; j < i; ++j) {
      const auto v = value(j);
      if (!v) return std::nullopt;
      time += byte_length(*v, stop_pulses_) * t.period;
    }
    return time;
  }

  const std::vector<ballot>& ballots(std::size_t i) const { return ballots_[i]; }

 private:
  enum class step { placed, dropped, wait };

  step try_place(take_block& t) {
    run& r = t.runs[t.next_run];
    const double target = t.b->readings[r.first].start;
    const double period = local_period(t);
    const double reach = place_reach * period;
    double time = t.b->readings[t.anchor_reading].start;
    for (std::size_t i = t.anchor_index;; ++i) {
      const auto v = value(i);
      if (!v) return step::wait;  // the takes have not read so far yet
      time += byte_length(*v, stop_pulses_) * period;
      if (std::abs(time - target) <= reach && agrees(t, r, i + 1)) {
        place(t, r, i + 1);
        ++t.next_run;
        return step::placed;
      }
      if (time > target + reach) break;
    }
    // Its first byte starts between bytes: cut by the break, or the run is
    // misframed, and then wholly so.
    if (++r.first > r.last || r.first - r.read_first > fewest_local_bytes) ++t.next_run;
    return step::dropped;
  }

  // The short pulse over the last bytes up to the anchor: the speed may
  // drift along a block.
  double local_period(const take_block& t) const {
    const std::size_t last = t.anchor_reading;
    const std::size_t first = last - std::min(last - t.anchor_run_first, local_bytes);
    if (last - first < fewest_local_bytes) return t.period;
    double length = 0;
    for (std::size_t j = first; j < last; ++j) length += byte_length(t.raw[j], stop_pulses_);
    return (t.b->readings[last].start - t.b->readings[first].start) / length;
  }

  // The run read from index `at` on does not contradict the other takes
  // more than it agrees with them.
  bool agrees(const take_block& t, const run& r, std::size_t at) const {
    int agree = 0, disagree = 0;
    for (std::size_t j = r.first; j <= r.last; ++j) {
      const auto v = value(at + j - r.first);
      if (!v) break;
      (*v == t.raw[j] ? agree : disagree) += 1;
    }
    return disagree < 2 || disagree <= agree;
  }

  void place(take_block& t, const run& r, std::size_t at) {
    for (std::size_t j = r.first; j <= r.last; ++j) {
      const std::size_t i = at + j - r.first;
      if (ballots_.size() <= i) ballots_.resize(i + 1);
      if (t.reading_of.size() <= i) t.reading_of.resize(i + 1, none);
      const byte_reading& reading = t.b->readings[j];
      auto& here = ballots_[i];  // in the order of the takes
      const auto at_take = std::find_if(here.begin(), here.end(), [&](const ballot& b) { return b.take > t.take; });
      here.insert(at_take, {t.take, t.raw[j], reading.margin, reading.weak});
      t.reading_of[i] = j;
    }
    t.anchored = true;
    t.anchor_index = at + r.last - r.first;
    t.anchor_reading = r.last;
    t.anchor_run_first = r.first;
  }

  std::vector<take_block>& blocks_;
  unsigned stop_pulses_;
  std::vector<std::vector<ballot>> ballots_;
};

// The bytes of `a` as take `t` read them, for the check of the assembled
// block against each take (see doubtful_bytes): its readings where it gave
// the value or read nothing carry no margin.
block as_take_read(const assembly& a, const take_block& t, const std::vector<std::uint8_t>& raw) {
  block b;
  std::vector<std::uint8_t> values = raw;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    b.readings.push_back({static_cast<double>(i), 0, true, 0});
    const ballot& from = a.supplier(i);
    for (const ballot& o : a.ballots(i))
      if (o.take == t.take && &o != &from) {
        values[i] = o.value;
        b.readings.back().margin = o.margin;
        b.readings.back().weak = o.weak;
      }
  }
  const std::size_t n = raw.size();
  b.bytes.assign(values.begin(), values.end() - checksum_size);
  b.checksum_on_tape = b.checksum_of_bytes = checksum_at(values, n);
  b.complete = t.b->good();
  return b;
}

std::vector<take_range> ranges_of(const assembly& a, std::size_t n) {
  std::vector<take_range> ranges;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned take = a.supplier(i).take;
    if (!ranges.empty() && ranges.back().take == take) ranges.back().end = i + 1;
    else ranges.push_back({i, i + 1, take});
  }
  return ranges;
}

// One block from the readings of every take that has it; `whole`: its
// bytes, the checksum's too, when known. The first take's reading is the
// reference for times.
block assemble_block(const std::vector<std::pair<unsigned, const block*>>& readings,
                     const std::vector<const found_file*>& files, const std::vector<take>& takes, std::size_t whole) {
  std::vector<take_block> blocks;
  for (std::size_t k = 0; k < readings.size(); ++k) {
    take_block t;
    t.take = readings[k].first;
    t.b = readings[k].second;
    t.raw = raw_bytes(*t.b);
    t.period = period_of(t, files[k]->stop_pulses, files[k]->short_period);
    t.runs = runs_of(t, files[k]->stop_pulses);
    blocks.push_back(std::move(t));
  }
  const unsigned stop_pulses = files.front()->stop_pulses;
  assembly a(blocks, stop_pulses);
  a.place_all();
  const std::size_t covered = a.covered();
  std::vector<std::uint8_t> raw;
  for (std::size_t i = 0; i < covered; ++i) raw.push_back(*a.value(i));
  // Without a size, the block ends where its checksum holds, at the end of
  // what the takes read or a little before (noise after its last pulse).
  std::size_t n = whole;
  for (std::size_t m = covered; whole == 0 && m >= checksum_size && covered - m <= trim_search; --m)
    if (count_ones(raw, m - checksum_size) == checksum_at(raw, m)) n = m;
  const take_block& ref = blocks.front();
  const double rate = takes[ref.take].facts.sampling_rate, first_rate = takes.front().facts.sampling_rate;
  const auto in_first_take = [&](double frames) { return frames / rate * first_rate; };
  block b;
  const bool unread =
      n == 0 ? std::any_of(blocks.begin(), blocks.end(), [](const take_block& t) { return t.next_run < t.runs.size(); })
             : covered < n;
  if (n == 0 || unread) {
    // Damaged, or some bytes no take read: where each take lost them. The
    // bytes read up to there, for --force.
    b = *ref.b;
    b.complete = b.framing_ok = false;
    b.readings.clear();
    b.sureness.clear();
    b.resumed.clear();
    b.bytes = raw;
    b.first_unread = std::min(covered, n == 0 ? covered : n);
    if (!unread) b.first_unread = 0;
    for (const take_block& t : blocks) {
      const auto from = a.time_in(t, b.first_unread);
      if (!unread || !from) continue;
      const double t_rate = takes[t.take].facts.sampling_rate;
      double to = -1;
      for (std::size_t r = t.next_run; r < t.runs.size(); ++r)
        if (t.b->readings[t.runs[r].first].start > *from) {
          to = t.b->readings[t.runs[r].first].start / t_rate;
          break;
        }
      b.lost.push_back({t.take, *from / t_rate, to});
    }
    b.doubtful_time = a.time_in(ref, b.first_unread).value_or(b.doubtful_time);
    b.first_byte_time = in_first_take(b.first_byte_time);
    b.doubtful_time = in_first_take(b.doubtful_time);
    if (b.lost.empty()) b.first_unread = 0;
    return b;
  }
  raw.resize(n);
  b.bytes.assign(raw.begin(), raw.end() - checksum_size);
  b.checksum_on_tape = checksum_at(raw, n);
  b.checksum_of_bytes = count_ones(raw, n - checksum_size);
  b.complete = true;
  for (std::size_t i = 0; i < n; ++i) {
    const ballot& s = a.supplier(i);
    b.readings.push_back({static_cast<double>(i), s.margin, true, s.weak});
    b.sureness.push_back(sureness_of(s.margin));
  }
  std::vector<block> as_read;
  for (const take_block& t : blocks) as_read.push_back(as_take_read(a, t, raw));
  std::vector<const block*> others;
  for (const block& o : as_read) others.push_back(&o);
  if (b.good()) b.doubtful = doubtful_bytes(b, others, 1);
  // Indices stood for times so far; now each byte's time in the first take.
  for (std::size_t i = 0; i < n; ++i) {
    const double time = in_first_take(a.time_in(ref, i).value_or(ref.b->first_byte_time));
    b.readings[i].start = time;
    for (doubtful_byte& d : b.doubtful)
      if (d.index == i) d.time = time;
  }
  b.first_byte_time = b.doubtful_time = b.readings.front().start;
  b.weakest_margin = 1;
  for (const byte_reading& r : b.readings) b.weakest_margin = std::min(b.weakest_margin, static_cast<double>(r.margin));
  b.supplied = ranges_of(a, n);
  return b;
}

// The size of the data block that a good information block promises, its
// checksum's two bytes included; 0 when unknown.
std::size_t promised(const found_file& f) {
  return f.information && f.information->sure() ? data_block_size(*f.information) : 0;
}

// Of a block that takes read surely, each otherwise: the bytes in which
// they differ are doubtful.
void doubt_differences(block& b, const std::vector<std::pair<unsigned, const block*>>& readings) {
  for (std::size_t i = 0; i < b.bytes.size(); ++i) {
    const bool differ = std::any_of(readings.begin(), readings.end(), [&](const auto& r) {
      return r.second->sure() && r.second->bytes.size() == b.bytes.size() && r.second->bytes[i] != b.bytes[i];
    });
    const bool known =
        std::any_of(b.doubtful.begin(), b.doubtful.end(), [&](const doubtful_byte& d) { return d.index == i; });
    if (differ && !known) b.doubtful.push_back({i, b.readings[i].start});
  }
  // A take that read the block surely at another length: its end is in doubt.
  if (std::any_of(readings.begin(), readings.end(),
                  [&](const auto& r) { return r.second->sure() && r.second->bytes.size() != b.bytes.size(); }))
    b.doubtful.push_back({b.bytes.size(), b.readings[b.bytes.size()].start});
  std::sort(b.doubtful.begin(), b.doubtful.end(),
            [](const doubtful_byte& x, const doubtful_byte& y) { return x.index < y.index; });
}

bool same_file(const found_file& a, const found_file& b) {
  return !a.information || !b.information || !a.information->good() || !b.information->good() ||
         a.information->bytes == b.information->bytes;
}

}  // namespace

std::vector<decoded_file> assemble(const std::vector<take>& takes, bool data_only) {
  std::size_t most = 0;
  for (const take& t : takes) most = std::max(most, t.found.size());
  std::vector<decoded_file> files;
  for (std::size_t order = 0; order < most; ++order) {
    // The file in every take that has one at this place, the first take's
    // (or the first that has it) as the reference.
    std::vector<unsigned> with;
    for (unsigned k = 0; k < takes.size(); ++k)
      if (order < takes[k].found.size() &&
          (with.empty() || same_file(takes[with.front()].found[order].file, takes[k].found[order].file)))
        with.push_back(k);
    decoded_file d = takes[with.front()].found[order];
    const double scale = takes.front().facts.sampling_rate / takes[with.front()].facts.sampling_rate;
    d.file.start_time *= scale;
    d.file.end_time *= scale;
    d.file.short_period *= scale;
    for (std::optional<block> found_file::*which : {&found_file::information, &found_file::data}) {
      std::vector<std::pair<unsigned, const block*>> readings;
      std::vector<const found_file*> owners;
      const block* sure = nullptr;
      bool contradicted = false;
      for (const unsigned k : with) {
        const found_file& f = takes[k].found[order].file;
        const std::optional<block>& b = f.*which;
        if (!b) continue;
        readings.push_back({k, &*b});
        owners.push_back(&f);
        if (!b->sure()) continue;
        if (sure && sure->bytes != b->bytes) contradicted = true;
        if (!sure) sure = &*b;
      }
      if (readings.empty()) continue;
      const bool lone = readings.size() == 1;
      if ((sure && !contradicted) || lone) {
        // Read whole and surely by a take that no other contradicts, or by
        // one take alone: as that take read it.
        const auto from =
            sure ? std::find_if(readings.begin(), readings.end(), [&](const auto& r) { return r.second == sure; })
                 : readings.begin();
        block b = *from->second;
        const double to_first = takes.front().facts.sampling_rate / takes[from->first].facts.sampling_rate;
        for (byte_reading& r : b.readings) r.start *= to_first;
        for (doubtful_byte& x : b.doubtful) x.time *= to_first;
        b.first_byte_time *= to_first;
        b.doubtful_time *= to_first;
        if (b.good()) b.supplied = {{0, b.bytes.size() + checksum_size, from->first}};
        d.file.*which = std::move(b);
        continue;
      }
      const std::size_t whole = which == &found_file::information ? information_bytes
                                : data_only                       ? 0
                                                                  : promised(d.file);
      block b = assemble_block(readings, owners, takes, whole);
      if (contradicted && b.good()) doubt_differences(b, readings);
      d.file.*which = std::move(b);
    }
    files.push_back(std::move(d));
  }
  return files;
}

outcome read_takes(const std::vector<audio_input*>& audio, const options& o, bool to_directory) {
  std::vector<take> takes;
  for (audio_input* a : audio) {
    options one = o;
    one.recording = o.recordings[takes.size()];
    lead_in_signs signs;
    std::vector<decoded_file> found = read_recording(*a, one, {}, true, &signs);
    takes.push_back({std::move(found), {a->sampling_rate(), a->channels(), a->frames(), signs}});
  }
  // The lead-ins of every take tell of the recordings together.
  recording_facts facts = takes.front().facts;
  for (auto t = takes.begin() + 1; t != takes.end(); ++t) facts.lead_ins.add(t->facts.lead_ins);
  const std::vector<decoded_file> found = assemble(takes, o.data_only);
  options named = o;
  if (found.empty()) {
    named.recording.clear();
    for (std::size_t k = 0; k < o.recordings.size(); ++k)
      named.recording += (k == 0 ? "" : k + 1 == o.recordings.size() ? " or " : ", ") + o.recordings[k];
  }
  outcome result = judge(found, named, facts, to_directory);
  if (o.verbose) {
    // A line for each take in place of the one for the recording.
    std::vector<std::string> lines;
    for (std::size_t k = 0; k < takes.size(); ++k) lines.push_back(recording_line(o.recordings[k], takes[k].facts));
    lines.insert(lines.end(), result.report.begin() + 1, result.report.end());
    result.report = std::move(lines);
  }
  return result;
}

}  // namespace beepread
