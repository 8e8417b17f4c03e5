// render_tape: beepcast's option scan and conversion run, on bytes.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "beepcast/error.h"
#include "beepcast/framing.h"
#include "beepcast/options.h"
#include "beepcast/render.h"
#include "web/tool_result.h"

namespace tapetools {

namespace {

tool_result* render(tool_result& result, const unsigned char* bytes, std::size_t size, std::vector<std::string> args) {
  scratch_folder scratch;
  const std::string input_name = scratch.file("tape");
  const std::string output_name = scratch.file("signal");
  args.push_back(input_name);
  args.push_back(output_name);
  try {
    const beepcast::command_line line = beepcast::scan_command_line(args);
    switch (line.action) {
      case beepcast::command::help:
        result.say(beepcast::usage_text(line.signal), diagnostics::message_kind::text);
        return &result;
      case beepcast::command::version:
        result.say(beepcast::version_text(), diagnostics::message_kind::text);
        return &result;
      case beepcast::command::usage: return result.fail(beepcast::usage_text(line.signal));
      case beepcast::command::render: break;
    }
    write_file(input_name, bytes, size);
    diagnostics::warning_list warnings = line.warnings;
    beepcast::tape_render run(line.input, line.signal, warnings);
    if (!report_warnings(result, "beepcast", warnings, line.warnings_shown)) return &result;
    run.write(line.output);
  } catch (const beepcast::error& error) {
    return result.fail(error.what());
  }
  result.bytes = read_file(output_name);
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
