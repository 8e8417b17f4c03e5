// A decoder per stretch of the recording that ends in a verified file.
#include "beepread/stream_reader.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace beepread {

namespace {

// Frames fed to the decoder at once: as read_recording feeds them, so that
// silence is noticed as often.
constexpr std::size_t piece_frames = 16384;
// After a file's last block, the time every reading gets to close its own
// reading of that block before the decoder is finished.
constexpr double settle_seconds = 0.5;
// After failed files, how long every reading must have been hunting before
// the decoder is finished: far longer than the pause between the blocks of
// a file.
constexpr double pause_seconds = 4;
// Frames kept for the next decoder: the settling time and a piece more.
constexpr double recent_seconds = 2;

// Every time a block holds, its summary's for the picture among them.
void shift(block& b, double by) {
  b.first_byte_time += by;
  b.doubtful_time += by;
  for (byte_reading& r : b.readings) r.start += by;
  for (doubtful_byte& d : b.doubtful) d.time += by;
  for (doubtful_byte& d : b.repaired) d.time += by;
  for (pulse_summary::point& p : b.pulses.track) p.time += by;
}

void shift(decoded_file& d, double by) {
  d.file.start_time += by;
  d.file.end_time += by;
  if (d.file.information) shift(*d.file.information, by);
  if (d.file.data) shift(*d.file.data, by);
}

}  // namespace

stream_reader::stream_reader(double sampling_rate, unsigned channels, int channel, bool data_only)
    : rate_(sampling_rate),
      channels_(channels),
      channel_(channel),
      data_only_(data_only),
      decoder_(std::make_unique<decoder>(sampling_rate, channels, channel, data_only)) {}

stream_reader::~stream_reader() = default;

void stream_reader::feed(const float* samples, std::size_t frames) {
  while (frames > 0) {
    const std::size_t piece = std::min(frames, piece_frames);
    feed_piece(samples, piece);
    samples += piece * channels_;
    frames -= piece;
  }
}

void stream_reader::feed_piece(const float* samples, std::size_t frames) {
  decoder_->feed(samples, frames);
  keep_recent(samples, frames);
  fed_ += static_cast<std::int64_t>(frames);
  const double now = static_cast<double>(fed_ - origin_);
  const double good_end = decoder_->last_good_end();
  if (good_end >= 0 && now >= good_end + settle_seconds * rate_) {
    settle(good_end);
    return;
  }
  // Hunting at every piece, so that a lead-in that noise or lost audio
  // broke, which the readings soon take up again, does not count.
  if (!decoder_->hunting()) {
    hunting_since_ = -1;
    return;
  }
  if (hunting_since_ < 0) hunting_since_ = now;
  const double end = decoder_->last_good_end(false);
  if (end >= 0 && now - hunting_since_ >= pause_seconds * rate_) settle(end);
}

void stream_reader::keep_recent(const float* samples, std::size_t frames) {
  const std::size_t keep = static_cast<std::size_t>(std::ceil(recent_seconds * rate_)) * channels_;
  recent_.insert(recent_.end(), samples, samples + frames * channels_);
  // Trimmed once it holds twice what is kept, so that each frame moves once.
  if (recent_.size() > 2 * keep) recent_.erase(recent_.begin(), recent_.end() - static_cast<std::ptrdiff_t>(keep));
}

// The files the decoder found that start before `before` (frames of the
// decoder), in frames of the recording.
std::vector<decoded_file> stream_reader::take_decoded(double before) {
  std::vector<decoded_file> found = decoder_->finish();
  std::erase_if(found, [&](const decoded_file& d) { return d.file.start_time >= before; });
  for (decoded_file& d : found) shift(d, static_cast<double>(origin_));
  return found;
}

// The decoder's stretch ends at `end` (frames of the decoder), the end of
// its last file; a fresh decoder reads on from there, through the frames
// since.
void stream_reader::settle(double end) {
  for (decoded_file& d : take_decoded(end)) settled_.push_back(std::move(d));
  const std::int64_t recent_frames = static_cast<std::int64_t>(recent_.size() / channels_);
  const std::int64_t start = std::max(origin_ + static_cast<std::int64_t>(std::floor(end)), fed_ - recent_frames);
  decoder_ = std::make_unique<decoder>(rate_, channels_, channel_, data_only_);
  origin_ = start;
  hunting_since_ = -1;
  const std::size_t from = static_cast<std::size_t>(recent_frames - (fed_ - start)) * channels_;
  decoder_->feed(recent_.data() + from, static_cast<std::size_t>(fed_ - start));
}

std::vector<decoded_file> stream_reader::take_settled() { return std::exchange(settled_, {}); }

std::vector<decoded_file> stream_reader::finish() {
  std::vector<decoded_file> found = take_settled();
  for (decoded_file& d : take_decoded(static_cast<double>(fed_ - origin_) + 1)) found.push_back(std::move(d));
  return found;
}

}  // namespace beepread
