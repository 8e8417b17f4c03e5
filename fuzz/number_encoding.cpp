// libFuzzer entry: number_encoding. Its input and the properties it checks are
// described in number_properties.cpp.
#include "fuzz/properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::enforce(fuzz::check_number_encoding(data, size));
  return 0;
}
