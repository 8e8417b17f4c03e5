// libFuzzer entry: extended_arithmetic. The properties it checks are in properties.h.
#include "properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::enforce(fuzz::check_extended_arithmetic(data, size));
  return 0;
}
