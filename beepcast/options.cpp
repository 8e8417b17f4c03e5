// Option scan, value conversions and the checks that run before any file is
// opened.
#include "options.h"

#include <cmath>
#include <cstdio>

#include "error.h"
#include "soft_extended.h"

namespace beepcast {

namespace {

constexpr double seconds_per_microsecond = 1e-6;
constexpr double microseconds_per_second = 1000000.0;
constexpr std::uint64_t microseconds_per_second_whole = 1000000;

// The characters the C library's isspace accepts in the "C" locale.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Low 8 bits of a value taken as a 32-bit integer, as the narrow settings
// store it.
std::uint8_t low_byte(std::int64_t value) {
  return static_cast<std::uint8_t>(static_cast<std::uint64_t>(value));
}

void store_value(const std::string& option, const std::string& text, settings& s) {
  std::int64_t value = parse_decimal(text);
  if (option == "-r") {
    s.sampling_rate = static_cast<std::uint32_t>(static_cast<std::uint64_t>(value));
    if (s.sampling_rate == 0) throw error("illegal sampling rate\n");
  } else if (option == "-q") {
    s.quantization_bits = low_byte(value);
    if (s.quantization_bits != 8 && s.quantization_bits != 16)
      throw error("sampling bit must be 8 or 16\n");
  } else if (option == "-c") {
    s.channels = low_byte(value);
    if (s.channels != 1 && s.channels != 2)
      throw error("the number of channels must be 1 or 2\n");
  } else if (option == "-w") {
    auto micro = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    s.short_pulse_width = microseconds_to_width(micro);
  } else {
    s.stop_bits = low_byte(value);
  }
}

bool takes_value(const std::string& arg) {
  return arg == "-r" || arg == "-q" || arg == "-c" || arg == "-w" || arg == "-s";
}

// A half of a short pulse must last longer than one sample period: at
// exactly one, the frame that ends the high half can take the only frame of
// the low half, and neighbouring pulses merge. The width is a whole number
// of microseconds, so the test is exact in integers.
void check_width_and_rate(const settings& s) {
  if (s.short_pulse_width < 0) throw error("illegal pulse width\n");
  const auto microseconds =
      static_cast<std::uint64_t>(std::llround(s.short_pulse_width * microseconds_per_second));
  if (microseconds * s.sampling_rate <= microseconds_per_second_whole)
    throw error("illegal sampling rate\n");
}

}  // namespace

std::int64_t parse_decimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_space(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint64_t magnitude = 0;  // unsigned, so that overflow wraps
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[i] - '0');
  if (negative) magnitude = 0 - magnitude;
  return static_cast<std::int64_t>(magnitude);
}

double microseconds_to_width(std::int32_t microseconds) {
  return (soft_extended::from_int32(microseconds) * soft_extended::from_double(seconds_per_microsecond))
      .to_double();
}

command_line scan_command_line(const std::vector<std::string>& args) {
  command_line result;
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.empty() || arg[0] != '-' || arg == "-") break;
    if (arg == "--help" || arg == "--version") {
      result.action = arg == "--help" ? command::help : command::version;
      return result;
    }
    if (takes_value(arg)) {
      if (i + 1 == args.size()) break;  // the option itself is left over
      store_value(arg, args[i + 1], result.signal);
      ++i;
    } else if (arg == "-d") {
      result.signal.with_information_block = false;
    } else if (!diagnostics::take_warning_option(arg, result.warnings_shown)) {
      result.warnings.add("unknown option '" + arg + "' passed over");
    }
  }
  check_width_and_rate(result.signal);
  if (args.size() - i != 2) {
    result.action = command::usage;
    return result;
  }
  result.input = args[i];
  result.output = args[i + 1];
  return result;
}

std::string usage_text(const settings& current) {
  double width_us = (soft_extended::from_double(current.short_pulse_width) *
                     soft_extended::from_double(microseconds_per_second))
                        .to_double();
  char last_line[160];
  std::snprintf(last_line, sizeof last_line, "default: -r %d -q %d -c %d -w %3.0f -s %d\n",
                static_cast<int>(static_cast<std::int32_t>(current.sampling_rate)),
                current.quantization_bits, current.channels, width_us, current.stop_bits);
  return std::string(
             "usage: beepcast [options] infile.mzt outfile.wav\n"
             "options:\n"
             " -r sampling-rate[Hz]\n"
             " -q quantization-bits\n"
             " -c channels\n"
             " -w short-pulse-width[usec]\n"
             " -s stop-bits\n"
             " -d\n") +
         last_line;
}

std::string version_text() { return std::string("beepcast ") + TAPETOOLS_VERSION + "\n"; }

}  // namespace beepcast
