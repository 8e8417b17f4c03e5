// A whole recording through the decoder: a recording that can be read again
// is read first the cheapest way, by the plain trigger, then by the first
// filtered reading, and with every reading only when that left something
// undecoded.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "beepread/audio_input.h"
#include "beepread/decoder.h"
#include "beepread/options.h"

namespace beepread {

// Called after each buffer with the frames read so far in this pass.
using progress_callback = std::function<void(std::int64_t frames_done)>;

// Throws error when the recording lacks the channel that `o` asks for.
void check_channel(const options& o, unsigned channels);

// Throws error when the channel asked for is missing or reading fails.
// `resume_after_break`: one of several takes (see decoder). `signs`, when
// given, receives what the lead-ins of the last pass showed.
std::vector<decoded_file> read_recording(audio_input& audio, const options& o, const progress_callback& progress = {},
                                         bool resume_after_break = false, lead_in_signs* signs = nullptr);

}  // namespace beepread
