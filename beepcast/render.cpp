// The conversion run. A file output gets a zeroed placeholder, the samples as
// they are rendered, and the header over the placeholder at the end, all in
// a temporary file that replaces the named one only when it is complete.
// Standard output cannot be moved back to its first byte, so there the tape
// image is read whole, a counting pass of the same pulse arithmetic sizes
// the data, and the header goes out first. Before anything is written the
// signal's length is checked against what a WAV file and the frame grid can
// hold. The output is never the file being read.
#include "beepcast/render.h"

#include <new>

#include "beepcast/error.h"
#include "platform/files.h"
#include "beepcast/framing.h"
#include "beepcast/pulse.h"
#include "beepcast/signal_length.h"
#include "beepcast/signal_limits.h"
#include "beepcast/sink.h"
#include "beepcast/source.h"
#include "beepcast/wav.h"

namespace beepcast {

namespace {

constexpr const char* standard_stream_name = "-";
constexpr std::size_t read_chunk_size = 65536;

// A directory is refused here, before an output file is created or emptied.
std::FILE* open_input(const std::string& name) {
  std::FILE* stream = nullptr;
  switch (platform::open_input(name, stream)) {
    case platform::open_result::opened: break;
    case platform::open_result::cannot_open: throw error("cannot open " + name + "\n");
    case platform::open_result::cannot_read: throw error("cannot read " + name + "\n");
  }
  return stream;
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
std::vector<std::uint8_t> read_whole(std::FILE* stream, const std::string& name, const settings& s) {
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

// The first bytes of a regular file, its read position left at the start.
std::vector<std::uint8_t> read_head(std::FILE* stream, const std::string& name, std::size_t count) {
  std::vector<std::uint8_t> head(count);
  head.resize(std::fread(head.data(), 1, count, stream));
  if (std::ferror(stream) || std::fseek(stream, 0, SEEK_SET) != 0) throw error("cannot read " + name + "\n");
  return head;
}

// A tape image's size field counts the bytes after its information block;
// another value most likely means that the input is no tape image.
void check_size_field(const std::vector<std::uint8_t>& head, std::uint64_t length, const std::string& name,
                      diagnostics::warning_list& warnings) {
  const unsigned field = static_cast<unsigned>(tape_layout::size_field(head.data()));
  const std::uint64_t data_length = length - information_block_size;
  if (field == data_length) return;
  warnings.add("size field of " + name + " is " + std::to_string(field) + " but " + std::to_string(data_length) +
               " bytes follow the information block; it may not be a tape image");
}

}  // namespace

tape_render::tape_render(const std::string& input, const settings& s, diagnostics::warning_list& warnings)
    : tape_render(open_input(input), input, s, warnings) {}

tape_render::tape_render(std::FILE* stream, const std::string& name, const settings& s,
                         diagnostics::warning_list& warnings)
    : signal_(s), name_(name), stream_(stream) {
  try {
    size_ = platform::regular_file_size(stream_);
    // Failures that the length alone shows come before any warning.
    if (size_) check_length(signal_frame_bounds(signal_, size_).least, signal_);
    if (!signal_.with_information_block) return;
    std::vector<std::uint8_t> head;
    if (size_) {
      head = read_head(stream_, name_, information_block_size);
    } else {
      bytes_ = read_whole(stream_, name_, signal_);
      read_ahead_ = true;
      size_ = bytes_.size();
      head.assign(bytes_.begin(), bytes_.begin() + std::min<std::size_t>(bytes_.size(), information_block_size));
    }
    if (head.size() < information_block_size) throw error("too short information block\n");
    check_size_field(head, *size_, name_, warnings);
  } catch (...) {
    platform::close_input(stream_);
    throw;
  }
}

tape_render::~tape_render() { platform::close_input(stream_); }

void tape_render::write(const std::string& output) {
  if (output != standard_stream_name) return render_to_file(output);
  platform::set_binary_mode(stdout);
  write_to(stdout, standard_stream_name);
}

void tape_render::write_to(std::FILE* stream, const std::string& name) {
  if (!read_ahead_) {
    bytes_ = read_whole(stream_, name_, signal_);
    read_ahead_ = true;
  }
  memory_source counted(bytes_.data(), bytes_.size());
  std::uint32_t data_size = count_data_size(counted, signal_);

  file_sink out(stream, name, false);
  put_wav_header(data_size, signal_, out);
  memory_source rendered(bytes_.data(), bytes_.size());
  pulse_writer pulses(signal_, out);
  render_signal(rendered, signal_, pulses);
  out.close();
}

void tape_render::render_to_file(const std::string& output) {
  // Standard input redirected from the output file counts as well.
  const std::optional<platform::file_identity> input_file = platform::identify(stream_);
  if (input_file && platform::names_file(output, *input_file)) throw error("cannot open " + output + "\n");
  frame_bounds bounds = signal_frame_bounds(signal_, size_);
  check_length(bounds.least, signal_);
  if (size_ && exceeds_signal_limits(bounds.most, signal_.frame_bytes())) {
    // Close to the limits only the pulse arithmetic itself can tell.
    if (read_ahead_) {
      memory_source counted(bytes_.data(), bytes_.size());
      count_data_size(counted, signal_);
    } else {
      file_source counted(stream_, name_);
      count_data_size(counted, signal_);
      if (std::fseek(stream_, 0, SEEK_SET) != 0) throw error("cannot open " + name_ + "\n");
    }
  }

  platform::output_file file;
  if (!file.open(output)) throw error("cannot open " + output + "\n");
  std::setvbuf(file.stream(), nullptr, _IONBF, 0);  // the sink buffers
  {
    file_sink out(file.stream(), output, false);
    write_placeholder(out);
    pulse_writer pulses(signal_, out);
    std::uint32_t data_size;
    if (read_ahead_) {
      memory_source rendered(bytes_.data(), bytes_.size());
      data_size = render_signal(rendered, signal_, pulses);
    } else {
      file_source rendered(stream_, name_);
      data_size = render_signal(rendered, signal_, pulses);
    }
    write_wav_header(data_size, signal_, out);
    out.close();
  }
  if (!file.commit()) throw error("cannot write " + output + "\n");
}

}  // namespace beepcast
