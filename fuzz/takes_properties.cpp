// audio_takes: arbitrary bytes as two takes of one tape, the first two
// bytes giving the length of the first (little-endian, cut to what
// follows), the rest the second. beepread reads them together without a
// crash or a hang; it refuses a take that is not audio with "cannot read
// NAME: REASON", and otherwise every line it would print ends in a
// newline, an outcome that did not fail writes an image, and every image
// written without --force is verified.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "beepread/audio_input.h"
#include "beepread/error.h"
#include "beepread/takes.h"
#include "fuzz/properties.h"

namespace {

constexpr std::size_t length_bytes = 2;

bool line_ends(const std::string& line) { return !line.empty() && line.back() == '\n'; }

bool lines_end(const std::vector<std::string>& lines) { return std::all_of(lines.begin(), lines.end(), line_ends); }

bool lines_end(const std::vector<diagnostics::message>& messages) {
  return std::all_of(messages.begin(), messages.end(), [](const diagnostics::message& m) { return line_ends(m.text); });
}

}  // namespace

namespace fuzz {

std::string check_audio_takes(const std::uint8_t* data, std::size_t size) {
  if (size < length_bytes) return "";
  const std::size_t rest = size - length_bytes;
  const std::size_t first = std::min<std::size_t>(data[0] | data[1] << 8, rest);
  beepread::options o;
  o.recordings = {"one.wav", "two.wav"};
  o.recording = o.recordings.front();
  o.output = "out.mzt";
  try {
    beepread::audio_input one(o.recordings[0], data + length_bytes, first);
    beepread::audio_input two(o.recordings[1], data + length_bytes + first, rest - first);
    const beepread::outcome result = beepread::read_takes({&one, &two}, o, false);
    if (!lines_end(result.report) || !lines_end(result.messages) || !lines_end(result.closing_notes))
      return "a line without its newline";
    if (!result.failed && result.images.empty()) return "success without an image";
    for (const beepread::image& i : result.images)
      if (!i.verified) return "an image not verified written without --force";
  } catch (const beepread::error& e) {
    const std::string message = e.what();
    if (message.rfind("cannot read one.wav: ", 0) != 0 && message.rfind("cannot read two.wav: ", 0) != 0)
      return "unexpected message: " + message;
  }
  return "";
}

}  // namespace fuzz
