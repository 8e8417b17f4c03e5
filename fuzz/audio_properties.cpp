// audio_decode: arbitrary bytes as a recording. Whatever libsndfile makes of
// them, beepread either refuses them with "cannot read NAME: REASON" or
// decodes them to the end, in both modes, without a crash or a hang, and
// every block it reports lies within the recording.
#include <string>
#include <vector>

#include "audio_input.h"
#include "decoder.h"
#include "error.h"
#include "properties.h"

namespace {

constexpr std::size_t chunk_frames = 1024;
constexpr std::int64_t largest_frames = 1 << 20;  // a header may claim far more than the bytes hold

std::string check_mode(const std::uint8_t* data, std::size_t size, bool data_only) {
  const std::string name = "fuzz.wav";
  try {
    beepread::audio_input audio(name, data, size);
    beepread::decoder reader(audio.sampling_rate(), audio.channels(), -1, data_only);
    std::vector<float> buffer(chunk_frames * audio.channels());
    std::int64_t frames = 0;
    while (frames < largest_frames) {
      const std::size_t got = audio.read(buffer.data(), chunk_frames);
      if (got == 0) break;
      reader.feed(buffer.data(), got);
      frames += static_cast<std::int64_t>(got);
    }
    for (const beepread::decoded_file& d : reader.finish()) {
      if (d.file.start_time < -1 || d.file.end_time > static_cast<double>(frames) + 1)
        return "a file outside the recording";
      if (d.channel >= audio.channels()) return "a file on a channel the recording lacks";
    }
  } catch (const beepread::error& e) {
    const std::string message = e.what();
    if (message.rfind("cannot read " + name + ": ", 0) != 0 || message.back() != '\n')
      return "unexpected message: " + message;
  }
  return "";
}

}  // namespace

namespace fuzz {

std::string check_audio_decode(const std::uint8_t* data, std::size_t size) {
  for (bool data_only : {false, true}) {
    const std::string violation = check_mode(data, size, data_only);
    if (!violation.empty()) return violation;
  }
  return "";
}

}  // namespace fuzz
