// The picture of the tape: a header with the legend, then one band per file,
// its pulse histogram on the left and, along the file's time on the right,
// the margins of its bytes above its speed. Everything along time is
// gathered into a fixed number of columns per file.
#include "beepread/tape_picture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "beepread/format.h"
#include "beepread/vote.h"

namespace beepread {

namespace {

// Factor from seconds to microseconds, which width_us in picture_of applies after dividing frames
// by the sampling rate.
constexpr double microseconds = 1e6;
// The right-hand panels are 560 pixels wide, so a column is 2.8 pixels. A file of 100 seconds puts
// half a second into each.
constexpr std::size_t columns = 200;  // along time, per file

// Layout, in pixels; a file's panels are placed within its band.
constexpr double page_width = 1100;
constexpr double header_height = 100;
// Bands are stacked by this height below the header: the second file starts at 100 + 260 = 360.
// What a band draws, axis titles included, has to stay within it or it runs into the next file.
constexpr double band_height = 260;
constexpr double note_height = 40;
constexpr double page_bottom = 10;
// Leaves room above the panels for the heading, whose baseline is at 24, and for the marker
// triangles, which reach up to 39.
constexpr double panel_top = 50;
constexpr double histogram_left = 70, histogram_right = 410, histogram_bottom = 205;
constexpr double time_left = 510, time_right = 1070;
// The gap between here and speed_top holds the strip of takes, drawn from 143 to 149. Narrowing it
// makes the strip touch the speed panel.
constexpr double margin_bottom = 140;
constexpr double speed_top = 160, speed_bottom = 205;
constexpr double mark_size = 5;
constexpr double tick_length = 4;
constexpr int wanted_ticks = 5;
constexpr int speed_ticks = 4;  // the speed panel is low

// Margins above this are drawn at the top: a nominal pulse is sure enough.
constexpr double largest_margin_shown = 1;
// The speed axis spans at least this much, so that steady tape looks steady.
constexpr double least_speed_span = 0.02;

constexpr char pulse_colour[] = "#7a9cc6";
constexpr char weak_colour[] = "#d62728";
constexpr char threshold_colour[] = "#d62728";
constexpr char cluster_colour[] = "#2ca02c";
constexpr char mean_colour[] = "#333333";
constexpr char speed_colour[] = "#8e44ad";
constexpr char repaired_colour[] = "#ff7f0e";
constexpr char damage_colour[] = "#8b0000";
constexpr char grid_colour[] = "#e4e4e4";
// Indexed by the take number modulo the count, both in the strip and in the legend, so the two
// agree. With more than six takes the colours repeat.
constexpr const char* take_colours[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#9467bd", "#8c564b", "#e377c2"};
constexpr std::size_t take_colour_count = std::size(take_colours);

constexpr char32_t replacement = 0xFFFD;

// A coordinate or a value on an axis, rounded to one decimal, without a
// trailing ".0".
std::string number(double value) {
  // Rounds before formatting, so that the text is cut from a value already at one decimal: 12.04
  // becomes "12.0" and then "12".
  std::string text = format("%.1f", std::round(value * 10) / 10);
  if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
  // A small negative value such as -0.04 rounds to negative zero, which prints as "-0.0" and is
  // cut to "-0" above.
  return text == "-0" ? "0" : text;
}

// A path command with its numbers.
std::string command(char name, double a) {
  // Path commands can be joined without a separator, as each begins with its letter: "M10 20"
  // followed by "V5" is a valid path.
  std::string text(1, name);
  text += number(a);
  return text;
}
std::string command(char name, double a, double b) {
  std::string text = command(name, a);
  text += ' ';
  text += number(b);
  return text;
}

// Does no range check of its own: xml_text passes it either a character that next_character
// decoded and allowed_in_xml accepted, or the replacement character. U+00B5, for example, takes
// the two-byte branch and gives C2 B5.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The character that starts `text` at `i`, and its length in bytes; none
// for a byte that starts no well-formed UTF-8 sequence.
std::optional<char32_t> next_character(std::string_view text, std::size_t i, std::size_t& length) {
  // Plain char may be signed, and then bytes from 0x80 up would be negative and pass the ASCII
  // test below.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  // Stays 1 on each failing return, so that the caller steps over a single byte and tries again at
  // the next one. The caller must keep `i` inside the text.
  length = 1;
  if (lead < 0x80) return lead;
  std::size_t more = 0;
  char32_t c = 0, least = 0;
  // The lead byte's high bits tell how many continuation bytes follow; `least` is the smallest
  // code point that needs that many. A stray continuation byte, or a lead from 0xF8 up, matches no
  // branch.
  if ((lead & 0xE0) == 0xC0) more = 1, c = lead & 0x1F, least = 0x80;
  else if ((lead & 0xF0) == 0xE0) more = 2, c = lead & 0x0F, least = 0x800;
  else if ((lead & 0xF8) == 0xF0) more = 3, c = lead & 0x07, least = 0x10000;
  else return std::nullopt;
  // The last byte needed is at i + more, so a sequence cut off by the end of the text is refused
  // before anything past it is read.
  if (i + more >= text.size()) return std::nullopt;
  for (std::size_t k = 1; k <= more; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
    c = c << 6 | (byte(i + k) & 0x3F);
  }
  // Refuses overlong forms, values beyond Unicode's range and surrogates. C0 AF, for instance,
  // decodes to 0x2F, which is below the 0x80 that two bytes must reach.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  length = more + 1;
  return c;
}

// Characters XML 1.0 allows.
bool allowed_in_xml(char32_t c) {
  // The last range needs no upper bound here because next_character has already refused anything
  // above 0x10FFFF. U+FFFE and U+FFFF fall between the last two ranges and are refused.
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) || c >= 0x10000;
}

// Round steps of 1, 2 or 5 times a power of ten, about `wanted` of them
// from `low` to `high`.
std::vector<double> ticks(double low, double high, int wanted = wanted_ticks) {
  const double span = high - low;
  // Written as a negation so that a NaN span is caught as well as an empty or reversed one; the
  // logarithm below needs a positive span.
  if (!(span > 0)) return {low};
  const double rough = span / wanted;
  // The largest power of ten not above the rough step. From 0 to 100 with 5 wanted, the rough step
  // is 20 and the power 10.
  const double power = std::pow(10, std::floor(std::log10(rough)));
  double step = power;
  // The factors must rise: the step grows until it is no longer below the rough one. With a rough
  // step of 20 and a power of 10 it stops at 20, giving ticks at 0, 20, 40, 60, 80 and 100.
  for (const double factor : {2.0, 5.0, 10.0})
    if (rough > step) step = power * factor;
  std::vector<double> values;
  // Starts at the first multiple of the step not below `low`. The small tolerance keeps a last
  // tick that accumulated rounding pushed just past `high`, and a value that close to zero is
  // stored as exactly 0.
  for (double v = std::ceil(low / step) * step; v <= high + step * 1e-9; v += step)
    values.push_back(std::abs(v) < step * 1e-9 ? 0 : v);
  return values;
}

// Linear map of [from_low, from_high] onto [to_low, to_high].
struct scale {
  // The target range may run backwards. The vertical scales pass the panel's bottom as to_low,
  // since SVG's y grows downwards.
  double from_low, from_high, to_low, to_high;
  double operator()(double v) const {
    // An empty source range maps everything to to_low instead of dividing by zero, as for a file
    // whose start and end are equal. Values outside the source range are not clamped, so callers
    // clamp where that matters.
    return from_high == from_low ? to_low : to_low + (v - from_low) * (to_high - to_low) / (from_high - from_low);
  }
};

// Collects the document as text in drawing order, so later elements cover earlier ones. Styles,
// attributes and path data go in as they are and must already be valid markup; label alone escapes
// its words. Each open_group needs its close_group, or the document is not well formed.
class svg_writer {
 public:
  std::string text;

  void line(double x1, double y1, double x2, double y2, const std::string& style) {
    text += "<line x1=\"" + number(x1) + "\" y1=\"" + number(y1) + "\" x2=\"" + number(x2) + "\" y2=\"" + number(y2) +
            "\" " + style + "/>\n";
  }
  void label(double x, double y, std::string_view words, const std::string& style = "") {
    text += "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\"" + (style.empty() ? "" : " " + style) + ">" +
            xml_text(words) + "</text>\n";
  }
  // An empty path writes nothing, so callers can pass a series that turned out to have no members,
  // such as the marks of a file without any.
  void path(const std::string& d, const std::string& style) {
    if (!d.empty()) text += "<path d=\"" + d + "\" " + style + "/>\n";
  }
  void open_group(const std::string& attributes) { text += "<g " + attributes + ">\n"; }
  void close_group() { text += "</g>\n"; }

  // A frame with ticks and their labels: `x_ticks` along the bottom, `y_ticks`
  // along the left side, each with its text.
  void axes(double left, double top, double right, double bottom,
            const std::vector<std::pair<double, std::string>>& x_ticks,
            const std::vector<std::pair<double, std::string>>& y_ticks) {
    // Tick positions are already pixels: callers run them through their scale first. The grid is
    // drawn before the frame so that the frame's black outline stays on top at the edges.
    for (const auto& [x, words] : x_ticks) {
      line(x, top, x, bottom, std::string("stroke=\"") + grid_colour + "\"");
      line(x, bottom, x, bottom + tick_length, "stroke=\"#000\"");
      label(x, bottom + 15, words, "text-anchor=\"middle\"");
    }
    for (const auto& [y, words] : y_ticks) {
      line(left, y, right, y, std::string("stroke=\"") + grid_colour + "\"");
      line(left - tick_length, y, left, y, "stroke=\"#000\"");
      // The text sits on its baseline, so it is moved down 4 pixels to look centred on the tick.
      label(left - 6, y + 4, words, "text-anchor=\"end\"");
    }
    text += "<rect x=\"" + number(left) + "\" y=\"" + number(top) + "\" width=\"" + number(right - left) +
            "\" height=\"" + number(bottom - top) + "\" fill=\"none\" stroke=\"#000\"/>\n";
  }
};

// Without fill="none" SVG would fill the open paths in black. `extra` is appended straight after a
// closing quote, so it has to begin with a space, as `dashed` does.
std::string stroke(const char* colour, double width = 1, const char* extra = "") {
  return std::string("fill=\"none\" stroke=\"") + colour + "\" stroke-width=\"" + number(width) + "\"" + extra;
}

constexpr char dashed[] = " stroke-dasharray=\"4 3\"";

// What a column along a file's time gathers.
struct column {
  // Zero samples marks a gap, and the drawing code tests it before using the values below, since
  // `weakest` is then still infinite.
  std::size_t samples = 0;
  double weakest = std::numeric_limits<double>::infinity();
  // Sums while columns_of gathers the samples, averages once it has finished.
  double mean = 0, speed = 0;
  // Flags rather than counts: several marks that fall into one column are drawn as one.
  bool doubtful = false, repaired = false, damage = false;
};

void draw_histogram(svg_writer& svg, const picture_file& f) {
  svg.open_group("class=\"histogram\"");
  // Histogram bins are fractions of the file's own short pulse, so its measured width turns them
  // into microseconds. Thresholds and cluster centres below are in short pulses too: 1.5 with a
  // short pulse of 200 µs is drawn at 300 µs.
  const double bin_us = f.short_us / pulse_summary::bins_per_short;
  const double widest_us = bin_us * pulse_summary::bins;
  const scale x{0, widest_us, histogram_left, histogram_right};
  std::uint32_t most = 0;
  // Wider than the 32-bit counts it adds up, so the total of the bins cannot wrap.
  std::uint64_t pulses = 0;
  for (const std::uint32_t n : f.histogram) most = std::max(most, n), pulses += n;
  // Counts on a log scale: the few pulses that strayed towards the
  // threshold matter more than the thousands that did not.
  const double top_decade = std::ceil(std::log10(std::max<double>(most, 10)));
  // The source range is in decades, not counts. A tallest bin of 2500 gives a top of 4, so the
  // axis ends at 10000; an empty histogram still gets one decade, because the count is raised to
  // 10 before its logarithm is taken.
  const scale y{0, top_decade, histogram_bottom, panel_top};
  std::vector<std::pair<double, std::string>> x_ticks, y_ticks;
  for (const double t : ticks(0, widest_us)) x_ticks.push_back({x(t), number(t)});
  // The first four decades are written out as 1, 10, 100 and 1000, then the labels go on as 1e4,
  // 1e5 and so on.
  for (int d = 0; d <= static_cast<int>(top_decade); ++d)
    y_ticks.push_back({y(d), d < 4 ? number(std::pow(10, d)) : format("1e%d", d)});
  svg.axes(histogram_left, panel_top, histogram_right, histogram_bottom, x_ticks, y_ticks);
  std::string bars;
  const double bar_width = x(bin_us) - x(0);
  for (std::size_t i = 0; i < pulse_summary::bins; ++i) {
    if (f.histogram[i] == 0) continue;
    // log10(1 + n): a single pulse still shows.
    bars += command('M', x(bin_us * static_cast<double>(i)), histogram_bottom);
    // A count of 1 reaches 0.3 of the first decade and a count of 99 reaches the line labelled
    // 100.
    bars += command('V', y(std::log10(1.0 + f.histogram[i])));
  }
  // All bars are one path of vertical strokes. The stroke is a pixel narrower than a bin to leave
  // a gap between neighbours, but never thinner than one pixel.
  svg.path(bars, stroke(pulse_colour, std::max(1.0, bar_width - 1)));
  if (pulses > 0) {
    const double threshold_x = x(f.threshold * f.short_us);
    svg.line(threshold_x, panel_top, threshold_x, histogram_bottom, stroke(threshold_colour, 1.5));
    // The micro sign has to reach xml_text as UTF-8, or it would be replaced there.
    svg.label(threshold_x + 3, panel_top + 12, "threshold " + number(f.threshold * f.short_us) + " \u00b5s",
              std::string("fill=\"") + threshold_colour + "\"");
    // Counts the labels drawn, not the clusters, so that a long cluster without a short one takes
    // the first place under the threshold's label.
    int row = 0;
    for (const auto& [centre, name] : {std::pair{f.short_cluster, "short"}, std::pair{f.long_cluster, "long"}}) {
      // picture_of gives a centre of 0 when no pulse of that kind was counted.
      if (centre == 0) continue;
      const double centre_us = centre * f.short_us;
      svg.line(x(centre_us), panel_top, x(centre_us), histogram_bottom, stroke(cluster_colour, 1.5, dashed));
      svg.label(x(centre_us) + 3, panel_top + 26 + 14 * row++, std::string(name) + " " + number(centre_us) + " \u00b5s",
                std::string("fill=\"") + cluster_colour + "\"");
    }
  } else {
    svg.label((histogram_left + histogram_right) / 2, (panel_top + histogram_bottom) / 2, "no byte pulses read",
              "text-anchor=\"middle\"");
  }
  svg.label((histogram_left + histogram_right) / 2, histogram_bottom + 32, "pulse width (\u00b5s)",
            "text-anchor=\"middle\"");
  svg.label(16, (panel_top + histogram_bottom) / 2, "pulses",
            format("text-anchor=\"middle\" transform=\"rotate(-90 16 %s)\"",
                   number((panel_top + histogram_bottom) / 2).c_str()));
  svg.close_group();
}

// `to_column` maps the file's time onto 0 to `columns`. Samples and marks go through the same
// mapping, so a mark stands above the column holding the samples of its time.
std::vector<column> columns_of(const picture_file& f, const scale& to_column) {
  std::vector<column> out(columns);
  const auto at = [&](double time) {
    const double c = std::floor(to_column(time));
    // The file's very end maps to 200, one past the last column, and times outside the file map
    // further out; they count towards the column at that edge. The clamp comes before the cast
    // because a negative double cannot be converted to an unsigned index.
    return static_cast<std::size_t>(std::clamp(c, 0.0, static_cast<double>(columns - 1)));
  };
  for (const picture_file::sample& s : f.track) {
    column& c = out[at(s.time)];
    ++c.samples;
    c.weakest = std::min(c.weakest, s.weakest);
    c.mean += s.mean;
    c.speed += s.speed;
  }
  // Both divisions depend on the test. A column's means weigh its samples equally, while its
  // weakest margin is the lowest of them.
  for (column& c : out)
    if (c.samples > 0) c.mean /= static_cast<double>(c.samples), c.speed /= static_cast<double>(c.samples);
  for (const picture_mark& m : f.marks) switch (m.what) {
      case picture_mark::kind::doubtful: out[at(m.time)].doubtful = true; break;
      case picture_mark::kind::repaired: out[at(m.time)].repaired = true; break;
      case picture_mark::kind::damage: out[at(m.time)].damage = true; break;
    }
  return out;
}

std::vector<std::pair<double, std::string>> time_ticks(const picture_file& f, const scale& x) {
  std::vector<std::pair<double, std::string>> out;
  for (const double t : ticks(f.start, f.end)) out.push_back({x(t), number(t)});
  return out;
}

// A line through the columns that hold samples, broken where none do.
template <typename value_of>
std::string column_line(const std::vector<column>& cs, double column_width, value_of value) {
  std::string d;
  bool drawing = false;
  for (std::size_t i = 0; i < cs.size(); ++i) {
    if (cs[i].samples == 0) {
      drawing = false;
      continue;
    }
    // Points are placed at column centres: the first is at 510 + 1.4 = 511.4. A new 'M' after a
    // gap keeps the line from bridging a stretch without samples.
    d += command(drawing ? 'L' : 'M', time_left + (static_cast<double>(i) + 0.5) * column_width, value(cs[i]));
    drawing = true;
  }
  return d;
}

void draw_margins(svg_writer& svg, const picture_file& f, const std::vector<column>& cs, const scale& x) {
  svg.open_group("class=\"margins\"");
  const scale y{0, largest_margin_shown, margin_bottom, panel_top};
  std::vector<std::pair<double, std::string>> y_ticks;
  for (const double m : {0.0, 0.5, 1.0}) y_ticks.push_back({y(m), number(m * 100) + "%"});
  std::vector<std::pair<double, std::string>> x_ticks;
  // Same ticks as the speed panel below, but without words: the grid lines of the two panels line
  // up and the times are written once, at the bottom.
  for (const auto& [at, words] : time_ticks(f, x)) x_ticks.push_back({at, ""});
  svg.axes(time_left, panel_top, time_right, margin_bottom, x_ticks, y_ticks);
  const double column_width = (time_right - time_left) / columns;
  // Margins can exceed 1, for a pulse further from the threshold than a nominal one; these end at
  // the panel's top instead of running out of it.
  const auto shown = [&](double m) { return y(std::clamp(m, 0.0, largest_margin_shown)); };
  std::string sure_bars, weak_bars, doubtful, repaired, damage;
  for (std::size_t i = 0; i < cs.size(); ++i) {
    const double centre = time_left + (static_cast<double>(i) + 0.5) * column_width;
    if (cs[i].samples > 0) {
      // The test is strict: a weakest margin of exactly sure_margin is drawn as sure.
      std::string& bars = cs[i].weakest < sure_margin ? weak_bars : sure_bars;
      bars += command('M', centre, margin_bottom);
      bars += command('V', shown(cs[i].weakest));
    }
    // A small triangle above the column, pointing down at it.
    std::string tip = command('M', centre, panel_top - 1);
    // Lower-case commands are relative to the tip: 5 left and 10 up, then 10 to the right, and 'z'
    // closes the triangle back to the tip.
    tip += command('l', -mark_size, -2 * mark_size);
    tip += command('h', 2 * mark_size);
    tip += 'z';
    if (cs[i].doubtful) doubtful += tip;
    if (cs[i].repaired) repaired += tip;
    if (cs[i].damage) damage += command('M', centre, panel_top) + command('V', margin_bottom);
  }
  // The stroke is as wide as a column, so the bars of neighbouring columns touch. The order of the
  // calls from here on sets what covers what: bars first, then the mean, the doubt line, and the
  // marks on top.
  svg.path(sure_bars, stroke(pulse_colour, column_width));
  svg.path(weak_bars, stroke(weak_colour, column_width));
  svg.path(column_line(cs, column_width, [&](const column& c) { return shown(c.mean); }), stroke(mean_colour, 1.2));
  svg.line(time_left, y(sure_margin), time_right, y(sure_margin), stroke(weak_colour, 1, dashed));
  // The percentage comes from sure_margin, so the label follows when that constant changes; at
  // 0.15 it reads 15%.
  svg.label(time_right - 4, y(sure_margin) - 4, "doubtful below " + number(sure_margin * 100) + "%",
            std::string("text-anchor=\"end\" fill=\"") + weak_colour + "\"");
  svg.path(damage, stroke(damage_colour, 2));
  svg.path(repaired, std::string("fill=\"") + repaired_colour + "\"");
  svg.path(doubtful, std::string("fill=\"") + weak_colour + "\"");
  if (f.track.empty())
    svg.label((time_left + time_right) / 2, (panel_top + margin_bottom) / 2, "no bytes read", "text-anchor=\"middle\"");
  svg.label(time_left - 50, (panel_top + margin_bottom) / 2, "margin",
            format("text-anchor=\"middle\" transform=\"rotate(-90 %s %s)\"", number(time_left - 50).c_str(),
                   number((panel_top + margin_bottom) / 2).c_str()));
  svg.close_group();
}

void draw_speed(svg_writer& svg, const picture_file& f, const std::vector<column>& cs, const scale& x) {
  svg.open_group("class=\"speed\"");
  // Reversed infinities: if no column has samples, `low` stays above `high`, which the fallback
  // below recognises.
  double low = std::numeric_limits<double>::infinity(), high = -low;
  for (const column& c : cs)
    if (c.samples > 0) low = std::min(low, c.speed), high = std::max(high, c.speed);
  // With no samples, the speed of the file's measured short pulse stands in, or nominal speed if
  // none was measured, so that the scale gets finite ends.
  if (low > high) low = high = f.short_us > 0 ? nominal_short_us / f.short_us : 1;
  // Widens a narrow range evenly about its middle: a constant speed of 1 gives an axis from 0.99
  // to 1.01.
  if (high - low < least_speed_span) {
    const double middle = (high + low) / 2;
    low = middle - least_speed_span / 2;
    high = middle + least_speed_span / 2;
  }
  const scale y{low, high, speed_bottom, speed_top};
  std::vector<std::pair<double, std::string>> y_ticks;
  // Needs three decimals: number would label both 0.995 and 1.005 as "1".
  for (const double v : ticks(low, high, speed_ticks)) y_ticks.push_back({y(v), format("%.3f", v)});
  svg.axes(time_left, speed_top, time_right, speed_bottom, time_ticks(f, x), y_ticks);
  const double column_width = (time_right - time_left) / columns;
  svg.path(column_line(cs, column_width, [&](const column& c) { return y(c.speed); }), stroke(speed_colour, 1.5));
  svg.label((time_left + time_right) / 2, speed_bottom + 32, "time in the recording (s)", "text-anchor=\"middle\"");
  svg.label(time_left - 50, (speed_top + speed_bottom) / 2, "speed",
            format("text-anchor=\"middle\" transform=\"rotate(-90 %s %s)\"", number(time_left - 50).c_str(),
                   number((speed_top + speed_bottom) / 2).c_str()));
  svg.close_group();
}

void draw_takes(svg_writer& svg, const picture_file& f, const scale& x) {
  svg.open_group("class=\"takes\"");
  for (const picture_take& t : f.takes) {
    // Cuts the stretch to the file's own time, as x does not clamp and a longer one would leave
    // the panel.
    const double left = x(std::max(t.from, f.start)), right = x(std::min(t.to, f.end));
    svg.text += "<rect x=\"" + number(left) + "\" y=\"" + number(margin_bottom + 3) + "\" width=\"" +
                number(std::max(1.0, right - left)) + "\" height=\"6\" fill=\"" +
                take_colours[t.take % take_colour_count] + "\"/>\n";
  }
  svg.close_group();
}

void draw_file(svg_writer& svg, const picture_file& f, std::size_t order, double top, unsigned takes) {
  // The group's translation moves the whole band, so the drawing functions use the same
  // coordinates for each file. `order` counts from 1 and keeps the ids distinct.
  svg.open_group(format("id=\"file-%zu\" transform=\"translate(0 %s)\"", order, number(top).c_str()));
  std::size_t doubtful = 0, repaired = 0;
  for (const picture_mark& m : f.marks) {
    if (m.what == picture_mark::kind::doubtful) ++doubtful;
    if (m.what == picture_mark::kind::repaired) ++repaired;
  }
  std::string heading = f.title + format(", %.3f to %.3f s: ", f.start, f.end) + f.verdict;
  if (doubtful > 0) heading += format("; %zu doubtful byte%s", doubtful, doubtful == 1 ? "" : "s");
  if (repaired > 0) heading += format("; %zu repaired", repaired);
  svg.label(10, 24, heading,
            f.failed ? std::string("font-weight=\"bold\" fill=\"") + weak_colour + "\"" : "font-weight=\"bold\"");
  const scale x{f.start, f.end, time_left, time_right};
  // Computed once and handed to both panels, so the margins and the speed share their columns.
  // Unlike `x`, this scale gives column numbers, not pixels.
  const std::vector<column> cs = columns_of(f, {f.start, f.end, 0, static_cast<double>(columns)});
  draw_histogram(svg, f);
  draw_margins(svg, f, cs, x);
  draw_speed(svg, f, cs, x);
  if (takes > 1) draw_takes(svg, f, x);
  svg.close_group();
}

void draw_legend(svg_writer& svg, unsigned takes) {
  svg.open_group("id=\"legend\" transform=\"translate(10 52)\"");
  double x = 0, y = 0;
  // Draws a swatch at its own origin with its words beside it, then moves on by an estimated
  // width, 7 pixels per byte of text. "speed (1 = nominal)" has 19 characters and takes 22 + 133 +
  // 18 = 173 pixels. Longer or non-ASCII words change the spacing.
  const auto item = [&](const std::string& swatch, const std::string& words) {
    svg.text += "<g transform=\"translate(" + number(x) + " " + number(y) + ")\">" + swatch;
    svg.label(22, 4, words);
    svg.text += "</g>\n";
    x += 22 + 7.0 * static_cast<double>(words.size()) + 18;
    // Starts a new row once the next item would begin beyond 900 pixels. The rows must end above
    // header_height, where the first band starts.
    if (x > page_width - 200) x = 0, y += 20;
  };
  const auto bar = [](const char* colour) {
    return std::string("<rect x=\"0\" y=\"-6\" width=\"16\" height=\"10\" fill=\"") + colour + "\"/>";
  };
  const auto rule = [](const char* colour, const char* extra) {
    return std::string("<line x1=\"0\" y1=\"0\" x2=\"16\" y2=\"0\" ") + stroke(colour, 2, extra) + "/>";
  };
  // Repeats the shape of the marks in draw_margins with fixed numbers, so a change of mark_size
  // has to be made here as well.
  const auto tip = [](const char* colour) {
    return std::string("<path d=\"M8 4l-5 -10h10z\" fill=\"") + colour + "\"/>";
  };
  item(bar(pulse_colour), "pulses of each width");
  item(rule(threshold_colour, ""), "short/long threshold");
  item(rule(cluster_colour, dashed), "mean short and long pulse");
  item(bar(pulse_colour), "weakest byte's margin");
  item(bar(weak_colour), "below the doubt line");
  item(rule(mean_colour, ""), "mean margin");
  item(rule(speed_colour, ""), "speed (1 = nominal)");
  item(tip(weak_colour), "doubtful byte");
  item(tip(repaired_colour), "byte the vote repaired");
  item(rule(damage_colour, ""), "where a block broke");
  // Takes are numbered from 0 inside and from 1 in the words. A single take gets no entry, just as
  // draw_file draws no strip for it.
  for (unsigned t = 0; takes > 1 && t < takes; ++t)
    item(bar(take_colours[t % take_colour_count]), format("take %u", t + 1));
  svg.close_group();
}

}  // namespace

std::string xml_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    const std::optional<char32_t> c = next_character(text, i, length);
    // Advances before the checks, by at least one byte whatever was found, so the loop ends on
    // malformed input too.
    i += length;
    // Each malformed byte turns into one replacement character, as does a well-formed character
    // that XML forbids, such as U+0001. One such character left in would make the whole document
    // unreadable to an XML parser.
    if (!c || !allowed_in_xml(*c)) {
      append_utf8(out, replacement);
      continue;
    }
    // Quotes are escaped too, so the result also fits inside an attribute value.
    switch (*c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: append_utf8(out, *c);
    }
  }
  return out;
}

picture_file picture_of(const found_file& f, double sampling_rate) {
  picture_file p;
  const auto seconds = [&](double frames) { return frames / sampling_rate; };
  // A parser's period covers both halves of a pulse, and the picture shows the width of one half:
  // 16 frames at 40000 frames per second give 200 µs.
  const auto width_us = [&](double period) { return period / 2 / sampling_rate * microseconds; };
  p.start = seconds(f.start_time);
  p.end = seconds(f.end_time);
  p.short_us = width_us(f.short_period);
  // Merges the pulses of both blocks, so the histogram, clusters, threshold and track describe the
  // file as a whole.
  pulse_summary all;
  for (const std::optional<block>* b : {&f.information, &f.data}) {
    if (!*b) continue;
    all.add((*b)->pulses);
    const std::vector<take_range>& supplied = (*b)->supplied;
    // The ranges are half open and the first that holds the index wins. A block not assembled from
    // takes has no ranges, and its marks get take 0.
    const auto take_of = [&](std::size_t index) {
      const auto r = std::find_if(supplied.begin(), supplied.end(),
                                  [&](const take_range& t) { return index >= t.first && index < t.end; });
      return r == supplied.end() ? 0u : r->take;
    };
    for (const doubtful_byte& d : (*b)->doubtful)
      p.marks.push_back({seconds(d.time), picture_mark::kind::doubtful, take_of(d.index)});
    for (const doubtful_byte& d : (*b)->repaired)
      p.marks.push_back({seconds(d.time), picture_mark::kind::repaired, take_of(d.index)});
    // Of a block assembled from takes: the stretch of bytes each take gave.
    // Each byte's start as its reading placed it, else after the one
    // before by their lengths (a reading that kept none).
    const block& k = **b;
    const std::size_t n = k.bytes.size() + checksum_size;
    std::vector<double> starts;  // and the end of the last byte
    // The period measured over the bytes themselves is preferred; the lead-in's serves when there
    // is none.
    const double period = f.byte_period > 0 ? f.byte_period : f.short_period;
    // Runs to n inclusive, so starts[n] is the end of the last byte and a range reaching the
    // block's end has a time to stop at. For an unassembled block the loop does nothing.
    for (std::size_t i = 0; !supplied.empty() && i <= n; ++i)
      starts.push_back(i < k.readings.size() ? k.readings[i].start
                       : i == 0              ? k.first_byte_time
                                             : starts.back() + byte_length(raw_byte(k, i - 1), f.stop_pulses) * period);
    // Ranges that begin past the block are dropped and a longer end is cut to n, which keeps both
    // indices inside `starts`.
    for (const take_range& t : supplied)
      if (t.first < n) p.takes.push_back({seconds(starts[t.first]), seconds(starts[std::min(t.end, n)]), t.take});
    if (!(*b)->good()) p.marks.push_back({seconds((*b)->doubtful_time), picture_mark::kind::damage});
  }
  p.histogram = all.histogram;
  // Speed is the nominal width over the measured one, so shorter pulses mean faster tape: a width
  // of 0.8 times the nominal gives 1.25.
  for (const pulse_summary::point& q : all.track)
    p.track.push_back({seconds(q.time), nominal_short_us / width_us(q.short_period), q.weakest, q.mean});
  // Gives 0 for no pulses, which draw_histogram takes as a cluster not to draw.
  const auto mean = [](double sum, std::uint64_t count) { return count > 0 ? sum / static_cast<double>(count) : 0; };
  const std::uint64_t pulses = all.counts[0] + all.counts[1];
  // Midway between the nominal short and long pulses when no pulse was read.
  constexpr double nominal_threshold = 1.5;
  p.threshold = pulses > 0 ? all.threshold_sum / static_cast<double>(pulses) : nominal_threshold;
  p.short_cluster = mean(all.sums[0], all.counts[0]);
  p.long_cluster = mean(all.sums[1], all.counts[1]);
  return p;
}

std::string tape_svg(const tape_picture& picture) {
  svg_writer svg;
  // Two files make 100 + 520 + 10 = 630 pixels; with none, the note's height takes the place of
  // the bands, giving 150.
  const double height = header_height + (picture.files.empty() ? note_height : 0) +
                        band_height * static_cast<double>(picture.files.size()) + page_bottom;
  svg.text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
             number(page_width) + "\" height=\"" + number(height) + "\" viewBox=\"0 0 " + number(page_width) + " " +
             number(height) + "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  // Written straight into the text, so the recording's name has to be escaped here; the heading
  // below goes through label, which does it itself.
  svg.text += "<title>" + xml_text("beepread: " + picture.recording) + "</title>\n";
  svg.text += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
  svg.open_group("id=\"header\"");
  svg.label(10, 24, "beepread: " + picture.recording, "font-size=\"16\" font-weight=\"bold\"");
  svg.label(
      10, 42,
      format("%.3f s, %zu file%s found", picture.seconds, picture.files.size(), picture.files.size() == 1 ? "" : "s") +
          (picture.takes > 1 ? format(", %u takes", picture.takes) : std::string()) +
          "; pulse widths in \u00b5s, margins from the threshold (0%) to a nominal pulse (100%)");
  svg.close_group();
  draw_legend(svg, picture.takes);
  if (picture.files.empty()) svg.label(10, header_height + 24, picture.note, "font-weight=\"bold\"");
  for (std::size_t i = 0; i < picture.files.size(); ++i)
    draw_file(svg, picture.files[i], i + 1, header_height + band_height * static_cast<double>(i), picture.takes);
  svg.text += "</svg>\n";
  // A member of a local object is not moved implicitly on return, so without the move the whole
  // document would be copied.
  return std::move(svg.text);
}

}  // namespace beepread
