// Decodes a recording as it streams past. Every channel is read twice, as
// it is and through a low-pass against noise, each reading in both
// polarities; at the end, for each stretch of the recording, the reading
// that found the most good blocks there gives the file.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "tape_parser.h"

namespace beepread {

struct decoded_file {
  found_file file;
  unsigned channel = 0;
  bool inverted = false;
};

class decoder {
 public:
  // `channel` picks one channel; -1 reads every channel.
  decoder(double sampling_rate, unsigned channels, int channel, bool data_only);
  ~decoder();

  // Interleaved frames, as many as `frames`.
  void feed(const float* samples, std::size_t frames);
  std::vector<decoded_file> finish();

 private:
  struct reading;
  std::vector<std::unique_ptr<reading>> readings_;
  unsigned channels_;
};

}  // namespace beepread
