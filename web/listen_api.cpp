// The listener: beepread's stream reader on frames as they are captured,
// each verified file handed out as it settles, and at the end the whole
// capture judged as beepread judges a recording.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "beepread/error.h"
#include "beepread/options.h"
#include "beepread/recording.h"
#include "beepread/report.h"
#include "beepread/stream_reader.h"
#include "web/tool_result.h"

struct tape_listener {
  beepread::options o;
  double rate = 0;
  unsigned channels = 0;
  std::optional<beepread::stream_reader> reader;
  std::string failure;  // the options or the channels were wrong: nothing is read
  std::vector<beepread::decoded_file> found;
  std::vector<double> gaps;  // frames at which audio was lost
  std::string picture;       // --report: drawn once, at the end
};

namespace tapetools {

namespace {

constexpr char output_folder[] = "recording";
// How far before a failed block's first byte (its tape mark) and after its
// first doubtful one a gap may lie and still be what broke it (a gap is
// noticed a little after the audio went), and where a block is missing, how
// far its lead-in reaches.
constexpr double gap_lead_seconds = 0.5;
constexpr double gap_reach_seconds = 0.3;
constexpr double missing_block_seconds = 8;

bool whole_and_good(const beepread::found_file& f, bool data_only) {
  return f.data && f.data->good() && (data_only || (f.information && f.information->good()));
}

std::string lost_audio(double seconds) {
  char text[128];
  std::snprintf(text, sizeof text, "audio was lost at %.1f s; close other programs and play it again\n", seconds);
  return text;
}

// The first gap that could have broken a block of the file that failed:
// one from the tape mark before a failed block to its first doubtful byte,
// or in the lead-in where a missing data block should have been.
std::optional<double> gap_in(const tape_listener& l, const beepread::found_file& f) {
  const double before = gap_lead_seconds * l.rate, after = gap_reach_seconds * l.rate;
  std::vector<std::pair<double, double>> spans;
  for (const std::optional<beepread::block>* b : {&f.information, &f.data})
    if (*b && !(*b)->good()) spans.push_back({(*b)->first_byte_time - before, (*b)->doubtful_time + after});
  if (!f.data) spans.push_back({f.end_time, f.end_time + missing_block_seconds * l.rate});
  if (!l.o.data_only && !f.information && f.data)
    spans.push_back({f.start_time - missing_block_seconds * l.rate, f.start_time});
  for (const double gap : l.gaps)
    for (const auto& [from, to] : spans)
      if (gap >= from && gap <= to) return gap;
  return std::nullopt;
}

// A file for the page, under its own name, as in a folder.
diagnostics::output_file file_of(const beepread::image& image) {
  return {
      std::filesystem::path(image.path).filename().string(), {image.bytes.begin(), image.bytes.end()}, image.verified};
}

void start(tape_listener& l, std::vector<std::string> args, const std::string& name) {
  args.insert(args.end(), {"--", name, output_folder});
  try {
    l.o = beepread::scan_options(args);
    // Each feed judges the capture so far; only the end draws it.
    l.picture = std::exchange(l.o.report, {});
    beepread::check_channel(l.o, l.channels);
    l.reader.emplace(l.rate, l.channels, l.o.channel, l.o.data_only);
  } catch (const beepread::error& error) {
    l.failure = error.what();
  }
}

// The verified files among those just settled, named by their order, as
// the whole capture so far is judged.
void take_settled(tape_listener& l, tool_result& result) {
  std::size_t good = 0;
  for (beepread::decoded_file& d : l.reader->take_settled()) {
    if (whole_and_good(d.file, l.o.data_only)) ++good;
    l.found.push_back(std::move(d));
  }
  if (good == 0) return;
  const beepread::outcome judged = beepread::judge(l.found, l.o, {l.rate, l.channels, l.reader->frames()}, true);
  for (auto image = judged.images.end() - static_cast<std::ptrdiff_t>(good); image != judged.images.end(); ++image)
    result.files.push_back(file_of(*image));
}

void finish(tape_listener& l, tool_result& result) {
  if (!l.failure.empty()) {
    result.fail(l.failure);
    return;
  }
  for (beepread::decoded_file& d : l.reader->finish()) l.found.push_back(std::move(d));
  beepread::options o = l.o;
  o.report = l.picture;
  const beepread::outcome judged = beepread::judge(l.found, o, {l.rate, l.channels, l.reader->frames()}, true);
  const bool warnings_pass = report_warnings(result, "beepread", judged.warnings, l.o.warnings);
  for (const diagnostics::message& line : judged.messages) result.messages.push_back(line);
  // A file that failed where audio was lost: the capture, not the tape.
  for (const beepread::decoded_file& d : l.found) {
    if (whole_and_good(d.file, l.o.data_only)) continue;
    if (const std::optional<double> gap = gap_in(l, d.file))
      result.say(lost_audio(*gap / l.rate), diagnostics::message_kind::note);
  }
  // As beepread's run gives them: the picture first, failed or not.
  if (judged.picture) result.files.push_back(file_of(*judged.picture));
  if (!warnings_pass) return;
  for (const beepread::image& image : judged.images) result.files.push_back(file_of(image));
  if (judged.failed) result.status = 1;
}

}  // namespace

}  // namespace tapetools

extern "C" tape_listener* listen_start(double rate, int channels, const char* const* options, int option_count,
                                       const char* name) {
  try {
    auto* listener = new tape_listener;
    listener->rate = rate;
    listener->channels = static_cast<unsigned>(channels);
    tapetools::start(*listener, tapetools::words(options, option_count), name);
    return listener;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

extern "C" tool_result* listen_feed(tape_listener* listener, const float* samples, size_t frames) {
  return tapetools::run([&](tool_result& result) {
    if (!listener->failure.empty()) return result.fail(listener->failure);
    listener->reader->feed(samples, frames);
    tapetools::take_settled(*listener, result);
    return &result;
  });
}

extern "C" void listen_gap(tape_listener* listener, double frame) { listener->gaps.push_back(frame); }

extern "C" tool_result* listen_finish(tape_listener* listener) {
  tool_result* result = tapetools::run([&](tool_result& r) {
    tapetools::finish(*listener, r);
    return &r;
  });
  delete listener;
  return result;
}
