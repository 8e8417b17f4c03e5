// beepread: finds every file in a recording of a cassette and gives back
// its tape image, with both blocks verified.
#include <cstdio>
#include <string>
#include <vector>

#include "audio_input.h"
#include "decoder.h"
#include "error.h"
#include "image_output.h"
#include "options.h"
#include "report.h"

namespace {

using namespace beepread;

constexpr std::size_t chunk_frames = 4096;
constexpr double progress_after_seconds = 60;
constexpr int progress_width = 40;

void show_progress(std::int64_t done, std::int64_t total) {
  const int percent = static_cast<int>(done * 100 / total);
  const int filled = static_cast<int>(done * progress_width / total);
  std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(filled, '#').c_str(),
               std::string(progress_width - filled, ' ').c_str(), percent);
}

std::vector<decoded_file> read_recording(audio_input& audio, const options& o) {
  if (o.channel >= static_cast<int>(audio.channels()))
    throw error(o.recording + " has no right channel\n");
  decoder reader(audio.sampling_rate(), audio.channels(), o.channel, o.data_only);
  std::vector<float> buffer(chunk_frames * audio.channels());
  const std::int64_t total = audio.frames();
  const bool progress = standard_error_is_terminal() && total > 0 &&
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
  return reader.finish();
}

int run(const options& o) {
  const bool to_directory = is_directory(o.recording == o.output ? "" : o.output);
  if (o.output == "-" && standard_output_is_terminal())
    throw error("cannot write binary data to a terminal\n");
  audio_input audio(o.recording);
  const std::vector<decoded_file> found = read_recording(audio, o);
  const outcome result = judge(found, o, {audio.sampling_rate(), audio.channels(), audio.frames()}, to_directory);
  for (const std::string& line : result.report) std::fputs(line.c_str(), stderr);
  for (const std::string& line : result.messages) std::fputs(line.c_str(), stderr);
  for (const image& out : result.images) {
    if (out.path != "-" && same_file(o.recording, out.path)) throw error("cannot open " + out.path + "\n");
    if (!write_image(out.path, out.bytes)) throw error("cannot write " + out.path + "\n");
  }
  return result.failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const options o = scan_options(std::vector<std::string>(argv + 1, argv + argc));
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
