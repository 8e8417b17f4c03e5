// Decodes a recording as it streams past. Every channel is read several
// times, each reading with its own filters and trigger and in both
// polarities; at the end, for each stretch of the recording, the reading
// that found the most good blocks there gives the file. A clean recording
// needs only the first reading, a clean one not even its filters: `settled`
// tells when that was enough.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "beepread/tape_parser.h"

namespace beepread {

struct decoded_file {
  found_file file;
  unsigned channel = 0;
  bool inverted = false;
};

// Which readings a decoder makes: the plain trigger alone, the first
// filtered reading alone, or every filtered one.
enum class readings { plain, first, every };

class decoder {
 public:
  // `channel` picks one channel; -1 reads every channel.
  // `resume_after_break`: blocks go on after a dropout (see tape_parser),
  // for several takes to be assembled.
  decoder(double sampling_rate, unsigned channels, int channel, bool data_only, readings which = readings::every,
          bool resume_after_break = false);
  ~decoder();

  // Interleaved frames, as many as `frames`.
  void feed(const float* samples, std::size_t frames);
  std::vector<decoded_file> finish();

  // After finish: files were found, every one whole and good, and every
  // stretch that looked like a lead-in ended in one of them, so the other
  // readings could add nothing.
  bool settled() const { return settled_; }
  // After finish: what the lead-ins of every reading showed.
  const lead_in_signs& signs() const { return signs_; }

  // While feeding: where the last file that some reading has read whole
  // and good so far ends, in frames; negative before the first. With
  // `good_only` false, where the last block of any file some reading read
  // ends, good or not.
  double last_good_end(bool good_only = true) const;
  // While feeding: no reading is inside a lead-in or a block.
  bool hunting() const;

 private:
  struct reading;
  std::vector<std::unique_ptr<reading>> readings_;
  unsigned channels_;
  bool data_only_;
  bool plain_;
  bool settled_ = false;
  lead_in_signs signs_;
};

}  // namespace beepread
