// The conversion run. A file output gets a zeroed placeholder, the samples as
// they are rendered, and the header over the placeholder at the end. Standard
// output cannot be moved back to its first byte, so there the tape image is
// read whole, a counting pass of the same pulse arithmetic sizes the data,
// and the header goes out first. Before anything is written the signal's
// length is checked against what a WAV file and the frame grid can hold.
// The output is never the file being read: opening it for writing would
// empty the tape image before a byte of it was rendered.
#include "render.h"

#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "error.h"
#include "files.h"
#include "framing.h"
#include "pulse.h"
#include "signal_length.h"
#include "signal_limits.h"
#include "sink.h"
#include "source.h"
#include "wav.h"

namespace beepcast {

namespace {

constexpr const char* standard_stream_name = "-";
constexpr std::size_t read_chunk_size = 65536;

struct input_closer {
  void operator()(std::FILE* stream) const { platform::close_input(stream); }
};
using input_stream = std::unique_ptr<std::FILE, input_closer>;

// A directory opens for reading but yields no bytes: it is refused here,
// before an output file is created or emptied.
input_stream open_input(const std::string& name) {
  std::FILE* stream = nullptr;
  switch (platform::open_input(name, stream)) {
    case platform::open_result::opened:
      break;
    case platform::open_result::cannot_open:
      throw error("cannot open " + name + "\n");
    case platform::open_result::cannot_read:
      throw error("cannot read " + name + "\n");
  }
  return input_stream(stream);
}

// Whether `output_name` names the regular file that `input` reads, under
// this or another name.
bool is_input_file(std::FILE* input, const std::string& output_name) {
  const std::optional<platform::file_identity> read_from = platform::identify(input);
  return read_from && platform::names_file(output_name, *read_from);
}

void check_length(std::uint64_t frames, const settings& s) {
  if (exceeds_signal_limits(frames, s.frame_bytes())) throw error("too long signal\n");
}

// The data size the signal of `in` will have, found without writing it.
std::uint32_t count_data_size(byte_source& in, const settings& s) {
  counting_sink nowhere;
  pulse_writer pulses(s, nowhere);
  return render_signal(in, s, pulses);
}

// The whole input, read until it ends or until it alone makes the signal
// too long.
std::vector<std::uint8_t> read_whole(std::FILE* stream, const std::string& name,
                                     const settings& s) {
  std::vector<std::uint8_t> bytes;
  for (;;) {
    std::size_t used = bytes.size();
    bytes.resize(used + read_chunk_size);
    std::size_t got = std::fread(bytes.data() + used, 1, read_chunk_size, stream);
    if (std::ferror(stream)) throw error("cannot read " + name + "\n");
    bytes.resize(used + got);
    check_length(signal_frame_bounds(s, bytes.size()).least, s);
    if (got < read_chunk_size) return bytes;
  }
}

void render_to_standard_output(std::FILE* input, const std::string& input_name,
                               const settings& s) {
  std::vector<std::uint8_t> image = read_whole(input, input_name, s);
  memory_source counted(image.data(), image.size());
  std::uint32_t data_size = count_data_size(counted, s);

  platform::set_binary_mode(stdout);
  file_sink out(stdout, standard_stream_name, false);
  put_wav_header(data_size, s, out);
  memory_source rendered(image.data(), image.size());
  pulse_writer pulses(s, out);
  render_signal(rendered, s, pulses);
  out.close();
}

void render_to_file(std::FILE* input, const std::string& input_name,
                    const std::string& output_name, const settings& s) {
  if (is_input_file(input, output_name)) throw error("cannot open " + output_name + "\n");
  std::optional<std::uint64_t> size = platform::regular_file_size(input);
  frame_bounds bounds = signal_frame_bounds(s, size);
  check_length(bounds.least, s);
  if (size && exceeds_signal_limits(bounds.most, s.frame_bytes())) {
    // Close to the limits only the pulse arithmetic itself can tell.
    file_source counted(input, input_name);
    count_data_size(counted, s);
    if (std::fseek(input, 0, SEEK_SET) != 0) throw error("cannot open " + input_name + "\n");
  }

  std::FILE* stream = platform::open_to_write(output_name);
  if (!stream) throw error("cannot open " + output_name + "\n");
  std::setvbuf(stream, nullptr, _IONBF, 0);  // the sink buffers
  file_sink out(stream, output_name, true);
  write_placeholder(out);
  file_source rendered(input, input_name);
  pulse_writer pulses(s, out);
  std::uint32_t data_size = render_signal(rendered, s, pulses);
  write_wav_header(data_size, s, out);
  out.close();
}

}  // namespace

void render_tape(const std::string& input, const std::string& output, const settings& s) {
  try {
    input_stream in = open_input(input);
    if (output == standard_stream_name) render_to_standard_output(in.get(), input, s);
    else render_to_file(in.get(), input, output, s);
  } catch (const std::bad_alloc&) {
    throw error("cannot allocate memory\n");
  }
}

}  // namespace beepcast
