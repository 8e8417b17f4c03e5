// render_tape: beepcast's run on the page's bytes, the WAV made in memory.
#include <stdio.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "beepcast/error.h"
#include "beepcast/framing.h"
#include "beepcast/options.h"
#include "beepcast/render.h"
#include "beepcast/run.h"
#include "web/tool_result.h"

namespace tapetools {

namespace {

// The operands that stand for the page's image and the WAV in messages.
constexpr char image_operand[] = "tape";
constexpr char signal_operand[] = "signal";

struct file_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The WAV rendered into memory.
std::vector<unsigned char> render_to_memory(beepcast::tape_render& render) {
  char* data = nullptr;
  std::size_t size = 0;
  std::unique_ptr<std::FILE, file_closer> stream(open_memstream(&data, &size));
  if (!stream) throw std::bad_alloc();
  render.write_to(stream.get(), signal_operand);
  stream.reset();  // completes data and size
  std::unique_ptr<char, decltype(&std::free)> owned(data, &std::free);
  return std::vector<unsigned char>(data, data + size);
}

tool_result* render(tool_result& result, const unsigned char* bytes, std::size_t size, std::vector<std::string> args) {
  args.push_back(image_operand);
  args.push_back(signal_operand);
  char empty[1] = {};
  std::vector<unsigned char> wav;
  result = tool_result(beepcast::run(
      args, false,
      [&](const std::string&) {
        // No bytes: an empty stream, since fmemopen refuses a size of 0 in
        // the browser's C library (and "w+" starts empty).
        std::FILE* stream =
            size ? fmemopen(const_cast<unsigned char*>(bytes), size, "rb") : fmemopen(empty, sizeof empty, "w+");
        if (!stream) throw std::bad_alloc();
        return stream;
      },
      [&](beepcast::tape_render& render, const std::string&) { wav = render_to_memory(render); }));
  drop_notes(result);
  if (result.status == 0) result.set_output(wav);
  return &result;
}

// Short pulses are one width high and one low, long pulses twice that.
constexpr double short_pulse_halves = 2;
constexpr double long_pulse_halves = 4;

double lead_in_halves(beepcast::lead_in shape) {
  return short_pulse_halves * (shape.gap + shape.tape_mark) + long_pulse_halves * (shape.tape_mark + 1);
}

}  // namespace

}  // namespace tapetools

extern "C" tool_result* render_tape(const unsigned char* bytes, size_t size, const char* const* options,
                                    int option_count) {
  return tapetools::run([&](tool_result& result) {
    return tapetools::render(result, bytes, size, tapetools::words(options, option_count));
  });
}

extern "C" double block_start(const char* width, int data_only) {
  using namespace beepcast;
  const double seconds = microseconds_to_width(static_cast<std::int32_t>(parse_decimal(width)));
  return seconds * tapetools::lead_in_halves(data_only ? second_lead_in : first_lead_in);
}

extern "C" double render_default(int setting) {
  using namespace beepcast;
  constexpr double microseconds = 1e6;
  switch (setting) {
    case 0: return default_sampling_rate;
    case 1: return default_quantization_bits;
    case 2: return default_channels;
    case 3: return std::round(default_short_pulse_width * microseconds);
    case 4: return default_stop_bits;
    default: return 0;
  }
}
