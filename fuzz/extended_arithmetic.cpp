// libFuzzer entry: extended_arithmetic. Its input and the properties it checks are
// described in extended_properties.cpp.
#include "fuzz/properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::enforce(fuzz::check_extended_arithmetic(data, size));
  return 0;
}
