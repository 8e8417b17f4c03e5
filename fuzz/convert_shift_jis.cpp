// libFuzzer entry: convert_shift_jis. The properties it checks are in properties.h.
#include "properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::enforce(fuzz::check_shift_jis_conversion(data, size));
  return 0;
}
