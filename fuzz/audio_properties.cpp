// audio_decode: arbitrary bytes as a recording, read as the program reads
// it: through the build's audio reader, every pass of the decoder and the
// judgement of what was found. beepread either refuses the bytes with
// "cannot read NAME: REASON" or decodes them to the end, in both modes,
// without a crash or a hang; every block it reports lies within the
// recording, and every line it would print ends in a newline. The WAV reader
// on its own does the same and never yields more frames than the bytes hold.
// The fuzz build reads WAV only, through beepread's own reader, as Windows
// and the page do.
#include <algorithm>
#include <string>
#include <vector>

#include "beepread/audio_input.h"
#include "beepread/error.h"
#include "beepread/options.h"
#include "beepread/recording.h"
#include "beepread/report.h"
#include "beepread/wav_reader.h"
#include "fuzz/properties.h"

namespace {

constexpr std::size_t chunk_frames = 1024;
constexpr char recording_name[] = "fuzz.wav";

bool is_read_message(const std::string& message) {
  return message.rfind(std::string("cannot read ") + recording_name + ": ", 0) == 0 && message.back() == '\n';
}

bool is_line(const std::string& text) { return !text.empty() && text.back() == '\n'; }

std::string check_wav_reader(const std::uint8_t* data, std::size_t size) {
  try {
    beepread::wav_reader reader(recording_name, beepread::byte_source(data, size));
    const beepread::wav_format& f = reader.format();
    if (f.channels == 0 || f.rate == 0 || f.sample_bytes == 0) return "a WAV format without samples";
    if (reader.frames() * f.frame_bytes() > static_cast<std::int64_t>(size)) return "more frames than bytes";
    std::vector<float> buffer(chunk_frames * f.channels);
    std::int64_t frames = 0;
    while (const std::size_t got = reader.read(buffer.data(), chunk_frames)) frames += static_cast<std::int64_t>(got);
    if (frames != reader.frames()) return "a frame count the samples do not match";
  } catch (const beepread::error& e) {
    if (!is_read_message(e.what())) return std::string("unexpected message: ") + e.what();
  }
  return "";
}

std::string check_outcome(const beepread::outcome& result) {
  for (const auto* lines : {&result.report, &result.closing_notes})
    for (const std::string& line : *lines)
      if (!is_line(line)) return "a message without its newline: " + line;
  for (const diagnostics::message& m : result.messages)
    if (!is_line(m.text)) return "a message without its newline: " + m.text;
  return "";
}

// `to_directory` as `beepread -v [-d] fuzz.wav dir/`, else to one file.
std::string check_mode(const std::uint8_t* data, std::size_t size, bool data_only, bool to_directory) {
  beepread::options o;
  o.data_only = data_only;
  o.verbose = to_directory;
  o.recording = recording_name;
  o.output = to_directory ? "dir" : "out.mzt";
  try {
    beepread::audio_input audio(recording_name, data, size);
    std::int64_t frames = 0;
    const std::vector<beepread::decoded_file> found =
        beepread::read_recording(audio, o, [&](std::int64_t done) { frames = std::max(frames, done); });
    for (const beepread::decoded_file& d : found) {
      if (d.file.start_time < -1 || d.file.end_time > static_cast<double>(frames) + 1)
        return "a file outside the recording";
      if (d.channel >= audio.channels()) return "a file on a channel the recording lacks";
    }
    return check_outcome(
        beepread::judge(found, o, {audio.sampling_rate(), audio.channels(), audio.frames()}, to_directory));
  } catch (const beepread::error& e) {
    if (!is_read_message(e.what())) return std::string("unexpected message: ") + e.what();
  }
  return "";
}

}  // namespace

namespace fuzz {

std::string check_audio_decode(const std::uint8_t* data, std::size_t size) {
  if (std::string violation = check_wav_reader(data, size); !violation.empty()) return violation;
  for (const bool data_only : {false, true}) {
    if (std::string violation = check_mode(data, size, data_only, data_only); !violation.empty()) return violation;
  }
  return "";
}

}  // namespace fuzz
