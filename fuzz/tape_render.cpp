// libFuzzer entry: tape_render. Its input and the properties it checks are
// described in render_properties.cpp.
#include "fuzz/properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::enforce(fuzz::check_tape_render(data, size));
  return 0;
}
