// The vote over the bytes of a block's readings: the ballots of all
// readings gather where bytes begin, and the block is the chain of those
// places, each a byte's length after the last, that most readings agree
// with.
#include "beepread/vote.h"

#include <algorithm>
#include <cmath>
#include <bit>
#include <cstdint>
#include <limits>

namespace beepread {

namespace {

// Short pulses between two readings of the start of one byte; a reading
// that slipped by a pulse begins its bytes a whole short pulse away.
constexpr double same_byte_reach = 0.5;
// Short pulses in a byte of no 1 bits without its stop pulses: a long
// start pulse and eight short bits; each 1 bit adds one.
constexpr double zero_byte = 10;
// How far a byte's length may stray from the short pulse measured on the
// lead-in (speed drift, halves rounded to whole frames), as a fraction and
// in short pulses; far less than a byte, so that no byte is skipped.
constexpr double length_tolerance = 0.12;
constexpr double length_slack = 0.5;
constexpr double unreachable = -std::numeric_limits<double>::infinity();
// Readings, how sure each on average (a margin, see byte_reading), and how
// much surer together than the ones that agree, that cast doubt on a good
// block.
constexpr std::size_t least_contradiction = 2;
constexpr double sure = 0.35;
constexpr double contradiction_ratio = 4;
constexpr double same_pulse_reach = 0.5;  // short pulses between the first bytes of readings alike
// How much a reading of another value counts against a good block's byte
// when the reading's own block failed.
constexpr double failed_reading_weight = 0.5;
// Readings that agree on a byte, each with a weak margin, make it sure
// when their margins add up to this many times sure_margin.
constexpr double sure_support = 2;
// A reading that read a byte at least this far from the threshold towards
// the nominal pulses (halfway) reads it clear even where it saw an edge
// between two of its bits moved: noise moves single edges that far too,
// and a codec's swap lies nearer the threshold.
constexpr double moved_edge_clear = 0.5;

struct ballot {
  double start;
  std::uint8_t value;
  float margin;
  bool framed;
  std::uint8_t weak;
};

// Where one byte begins in several readings.
struct place {
  double start;
  std::uint8_t value;
  float margin;       // the surest of the readings of the value
  std::uint8_t weak;  // and its weak bits
  double weight;      // above 0 when most readings there agree with the value
  double best = unreachable;
  std::size_t previous = 0;
};

// Every byte of `b` as read, the checksum's too.
void cast(const block& b, std::vector<ballot>& ballots) {
  std::vector<std::uint8_t> raw = b.bytes;
  if (b.readings.size() == raw.size() + checksum_size) {
    raw.push_back(static_cast<std::uint8_t>(b.checksum_on_tape >> 8));
    raw.push_back(static_cast<std::uint8_t>(b.checksum_on_tape & 0xFF));
  }
  if (raw.size() != b.readings.size()) return;
  for (std::size_t i = 0; i < raw.size(); ++i)
    ballots.push_back({b.readings[i].start, raw[i], b.readings[i].margin, b.readings[i].framed, b.readings[i].weak});
}

// The value most framed ballots give, the surest first among equals, and
// its votes; no votes when no ballot was framed.
std::pair<std::uint8_t, std::size_t> winner(const ballot* first, const ballot* last) {
  std::pair<std::uint8_t, std::size_t> best{0, 0};
  float best_margin = 0;
  for (const ballot* b = first; b != last; ++b) {
    if (!b->framed) continue;
    const auto votes = static_cast<std::size_t>(
        std::count_if(first, last, [&](const ballot& o) { return o.framed && o.value == b->value; }));
    if (votes > best.second || (votes == best.second && b->margin > best_margin)) {
      best = {b->value, votes};
      best_margin = b->margin;
    }
  }
  return best;
}

// The readings that were still reading their block at `start`.
std::size_t present(const std::vector<const block*>& readings, double start, double reach) {
  return static_cast<std::size_t>(std::count_if(readings.begin(), readings.end(), [&](const block* b) {
    return !b->readings.empty() && b->readings.front().start - reach <= start &&
           start <= b->readings.back().start + reach;
  }));
}

// The short pulse within the block, the median of the bytes the readings
// framed: it may differ from the lead-in's when the halves are rounded to
// whole frames.
double period_of_bytes(const std::vector<const block*>& readings, unsigned stop_pulses, double lead_in_period) {
  std::vector<double> periods;
  for (const block* b : readings) {
    std::vector<ballot> ballots;
    cast(*b, ballots);
    for (std::size_t i = 0; i + 1 < ballots.size(); ++i)
      if (ballots[i].framed && ballots[i + 1].framed)
        periods.push_back((ballots[i + 1].start - ballots[i].start) / byte_length(ballots[i].value, stop_pulses));
  }
  if (periods.empty()) return lead_in_period;
  const auto middle = periods.begin() + static_cast<std::ptrdiff_t>(periods.size() / 2);
  std::nth_element(periods.begin(), middle, periods.end());
  return *middle;
}

std::vector<place> places_of(const std::vector<const block*>& readings, double short_period) {
  std::vector<ballot> ballots;
  for (const block* b : readings) cast(*b, ballots);
  std::sort(ballots.begin(), ballots.end(), [](const ballot& a, const ballot& b) { return a.start < b.start; });
  const double reach = same_byte_reach * short_period;
  std::vector<place> places;
  for (std::size_t i = 0, j = 0; i < ballots.size(); i = j) {
    while (j < ballots.size() && ballots[j].start - ballots[i].start <= reach) ++j;
    const auto [value, votes] = winner(ballots.data() + i, ballots.data() + j);
    // A place no reading framed is a misreading.
    if (votes == 0) continue;
    const double there = static_cast<double>(present(readings, ballots[i].start, reach));
    float margin = 0;
    std::uint8_t weak = weak_long | weak_short;
    for (std::size_t k = i; k < j; ++k)
      if (ballots[k].framed && ballots[k].value == value && ballots[k].margin >= margin)
        margin = ballots[k].margin, weak = ballots[k].weak;
    places.push_back({ballots[i].start, value, margin, weak, 2 * static_cast<double>(votes) - there});
  }
  return places;
}

// The best chain of places, each a byte's length after the last, from the
// first byte on.
std::vector<place> best_chain(std::vector<place>& places, double short_period, unsigned stop_pulses) {
  const double reach = same_byte_reach * short_period;
  const auto length = [&](std::uint8_t value) { return byte_length(value, stop_pulses) * short_period; };
  const double longest = length(0xFF) * (1 + length_tolerance) + length_slack * short_period;
  std::size_t end = 0;
  for (std::size_t k = 0; k < places.size(); ++k) {
    place& p = places[k];
    if (p.start - places.front().start <= reach) p.best = 0;
    for (std::size_t q = k; q-- > 0 && p.start - places[q].start <= longest;) {
      const double expected = length(places[q].value);
      const double off = std::abs(p.start - places[q].start - expected);
      if (off <= expected * length_tolerance + length_slack * short_period && places[q].best > p.best) {
        p.best = places[q].best;
        p.previous = q;
      }
    }
    if (p.best == unreachable) continue;
    p.best += p.weight;
    if (p.best > places[end].best) end = k;
  }
  std::vector<place> chain;
  for (std::size_t k = end;; k = places[k].previous) {
    if (places[k].weight <= 0) return {};
    chain.push_back(places[k]);
    if (places[k].start - places.front().start <= reach) break;
  }
  std::reverse(chain.begin(), chain.end());
  return chain;
}

// A reading that saw an edge between two bits of the byte moved, and read
// it too near the threshold to be clear of it anyway.
bool read_with_moved_edge(const byte_reading& r) { return (r.weak & weak_order) != 0 && r.margin < moved_edge_clear; }

// The byte of `b` that begins within `reach` of `start`, if any.
const byte_reading* byte_at(const block& b, double start, double reach) {
  const auto it = std::lower_bound(b.readings.begin(), b.readings.end(), start - reach,
                                   [](const byte_reading& r, double t) { return r.start < t; });
  return it != b.readings.end() && it->start <= start + reach ? &*it : nullptr;
}

}  // namespace

std::uint8_t raw_byte(const block& b, std::size_t i) {
  if (i < b.bytes.size()) return b.bytes[i];
  return static_cast<std::uint8_t>(i == b.bytes.size() ? b.checksum_on_tape >> 8 : b.checksum_on_tape & 0xFF);
}

double byte_length(std::uint8_t value, unsigned stop_pulses) { return zero_byte + std::popcount(value) + stop_pulses; }

std::optional<block> vote(const std::vector<const block*>& readings, double lead_in_period, unsigned stop_pulses,
                          std::size_t whole_size) {
  const double short_period = period_of_bytes(readings, stop_pulses, lead_in_period);
  std::vector<place> places = places_of(readings, short_period);
  if (places.empty()) return std::nullopt;
  const std::vector<place> chain = best_chain(places, short_period, stop_pulses);
  std::vector<std::uint8_t> raw;
  for (const place& p : chain) raw.push_back(p.value);
  // Noise after the block's closing pulse can pass for a few bytes: the
  // block ends where its checksum holds, if that is just before them.
  for (std::size_t n = raw.size(); n >= checksum_size && raw.size() - n <= trim_search; --n) {
    if (whole_size != 0 && n != whole_size) continue;
    const std::uint16_t ones = count_ones(raw, n - checksum_size);
    if (ones != checksum_at(raw, n)) continue;
    block b;
    b.bytes.assign(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(n - checksum_size));
    b.checksum_on_tape = b.checksum_of_bytes = ones;
    b.complete = true;
    b.first_byte_time = b.doubtful_time = places.front().start;
    for (std::size_t k = 0; k < n; ++k) b.readings.push_back({chain[k].start, chain[k].margin, true, chain[k].weak});
    return b;
  }
  return std::nullopt;
}

// The first byte of the good block `b` that other readings of it, as long
// as it and begun on the same pulse, read otherwise, sure of it, and
// together far surer than the readings that read it alike: a slip that
// kept the framing and the checksum. Gives the byte's time, or none.
std::optional<double> contradiction(const block& b, const std::vector<const block*>& others, double short_period) {
  std::vector<const block*> alike;
  for (const block* o : others)
    if (o != &b && o->bytes.size() == b.bytes.size() && o->sureness.size() == b.sureness.size() &&
        std::abs(o->first_byte_time - b.first_byte_time) <= same_pulse_reach * short_period)
      alike.push_back(o);
  for (std::size_t i = 0; i < b.bytes.size() && !alike.empty() && i < b.sureness.size(); ++i) {
    // The readings of value `v` here: how many, and how sure together.
    const auto support = [&](std::uint8_t v) {
      std::pair<std::size_t, double> s{0, 0};
      for (const block* o : alike)
        if (o->bytes[i] == v) ++s.first, s.second += o->sureness[i];
      return s;
    };
    const double alike_sureness = b.sureness[i] + support(b.bytes[i]).second;
    for (const block* o : alike) {
      if (o->bytes[i] == b.bytes[i]) continue;
      const auto [count, sureness] = support(o->bytes[i]);
      if (count >= least_contradiction && sureness >= sure * sureness_scale * static_cast<double>(count) &&
          sureness > contradiction_ratio * alike_sureness)
        return o->readings.size() > i ? o->readings[i].start : b.first_byte_time;
    }
  }
  return std::nullopt;
}

std::vector<doubtful_byte> doubtful_bytes(const block& b, const std::vector<const block*>& others,
                                          double short_period) {
  // A misread byte passes the checksum only when the count of 1 bits stays
  // the same, or when other misread bytes make up for it: a byte that may
  // hold more 1 bits than read, and one that may hold fewer (a checksum
  // byte the other way round). Those, and every byte that another reading
  // read as another value of the same count, are doubtful.
  std::vector<doubtful_byte> doubtful;
  struct uncertain {
    doubtful_byte at;
    bool more, fewer;  // the data may hold more, or fewer, 1 bits than read
  };
  std::vector<uncertain> open;
  bool more = false, fewer = false;
  const double reach = same_byte_reach * short_period;
  std::vector<std::pair<std::uint8_t, double>> rivals;  // other values and their margins in all
  for (std::size_t i = 0; i < b.readings.size(); ++i) {
    const byte_reading& mine = b.readings[i];
    const std::uint8_t value = raw_byte(b, i);
    double agree = mine.margin, disagree = 0, surest = mine.margin;
    double clearest_swap = 0;  // the clearest framed reading of another value with as many 1 bits
    // Some reading saw an edge between two bits moved, and none read the
    // byte clear of the threshold without one.
    bool order_moved = read_with_moved_edge(mine);
    bool order_clear = !order_moved && mine.margin >= sure_margin;
    // Read where the signal had sunk near the noise: only another reading
    // that read it alike, clear of the threshold, makes it sure.
    const bool faint = (mine.weak & weak_faint) != 0;
    bool faint_backed = false;
    rivals.clear();
    for (const block* o : others) {
      if (o == &b) continue;
      const byte_reading* theirs = byte_at(*o, mine.start, reach);
      if (!theirs) continue;
      const std::uint8_t their_value = raw_byte(*o, static_cast<std::size_t>(theirs - o->readings.data()));
      if (their_value == value) {
        agree += theirs->margin;
        surest = std::max(surest, static_cast<double>(theirs->margin));
        if (read_with_moved_edge(*theirs)) order_moved = true;
        else if (theirs->margin >= sure_margin) order_clear = true;
        if (theirs->framed && theirs->margin >= sure_margin && (theirs->weak & weak_faint) == 0) faint_backed = true;
        continue;
      }
      // An unframed reading of another value counts too: an edge shifted
      // far enough to move a pulse across a byte's end breaks the framing
      // of the readings that see it, not of one that misses it. A reading
      // whose own block failed is wrong somewhere, and counts for less.
      const double weight = theirs->margin * (o->good() ? 1 : failed_reading_weight);
      disagree += weight;
      if (theirs->framed && std::popcount(their_value) == std::popcount(value))
        clearest_swap = std::max(clearest_swap, static_cast<double>(theirs->margin));
      auto rival = std::find_if(rivals.begin(), rivals.end(), [&](const auto& r) { return r.first == their_value; });
      if (rival == rivals.end()) rival = rivals.insert(rivals.end(), {their_value, 0.0});
      rival->second += weight;
    }
    const doubtful_byte here{i, mine.start};
    // Two bits swapped keep the count of 1 bits, and noise read as bits may
    // too: the checksum cannot tell.
    if ((order_moved && !order_clear) || clearest_swap > surest || (faint && !faint_backed)) {
      doubtful.push_back(here);
      continue;
    }
    const bool checksum = i >= b.bytes.size();
    bool up = false, down = false;  // the value may hold more, or fewer, 1 bits
    // Weak in every reading, and in few of them.
    if (surest < sure_margin && agree < sure_support * sure_margin) {
      up = (mine.weak & weak_short) != 0;
      down = (mine.weak & weak_long) != 0;
    }
    if (!rivals.empty() && disagree >= agree) {
      const int ones = std::popcount(value);
      if (std::any_of(rivals.begin(), rivals.end(), [&](const auto& r) { return std::popcount(r.first) == ones; })) {
        doubtful.push_back(here);
        continue;
      }
      const auto likeliest = std::max_element(rivals.begin(), rivals.end(),
                                              [](const auto& x, const auto& y) { return x.second < y.second; });
      (std::popcount(likeliest->first) > ones ? up : down) = true;
      if (checksum) up = down = true;  // its value, not its count, is what counts
    }
    if (!up && !down) continue;
    if (checksum) std::swap(up, down);
    open.push_back({here, up, down});
    more = more || up;
    fewer = fewer || down;
  }
  if (more && fewer) {
    for (const uncertain& u : open) doubtful.push_back(u.at);
    std::sort(doubtful.begin(), doubtful.end(),
              [](const doubtful_byte& x, const doubtful_byte& y) { return x.index < y.index; });
  }
  return doubtful;
}

}  // namespace beepread
