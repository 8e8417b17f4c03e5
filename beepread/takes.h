// Several recordings (takes) of one tape read together. Each take is
// decoded on its own, its blocks held open across dropouts; files match by
// order, and by their information blocks where both takes read them well;
// each block is assembled byte by byte from every take and verified as a
// whole: checksum, framing and sureness.
#pragma once

#include <vector>

#include "beepread/audio_input.h"
#include "beepread/decoder.h"
#include "beepread/options.h"
#include "beepread/report.h"

namespace beepread {

struct take {
  std::vector<decoded_file> found;  // as read_recording finds them, blocks resumed after breaks
  recording_facts facts;
};

// The files of every take as one list: each block from the first take
// that reads it surely when no other take contradicts it, else assembled
// from all. Times are in frames of the first take.
std::vector<decoded_file> assemble(const std::vector<take>& takes, bool data_only);

// Reads each recording of `o.recordings` from `audio` (in the same order),
// one after the other, and judges what they give together as `judge` does
// one recording; `o.recording` names the first.
outcome read_takes(const std::vector<audio_input*>& audio, const options& o, bool to_directory);

}  // namespace beepread
