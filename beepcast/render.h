// The conversion run: opens the input and the output, renders the signal of
// the tape image and completes the WAV file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/diagnostics.h"
#include "beepcast/settings.h"

namespace beepcast {

// A tape image opened for rendering, with everything checked that can be
// checked before an output is touched.
class tape_render {
 public:
  // Opens `input` ("-": standard input). Unless the settings leave out the
  // information block, an input of unknown length is read whole here, an
  // input shorter than the information block is refused, and a size field
  // that does not match the length is recorded in `warnings`. Throws error.
  tape_render(const std::string& input, const settings& s, diagnostics::warning_list& warnings);
  // As above, on a stream already open (closed with this value), named
  // `name` in messages.
  tape_render(std::FILE* stream, const std::string& name, const settings& s, diagnostics::warning_list& warnings);
  ~tape_render();
  tape_render(const tape_render&) = delete;
  tape_render& operator=(const tape_render&) = delete;

  // Renders the WAV file to `output` ("-": standard output). A named file
  // is replaced only by a complete WAV file. Throws error.
  void write(const std::string& output);

  // Renders the WAV file to `stream`, which cannot be moved back to its
  // start, named `name` in messages. Throws error.
  void write_to(std::FILE* stream, const std::string& name);

 private:
  void render_to_file(const std::string& output);

  settings signal_;
  std::string name_;
  std::FILE* stream_;
  std::optional<std::uint64_t> size_;  // the input's length, when known
  std::vector<std::uint8_t> bytes_;    // the whole input, when read ahead
  bool read_ahead_ = false;
};

}  // namespace beepcast
