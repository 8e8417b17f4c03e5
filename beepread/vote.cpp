// The vote over the bytes of a block's readings: the ballots of all
// readings gather where bytes begin, and the block is the chain of those
// places, each a byte's length after the last, that most readings agree
// with.
#include "vote.h"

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
// Readings, how sure each on average (in hundredths of the way from the
// threshold to a nominal pulse), and how much surer together than the ones
// that agree, that cast doubt on a good block.
constexpr std::size_t least_contradiction = 2;
constexpr double sure = 35;
constexpr double contradiction_ratio = 4;
constexpr double same_pulse_reach = 0.5;  // short pulses between the first bytes of readings alike

struct ballot {
  double start;
  std::uint8_t value;
  float margin;
  bool framed;
};

// Where one byte begins in several readings.
struct place {
  double start;
  std::uint8_t value;
  double weight;  // above 0 when most readings there agree with the value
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
    ballots.push_back({b.readings[i].start, raw[i], b.readings[i].margin, b.readings[i].framed});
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
    return !b->readings.empty() && b->readings.front().start - reach <= start && start <= b->readings.back().start + reach;
  }));
}

// Short pulses from the start of a byte of `value` to the next byte's.
double byte_length(std::uint8_t value, unsigned stop_pulses) {
  return zero_byte + std::popcount(value) + stop_pulses;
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
    places.push_back({ballots[i].start, value, 2 * static_cast<double>(votes) - there});
  }
  return places;
}

// The values along the best chain of places, each a byte's length after
// the last, from the first byte on.
std::vector<std::uint8_t> best_chain(std::vector<place>& places, double short_period, unsigned stop_pulses) {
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
  std::vector<std::uint8_t> values;
  for (std::size_t k = end;; k = places[k].previous) {
    if (places[k].weight <= 0) return {};
    values.push_back(places[k].value);
    if (places[k].start - places.front().start <= reach) break;
  }
  std::reverse(values.begin(), values.end());
  return values;
}

}  // namespace

std::optional<block> vote(const std::vector<const block*>& readings, double lead_in_period, unsigned stop_pulses,
                          std::size_t whole_size) {
  const double short_period = period_of_bytes(readings, stop_pulses, lead_in_period);
  std::vector<place> places = places_of(readings, short_period);
  if (places.empty()) return std::nullopt;
  const std::vector<std::uint8_t> raw = best_chain(places, short_period, stop_pulses);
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
      if (count >= least_contradiction && sureness >= sure * static_cast<double>(count) &&
          sureness > contradiction_ratio * alike_sureness)
        return o->readings.size() > i ? o->readings[i].start : b.first_byte_time;
    }
  }
  return std::nullopt;
}

}  // namespace beepread
