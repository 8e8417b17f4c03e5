// libFuzzer entry: tape_render. The properties it checks are in properties.h.
#include "properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::enforce(fuzz::check_tape_render(data, size));
  return 0;
}
