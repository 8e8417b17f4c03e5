// Properties of a render of an arbitrary small tape image with arbitrary
// settings. Input layout: a flags byte (bit 0: 16-bit samples, bit 1: two
// channels, bit 2: -d, bit 3: fine grid), the stop bits (0 to 7), the short
// pulse width in microseconds (16 bits, 0 read as 1), a rate selector (16
// bits), then up to 256 bytes of tape image. The sampling rate is chosen so
// that a half of a short pulse lasts 4 to 5 frames, or 1 to 4 on the fine
// grid: the pulses stay few frames long, so one input renders in
// milliseconds.
//
// The WAV is 44 + data size bytes with consistent header fields; its samples
// are those of a plain reference that follows the pulse arithmetic one frame
// at a time; the counting pass finds the same data size, and the frame count
// lies within the bounds known beforehand. Off the fine grid, where short
// and long pulses are told apart by their length alone, the test decoder
// reads the image back from the samples.
#include <algorithm>
#include <bit>
#include <cmath>
#include <string_view>
#include <vector>

#include "beepcast/error.h"
#include "beepcast/framing.h"
#include "beepcast/options.h"
#include "fuzz/properties.h"
#include "tests/pulse_model.h"
#include "beepcast/pulse.h"
#include "beepcast/signal_length.h"
#include "beepcast/sink.h"
#include "beepcast/source.h"
#include "beepcast/wav.h"
#include "tests/wav_decoder.h"

namespace fuzz {

namespace {

constexpr std::size_t settings_bytes = 6;
constexpr std::size_t max_tape_bytes = 256;
constexpr unsigned stop_bit_choices = 8;
constexpr std::uint8_t flag_sixteen_bits = 0x01, flag_stereo = 0x02, flag_data_only = 0x04, flag_fine_grid = 0x08;
struct frames_per_half {
  double least, most;
};
constexpr frames_per_half coarse_grid{4.0, 5.0}, fine_grid{1.0, 4.0};
constexpr double microseconds_per_second = 1e6;
constexpr std::size_t header_size = 44;
constexpr std::size_t information_block = 128;

unsigned word_at(const std::uint8_t* data) { return data[0] | data[1] << 8; }

std::uint32_t le32(const std::string& wav, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t k = 4; k-- > 0;) value = value << 8 | static_cast<unsigned char>(wav[at + k]);
  return value;
}

std::uint32_t le16(const std::string& wav, std::size_t at) {
  return static_cast<unsigned char>(wav[at]) | static_cast<unsigned char>(wav[at + 1]) << 8;
}

// The command line that gives the settings of the input.
std::vector<std::string> command_for(const std::uint8_t* data) {
  const unsigned width = std::max(1u, word_at(data + 2));
  const frames_per_half grid = data[0] & flag_fine_grid ? fine_grid : coarse_grid;
  const auto least_rate = static_cast<unsigned>(std::ceil(grid.least * microseconds_per_second / width));
  const auto rate_span = static_cast<unsigned>((grid.most - grid.least) * microseconds_per_second / width);
  const unsigned rate = least_rate + word_at(data + 4) % (rate_span + 1);
  // clang-format off
  std::vector<std::string> args = {
      "-r", std::to_string(rate),
      "-q", data[0] & flag_sixteen_bits ? "16" : "8",
      "-c", data[0] & flag_stereo ? "2" : "1",
      "-w", std::to_string(width),
      "-s", std::to_string(data[1] % stop_bit_choices)};
  // clang-format on
  if (data[0] & flag_data_only) args.push_back("-d");
  args.insert(args.end(), {"in.mzt", "out.wav"});
  return args;
}

// The samples of a signal as the pulse arithmetic defines them, one frame at
// a time and with nothing leapt (the tests' pulse model).
class reference_signal {
 public:
  explicit reference_signal(const beepcast::settings& s) : settings_(s), model_(s.sampling_rate) {
    const bool wide = s.quantization_bits == 16;
    for (unsigned c = 0; c < s.channels; ++c) {
      high_frame_ += wide ? std::string("\xFF\x7F", 2) : std::string("\xFF", 1);
      low_frame_ += wide ? std::string("\x00\x80", 2) : std::string(1, '\0');
    }
  }

  void lead_in(beepcast::lead_in shape) {
    for (std::uint32_t k = 0; k < shape.gap; ++k) bit(false);
    for (std::uint32_t k = 0; k < shape.tape_mark; ++k) bit(true);
    for (std::uint32_t k = 0; k < shape.tape_mark; ++k) bit(false);
    bit(true);
  }

  void byte(std::uint8_t value) {
    bit(true);
    for (unsigned mask = 0x80; mask != 0; mask >>= 1) bit(value & mask);
    for (unsigned k = 0; k < settings_.stop_bits; ++k) bit(false);
  }

  // The bytes, their checksum high byte first, and one long pulse.
  void block(const std::uint8_t* bytes, std::size_t size) {
    std::uint16_t checksum = 0;
    for (std::size_t k = 0; k < size; ++k) {
      byte(bytes[k]);
      checksum = static_cast<std::uint16_t>(checksum + std::popcount(bytes[k]));
    }
    byte(static_cast<std::uint8_t>(checksum >> 8));
    byte(static_cast<std::uint8_t>(checksum & 0xFF));
    bit(true);
  }

  const std::string& samples() const { return samples_; }

 private:
  void bit(bool one) {
    const double width = settings_.short_pulse_width;
    pulse(one ? width + width : width);
  }

  void pulse(double half_width) {
    const reference::pulse_model::split frames = model_.pulse(half_width);
    for (std::uint32_t k = 0; k < frames.high; ++k) samples_ += high_frame_;
    for (std::uint32_t k = 0; k < frames.low; ++k) samples_ += low_frame_;
  }

  const beepcast::settings& settings_;
  reference::pulse_model model_;
  std::string high_frame_, low_frame_;
  std::string samples_;
};

// The reference samples of the whole signal, or of what comes before the
// end of a short information block.
std::string reference_samples(const std::uint8_t* tape, std::size_t size, const beepcast::settings& s) {
  reference_signal signal(s);
  if (s.with_information_block) {
    signal.lead_in(beepcast::first_lead_in);
    if (size < information_block) {
      for (std::size_t k = 0; k < size; ++k) signal.byte(tape[k]);
      return signal.samples();
    }
    signal.block(tape, information_block);
    tape += information_block;
    size -= information_block;
  }
  signal.lead_in(beepcast::second_lead_in);
  signal.block(tape, size);
  return signal.samples();
}

std::string compare_samples(const std::string& wav, const std::string& expected) {
  const std::string_view samples = std::string_view(wav).substr(header_size);
  if (samples == expected) return "";
  const auto diverge = std::mismatch(samples.begin(), samples.end(), expected.begin(), expected.end());
  return "samples differ from the reference from byte " + std::to_string(diverge.first - samples.begin()) + " of " +
         std::to_string(samples.size()) + " (reference " + std::to_string(expected.size()) + ")";
}

std::string check_header(const std::string& wav, std::uint32_t data_size, const beepcast::settings& s) {
  const std::uint32_t frame_bytes = s.channels * s.quantization_bits / 8u;
  if (wav.size() != header_size + data_size) return "WAV is not 44 + data size bytes";
  if (wav.compare(0, 4, "RIFF") != 0 || wav.compare(8, 8, "WAVEfmt ") != 0 || wav.compare(36, 4, "data") != 0)
    return "WAV tags wrong";
  if (le32(wav, 4) != data_size + 36 || le32(wav, 16) != 16 || le16(wav, 20) != 1 || le16(wav, 22) != s.channels ||
      le32(wav, 24) != s.sampling_rate || le32(wav, 28) != s.sampling_rate * frame_bytes ||
      le16(wav, 32) != frame_bytes || le16(wav, 34) != s.quantization_bits || le32(wav, 40) != data_size)
    return "WAV header fields inconsistent";
  if (data_size % frame_bytes != 0) return "data size is not whole frames";
  return "";
}

}  // namespace

std::string check_tape_render(const std::uint8_t* data, std::size_t size) {
  if (size < settings_bytes) return "";
  beepcast::command_line command;
  try {
    command = beepcast::scan_command_line(command_for(data));
  } catch (const beepcast::error&) {
    return "";  // refused settings; option_scan judges those
  }
  const beepcast::settings& s = command.signal;
  const std::uint8_t* tape = data + settings_bytes;
  const std::size_t tape_size = std::min(size - settings_bytes, max_tape_bytes);

  beepcast::memory_sink out;
  beepcast::write_placeholder(out);
  beepcast::memory_source in(tape, tape_size);
  beepcast::pulse_writer pulses(s, out);
  std::uint32_t data_size = 0;
  try {
    data_size = beepcast::render_signal(in, s, pulses);
  } catch (const beepcast::error& error) {
    if (std::string_view(error.what()) != "too short information block\n")
      return std::string("render failed: ") + error.what();
    if (!s.with_information_block || tape_size >= information_block) return "too short with a whole information block";
    const std::string& partial = out.bytes();
    if (std::any_of(partial.begin(), partial.begin() + header_size, [](char b) { return b != 0; }))
      return "header written after a failure";
    return compare_samples(partial, reference_samples(tape, tape_size, s));
  }
  if (s.with_information_block && tape_size < information_block) return "short information block rendered";
  beepcast::write_wav_header(data_size, s, out);
  const std::string& wav = out.bytes();
  std::string violation = check_header(wav, data_size, s);
  if (violation.empty()) violation = compare_samples(wav, reference_samples(tape, tape_size, s));
  if (!violation.empty()) return violation;

  beepcast::counting_sink nowhere;
  beepcast::memory_source again(tape, tape_size);
  beepcast::pulse_writer counted(s, nowhere);
  if (beepcast::render_signal(again, s, counted) != data_size) return "counting pass gives another data size";
  const std::uint64_t frames = data_size / (s.channels * s.quantization_bits / 8u);
  const beepcast::frame_bounds bounds = beepcast::signal_frame_bounds(s, tape_size);
  if (frames < bounds.least || frames > bounds.most) return "frame count outside the bounds known beforehand";

  if (data[0] & flag_fine_grid) return "";
  try {
    const wav_decoder::decoded_tape decoded = wav_decoder::decode_wav(wav, s.stop_bits);
    if (decoded.has_information_block != s.with_information_block) return "decoder disagrees on the information block";
    if (!decoded.checksums_match()) return "block checksum on tape differs from the bytes";
    if (decoded.image() != std::string(reinterpret_cast<const char*>(tape), tape_size))
      return "decoded image differs from the input";
    const auto& first = decoded.first_lead_in;
    const auto& second = decoded.second_lead_in;
    if ((s.with_information_block &&
         (first.gap != beepcast::first_lead_in.gap || first.tape_mark != beepcast::first_lead_in.tape_mark)) ||
        second.gap != beepcast::second_lead_in.gap || second.tape_mark != beepcast::second_lead_in.tape_mark)
      return "lead-in of another shape";
  } catch (const wav_decoder::decode_error& error) {
    return std::string("decoder failed: ") + error.what();
  }
  return "";
}

}  // namespace fuzz
