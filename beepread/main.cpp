// beepread: finds every file in a recording of a cassette and gives back
// its tape image, with both blocks verified.
#include <cstdio>
#include <string>
#include <vector>

#include "audio_input.h"
#include "decoder.h"
#include "diagnostics.h"
#include "error.h"
#include "files.h"
#include "options.h"
#include "report.h"

namespace {

using namespace beepread;

constexpr std::size_t chunk_frames = 16384;
constexpr double progress_after_seconds = 60;
constexpr int progress_width = 40;

void show_progress(std::int64_t done, std::int64_t total) {
  const int filled = static_cast<int>(done * progress_width / total);
  std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(filled, '#').c_str(),
               std::string(progress_width - filled, ' ').c_str(), static_cast<int>(done * 100 / total));
}

// One pass through the recording with the readings given; `settled` tells
// whether the other readings could have found more.
std::vector<decoded_file> read_recording(audio_input& audio, const options& o, readings which, bool& settled) {
  decoder reader(audio.sampling_rate(), audio.channels(), o.channel, o.data_only, which);
  std::vector<float> buffer(chunk_frames * audio.channels());
  const std::int64_t total = audio.frames();
  // A bar only where someone watches, and only when the wait is long.
  const bool progress = platform::is_terminal(stderr) && total > 0 &&
                        static_cast<double>(total) / audio.sampling_rate() > progress_after_seconds;
  std::int64_t done = 0;
  int shown = -1;
  while (const std::size_t got = audio.read(buffer.data(), chunk_frames)) {
    reader.feed(buffer.data(), got);
    done += static_cast<std::int64_t>(got);
    if (progress && static_cast<int>(done * 100 / total) != shown) {
      shown = static_cast<int>(done * 100 / total);
      show_progress(std::min(done, total), total);
    }
  }
  if (progress) std::fprintf(stderr, "\r%*s\r", progress_width + 7, "");
  std::vector<decoded_file> found = reader.finish();
  settled = reader.settled();
  return found;
}

// A recording that can be read twice is read first the cheap way, and again
// with every reading only when that left something undecoded.
std::vector<decoded_file> read_recording(audio_input& audio, const options& o) {
  if (o.channel >= static_cast<int>(audio.channels())) throw error(o.recording + " has no right channel\n");
  bool settled = false;
  if (audio.seekable()) {
    std::vector<decoded_file> found = read_recording(audio, o, readings::first, settled);
    if (settled) return found;
    audio.rewind();
  }
  return read_recording(audio, o, readings::every, settled);
}

// Whether `name` is the recording itself.
bool names_recording(const std::string& recording, const std::string& name) {
  std::FILE* in = nullptr;
  if (platform::open_input(recording, in) != platform::open_result::opened) return false;
  const auto identity = platform::identify(in);
  platform::close_input(in);
  return identity && platform::names_file(name, *identity);
}

int run(const options& o) {
  const bool to_directory = o.output != "-" && platform::is_directory(o.output);
  if (o.output == "-" && platform::is_terminal(stdout)) throw error("cannot write binary data to a terminal\n");
  audio_input audio(o.recording);
  const std::vector<decoded_file> found = read_recording(audio, o);
  const outcome result = judge(found, o, {audio.sampling_rate(), audio.channels(), audio.frames()}, to_directory);
  for (const std::string& line : result.report) std::fputs(line.c_str(), stderr);
  const bool warnings_pass = diagnostics::issue_warnings(stderr, "beepread", result.warnings, o.warnings);
  for (const std::string& line : result.messages) std::fputs(line.c_str(), stderr);
  if (!warnings_pass) return 1;
  for (const image& out : result.images) {
    if (out.path != "-" && names_recording(o.recording, out.path)) throw error("cannot open " + out.path + "\n");
    if (out.path == "-") platform::set_binary_mode(stdout);
    switch (platform::write_whole_file(out.path, out.bytes.data(), out.bytes.size())) {
      case platform::write_result::written:
        break;
      case platform::write_result::cannot_open:
        throw error("cannot open " + out.path + "\n");
      case platform::write_result::cannot_write:
        throw error("cannot write " + out.path + "\n");
    }
  }
  return result.failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Messages end in a bare LF and images pass unchanged on every system.
  platform::use_binary_standard_streams();
  try {
    const std::vector<std::string> arguments = platform::arguments(argc, argv);
    const options o = scan_options(std::vector<std::string>(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end()));
    if (o.action != command::decode) {
      std::fputs((o.action == command::help ? usage_text() : version_text()).c_str(), stdout);
      return 0;
    }
    return run(o);
  } catch (const error& e) {
    std::fputs(e.what(), stderr);
    return 1;
  }
}
