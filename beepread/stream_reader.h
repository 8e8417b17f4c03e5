// A recording read while it is being made: frames go in as they arrive, and
// each file comes out once, as soon as its data block has been read and
// verified. Memory stays bounded however long the recording runs: once a
// file is out, or once every reading has been hunting for a while after
// files that failed, the decoder that read them is finished and a fresh one
// goes on from the end of their last block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "beepread/decoder.h"

namespace beepread {

class stream_reader {
 public:
  // `channel` picks one channel; -1 reads every channel.
  stream_reader(double sampling_rate, unsigned channels, int channel, bool data_only);
  ~stream_reader();
  stream_reader(const stream_reader&) = delete;
  stream_reader& operator=(const stream_reader&) = delete;

  // Interleaved frames, as many as `frames`.
  void feed(const float* samples, std::size_t frames);
  // The files settled since the last call, in order, times counted from
  // the first frame fed: those of a stretch that ended in a verified file
  // (that file last and any that failed before it), or in failed files and
  // a long pause.
  std::vector<decoded_file> take_settled();
  // The end of the recording: the files after the last settled one.
  std::vector<decoded_file> finish();

  std::int64_t frames() const { return fed_; }

 private:
  void feed_piece(const float* samples, std::size_t frames);
  void settle(double end);
  void keep_recent(const float* samples, std::size_t frames);
  std::vector<decoded_file> take_decoded(double before);

  double rate_;
  unsigned channels_;
  int channel_;
  bool data_only_;
  std::unique_ptr<decoder> decoder_;
  std::int64_t origin_ = 0;  // the frame at which the decoder started
  std::int64_t fed_ = 0;
  double hunting_since_ = -1;  // frames of the decoder: every reading hunting since then
  std::vector<float> recent_;  // the last frames fed, for the next decoder
  std::vector<decoded_file> settled_;
};

}  // namespace beepread
