// libsndfile behind the audio_input interface.
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "beepread/audio_input.h"
#include "beepread/error.h"

namespace beepread {

namespace {

// A recording in memory and the place libsndfile reads next.
struct memory_view {
  const unsigned char* data;
  sf_count_t size, position;
};

constexpr float integer_scale = 1.0f / 32768;  // full scale of a 16-bit sample, as libsndfile's floats

// Encodings that libsndfile reads as 16-bit integers without losing a bit.
bool fits_16_bits(int format) {
  const int encoding = format & SF_FORMAT_SUBMASK;
  return encoding == SF_FORMAT_PCM_S8 || encoding == SF_FORMAT_PCM_U8 || encoding == SF_FORMAT_PCM_16;
}

// libsndfile's calls for a recording in memory; `user` is the memory_view.
sf_count_t memory_length(void* user) { return static_cast<memory_view*>(user)->size; }

sf_count_t memory_seek(sf_count_t offset, int whence, void* user) {
  auto* m = static_cast<memory_view*>(user);
  const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->position : m->size;
  const sf_count_t target = base + offset;
  if (target < 0 || target > m->size) return -1;
  return m->position = target;
}

sf_count_t memory_read(void* buffer, sf_count_t count, void* user) {
  auto* m = static_cast<memory_view*>(user);
  const sf_count_t n = std::min(count, m->size - m->position);
  if (n <= 0) return 0;
  std::memcpy(buffer, m->data + m->position, static_cast<std::size_t>(n));
  m->position += n;
  return n;
}

sf_count_t memory_write(const void*, sf_count_t, void*) { return 0; }
sf_count_t memory_tell(void* user) { return static_cast<memory_view*>(user)->position; }

}  // namespace

struct audio_input::state {
  memory_view memory{};
  SNDFILE* file = nullptr;
  SF_INFO info{};
  // Samples of 16 bits or fewer are read as integers, which libsndfile
  // hands over without a conversion of its own, and scaled here.
  bool integer = false;
  std::vector<short> integers;
  ~state() {
    if (file) sf_close(file);
  }
};

audio_input::audio_input(const std::string& name) : name_(name), state_(std::make_unique<state>()) {
  state_->file = name == "-" ? sf_open_fd(STDIN_FILENO, SFM_READ, &state_->info, SF_FALSE)
                             : sf_open(name.c_str(), SFM_READ, &state_->info);
  take_properties();
}

audio_input::audio_input(const std::string& name, const unsigned char* data, std::size_t size)
    : name_(name), state_(std::make_unique<state>()) {
  static SF_VIRTUAL_IO calls{memory_length, memory_seek, memory_read, memory_write, memory_tell};
  state_->memory = memory_view{data, static_cast<sf_count_t>(size), 0};
  state_->file = sf_open_virtual(&calls, SFM_READ, &state_->info, &state_->memory);
  take_properties();
}

audio_input::~audio_input() = default;

const char* audio_input::readable_formats() { return "WAV, FLAC, AIFF or other audio file"; }

void audio_input::take_properties() {
  if (!state_->file) throw error("cannot read " + name_ + ": " + sf_strerror(nullptr) + "\n");
  const SF_INFO& info = state_->info;
  if (info.samplerate <= 0 || info.channels <= 0)
    throw error("cannot read " + name_ + ": no sampling rate or channels\n");
  rate_ = info.samplerate;
  channels_ = static_cast<unsigned>(info.channels);
  // A stream of unknown length reports the largest count it could hold.
  const bool known = info.frames > 0 && info.frames < std::numeric_limits<sf_count_t>::max() / 2;
  frames_ = known ? static_cast<std::int64_t>(info.frames) : -1;
  seekable_ = info.seekable != 0;
  state_->integer = fits_16_bits(info.format);
}

void audio_input::rewind() {
  if (sf_seek(state_->file, 0, SEEK_SET) != 0)
    throw error("cannot read " + name_ + ": " + sf_strerror(state_->file) + "\n");
}

std::size_t audio_input::read(float* buffer, std::size_t frames) {
  sf_count_t got = 0;
  if (state_->integer) {
    state_->integers.resize(frames * channels_);
    got = sf_readf_short(state_->file, state_->integers.data(), static_cast<sf_count_t>(frames));
    const std::size_t samples = got > 0 ? static_cast<std::size_t>(got) * channels_ : 0;
    for (std::size_t i = 0; i < samples; ++i) buffer[i] = state_->integers[i] * integer_scale;
  } else {
    got = sf_readf_float(state_->file, buffer, static_cast<sf_count_t>(frames));
  }
  if (got < 0 || (got == 0 && sf_error(state_->file) != SF_ERR_NO_ERROR))
    throw error("cannot read " + name_ + ": " + sf_strerror(state_->file) + "\n");
  return static_cast<std::size_t>(got);
}

}  // namespace beepread
