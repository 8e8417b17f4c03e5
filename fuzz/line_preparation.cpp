// libFuzzer entry: line_preparation. Its input and the properties it checks are
// described in line_properties.cpp.
#include "fuzz/properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::enforce(fuzz::check_line_preparation(data, size));
  return 0;
}
