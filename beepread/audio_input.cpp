// libsndfile behind the audio_input interface.
#include "audio_input.h"

#include <sndfile.h>
#include <unistd.h>

#include <limits>

#include "error.h"

namespace beepread {

namespace {

SNDFILE* handle(void* file) { return static_cast<SNDFILE*>(file); }

}  // namespace

audio_input::audio_input(const std::string& name) : name_(name) {
  SF_INFO info{};
  // SF_FALSE leaves the descriptor of standard input open when the file is closed.
  SNDFILE* file = name == "-" ? sf_open_fd(STDIN_FILENO, SFM_READ, &info, SF_FALSE)
                              : sf_open(name.c_str(), SFM_READ, &info);
  // There is no handle to ask after a failed open, so the null pointer fetches the library's own
  // last error.
  if (!file) throw error("cannot read " + name + ": " + sf_strerror(nullptr) + "\n");
  file_ = file;
  // The destructor does not run for a constructor that throws, so the file has to be closed here.
  if (info.samplerate <= 0 || info.channels <= 0) {
    sf_close(file);
    file_ = nullptr;
    throw error("cannot read " + name + ": no sampling rate or channels\n");
  }
  rate_ = info.samplerate;
  channels_ = static_cast<unsigned>(info.channels);
  // A stream of unknown length reports the largest count it could hold.
  const bool known = info.frames > 0 && info.frames < std::numeric_limits<sf_count_t>::max() / 2;
  // A count of zero is also reported as -1, like an unknown length.
  frames_ = known ? static_cast<std::int64_t>(info.frames) : -1;
}

audio_input::~audio_input() {
  if (file_) sf_close(handle(file_));
}

std::size_t audio_input::read(float* buffer, std::size_t frames) {
  const sf_count_t got = sf_readf_float(handle(file_), buffer, static_cast<sf_count_t>(frames));
  // A count of zero is the end of the recording only if the library holds no error.
  if (got < 0 || (got == 0 && sf_error(handle(file_)) != SF_ERR_NO_ERROR))
    throw error("cannot read " + name_ + ": " + sf_strerror(handle(file_)) + "\n");
  return static_cast<std::size_t>(got);
}

}  // namespace beepread
