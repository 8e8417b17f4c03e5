// libFuzzer entry: keyword_match. Its input and the properties it checks are
// described in keyword_properties.cpp.
#include "fuzz/properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::enforce(fuzz::check_keyword_match(data, size));
  return 0;
}
