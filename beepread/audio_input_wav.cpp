// The WAV reader behind the audio_input interface, for systems without
// libsndfile.
#include <cerrno>
#include <cstring>
#include <optional>

#include "beepread/audio_input.h"
#include "beepread/error.h"
#include "platform/files.h"
#include "beepread/wav_reader.h"

namespace beepread {

// Holds what is needed to start again: either an open stream or the bytes in memory. The null
// stream tells start() and rewind() which of the two it is.
struct audio_input::state {
  std::FILE* stream = nullptr;  // none for a recording in memory
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  std::optional<wav_reader> reader;

  ~state() { platform::close_input(stream); }
  // A reader at the first sample.
  void start(const std::string& name) {
    reader.reset();
    if (stream) reader.emplace(name, byte_source(stream, platform::regular_file_size(stream)));
    else reader.emplace(name, byte_source(data, size));
  }
};

audio_input::audio_input(const std::string& name) : name_(name), state_(std::make_unique<state>()) {
  switch (platform::open_input(name, state_->stream)) {
    case platform::open_result::opened: break;
    // errno is used at once, before another call can change it. The throw still releases the
    // stream through state_, which is already constructed.
    case platform::open_result::cannot_open: throw error("cannot read " + name + ": " + std::strerror(errno) + "\n");
    case platform::open_result::cannot_read: throw error("cannot read " + name + ": it is a directory\n");
  }
  // Standard input is read as it comes, even when it is a file.
  seekable_ = name != "-" && platform::regular_file_size(state_->stream).has_value();
  // Must come before take_properties, which dereferences the reader.
  state_->start(name_);
  take_properties();
}

audio_input::audio_input(const std::string& name, const unsigned char* data, std::size_t size)
    : name_(name), state_(std::make_unique<state>()) {
  // Only the pointer is kept, so the caller's bytes must outlive this object; rewind reads them
  // again.
  state_->data = data;
  state_->size = size;
  seekable_ = true;
  state_->start(name_);
  take_properties();
}

// Defaulted here because unique_ptr needs the complete state type to delete it.
audio_input::~audio_input() = default;

const char* audio_input::readable_formats() { return "WAV file (this build reads WAV only)"; }

void audio_input::take_properties() {
  const wav_format& f = state_->reader->format();
  rate_ = f.rate;
  channels_ = f.channels;
  frames_ = state_->reader->frames();
}

void audio_input::rewind() {
  // A recording in memory has no stream and skips this. For a stream, seekable_ is tested first,
  // so no seek is tried on a pipe or on standard input, even one redirected from a file.
  if (state_->stream && (!seekable_ || std::fseek(state_->stream, 0, SEEK_SET) != 0))
    throw error("cannot read " + name_ + ": cannot go back to the start\n");
  // The new reader begins at the stream's current position, hence the seek before it. The rate,
  // channels and length taken at construction are kept.
  state_->start(name_);
}

std::size_t audio_input::read(float* buffer, std::size_t frames) { return state_->reader->read(buffer, frames); }

}  // namespace beepread
