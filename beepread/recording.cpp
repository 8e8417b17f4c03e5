// The passes of a recording through the decoder.
#include "beepread/recording.h"

#include "beepread/error.h"

namespace beepread {

namespace {

// Each pass runs the whole input through a fresh decoder, so nothing carries over from one to the
// next. A pass that settles ends the search; otherwise its files are dropped and the input
// rewound. Input that can't seek gets a single pass with every reading.
constexpr std::size_t chunk_frames = 16384;

// One pass with the readings given; `settled` tells whether the other
// readings could have found more.
std::vector<decoded_file> read_pass(audio_input& audio, const options& o, readings which,
                                    const progress_callback& progress, bool resume, bool& settled,
                                    lead_in_signs* signs) {
  decoder reader(audio.sampling_rate(), audio.channels(), o.channel, o.data_only, which, resume);
  std::vector<float> buffer(chunk_frames * audio.channels());
  std::int64_t done = 0;
  // A read of 0 frames ends the pass; `got` may be less than a full buffer, so only that many
  // frames are fed and counted.
  while (const std::size_t got = audio.read(buffer.data(), chunk_frames)) {
    reader.feed(buffer.data(), got);
    done += static_cast<std::int64_t>(got);
    if (progress) progress(done);
  }
  std::vector<decoded_file> found = reader.finish();
  settled = reader.settled();
  if (signs) *signs = reader.signs();
  return found;
}

}  // namespace

void check_channel(const options& o, unsigned channels) {
  // Channels count from 0: with one channel, 0 passes and 1 throws.
  if (o.channel >= static_cast<int>(channels)) throw error(o.recording + " has no right channel\n");
}

std::vector<decoded_file> read_recording(audio_input& audio, const options& o, const progress_callback& progress,
                                         bool resume_after_break, lead_in_signs* signs) {
  check_channel(o, audio.channels());
  bool settled = false;
  if (audio.seekable()) {
    for (const readings which : {readings::plain, readings::first}) {
      std::vector<decoded_file> found = read_pass(audio, o, which, progress, resume_after_break, settled, signs);
      if (settled) return found;
      // Also needed after the second try, since the pass below must start at the first frame.
      audio.rewind();
    }
  }
  return read_pass(audio, o, readings::every, progress, resume_after_break, settled, signs);
}

}  // namespace beepread
