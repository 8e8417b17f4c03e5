// libFuzzer entry: convert_shift_jis. Its input and the properties it checks are
// described in conversion_properties.cpp.
#include "fuzz/properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::enforce(fuzz::check_shift_jis_conversion(data, size));
  return 0;
}
