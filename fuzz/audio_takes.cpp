// libFuzzer entry: audio_takes. Its input and the properties it checks are
// described in takes_properties.cpp.
#include "fuzz/properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::enforce(fuzz::check_audio_takes(data, size));
  return 0;
}
