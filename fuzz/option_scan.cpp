// libFuzzer entry: option_scan. Its input and the properties it checks are
// described in option_properties.cpp.
#include "fuzz/properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::enforce(fuzz::check_option_scan(data, size));
  return 0;
}
