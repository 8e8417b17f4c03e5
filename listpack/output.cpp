// Writing the tape image: whole or not at all.
#include "listpack/output.h"

#include "listpack/error.h"
#include "platform/files.h"

namespace listpack {

void write_output(const std::string& name, const std::uint8_t* data, std::size_t size) {
  switch (platform::write_whole_file(name, data, size)) {
    case platform::write_result::written: return;
    case platform::write_result::cannot_open: throw conversion_error{"cannot open " + name + "\n", {}, {}};
    case platform::write_result::cannot_write: throw conversion_error{"cannot write " + name + "\n", {}, {}};
  }
}

}  // namespace listpack
