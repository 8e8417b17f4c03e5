// libFuzzer entry: audio_decode. Its input and the properties it checks are
// described in audio_properties.cpp.
#include "fuzz/properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::enforce(fuzz::check_audio_decode(data, size));
  return 0;
}
