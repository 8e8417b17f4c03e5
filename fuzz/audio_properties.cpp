// audio_decode: arbitrary bytes as a recording. Whatever the build's audio
// reader makes of them, beepread either refuses them with "cannot read NAME:
// REASON" or decodes them to the end, in both modes, without a crash or a
// hang, and every block it reports lies within the recording. The WAV reader
// on its own does the same and never yields more frames than the bytes hold.
#include <string>
#include <vector>

#include "beepread/audio_input.h"
#include "beepread/decoder.h"
#include "beepread/error.h"
#include "fuzz/properties.h"
#include "beepread/wav_reader.h"

namespace {

constexpr std::size_t chunk_frames = 1024;
constexpr std::int64_t largest_frames = 1 << 20;  // a header may claim far more than the bytes hold

bool is_read_message(const std::string& message, const std::string& name) {
  return message.rfind("cannot read " + name + ": ", 0) == 0 && message.back() == '\n';
}

std::string check_wav_reader(const std::uint8_t* data, std::size_t size) {
  const std::string name = "fuzz.wav";
  try {
    beepread::wav_reader reader(name, beepread::byte_source(data, size));
    const beepread::wav_format& f = reader.format();
    if (f.channels == 0 || f.rate == 0 || f.sample_bytes == 0) return "a WAV format without samples";
    if (reader.frames() * f.frame_bytes() > static_cast<std::int64_t>(size)) return "more frames than bytes";
    std::vector<float> buffer(chunk_frames * f.channels);
    std::int64_t frames = 0;
    while (const std::size_t got = reader.read(buffer.data(), chunk_frames)) frames += static_cast<std::int64_t>(got);
    if (frames != reader.frames()) return "a frame count the samples do not match";
  } catch (const beepread::error& e) {
    if (!is_read_message(e.what(), name)) return std::string("unexpected message: ") + e.what();
  }
  return "";
}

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
    if (!is_read_message(e.what(), name)) return std::string("unexpected message: ") + e.what();
  }
  return "";
}

}  // namespace

namespace fuzz {

std::string check_audio_decode(const std::uint8_t* data, std::size_t size) {
  if (std::string violation = check_wav_reader(data, size); !violation.empty()) return violation;
  for (bool data_only : {false, true}) {
    const std::string violation = check_mode(data, size, data_only);
    if (!violation.empty()) return violation;
  }
  return "";
}

}  // namespace fuzz
