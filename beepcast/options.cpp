// Option scan, value conversions and the checks that run before any file is
// opened.
#include "beepcast/options.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "beepcast/error.h"
#include "beepcast/soft_extended.h"

namespace beepcast {

namespace {

constexpr double seconds_per_microsecond = 1e-6;
constexpr double microseconds_per_second = 1000000.0;
constexpr std::uint64_t microseconds_per_second_whole = 1000000;

// The characters the C library's isspace accepts in the "C" locale.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A decimal number as typed: leading white space, an optional sign, then
// the digits up to the first other character.
struct decimal_parts {
  bool negative = false;
  std::string_view digits;
};

decimal_parts split_decimal(std::string_view text) {
  decimal_parts parts;
  std::size_t i = 0;
  while (i < text.size() && is_space(text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) parts.negative = text[i++] == '-';
  std::size_t end = i;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  parts.digits = text.substr(i, end - i);
  return parts;
}

// The number as typed, in its plainest form (no '+', no leading zeros, no
// "-0"), to tell whether a setting kept all of it.
std::string number_as_typed(std::string_view text) {
  const decimal_parts parts = split_decimal(text);
  const std::size_t first = parts.digits.find_first_not_of('0');
  if (first == std::string_view::npos) return "0";
  std::string number(parts.negative ? "-" : "");  // built up: gcc 12 misreads "-" + string
  number += parts.digits.substr(first);
  return number;
}

// Stores `value` as the setting's type keeps it, with a warning when bits
// of the number as typed are lost on the way.
template <typename setting>
setting keep_low_bits(const std::string& option, const std::string& text, std::int64_t value, command_line& line) {
  constexpr std::size_t bits = sizeof(setting) * CHAR_BIT;
  const auto stored = static_cast<setting>(static_cast<std::uint64_t>(value));
  const std::string kept = std::to_string(+stored);  // + prints a byte as a number
  if (kept != number_as_typed(text))
    line.warnings.add(option + " " + text + " is read as " + kept + " (only its low " + std::to_string(bits) +
                      " bits count)");
  return stored;
}

// The whole microseconds of a width, as the rate check counts them.
std::uint64_t whole_microseconds(double width) {
  return static_cast<std::uint64_t>(std::llround(width * microseconds_per_second));
}

// The least whole number n with n * factor > 1000000: the lowest rate that
// works for a width of `factor` microseconds, and the smallest width at a
// rate of `factor` Hz.
std::uint64_t least_above_one_period(std::uint64_t factor) { return microseconds_per_second_whole / factor + 1; }

std::string microseconds_text(std::uint64_t microseconds) {
  return std::to_string(microseconds) + (microseconds == 1 ? " microsecond" : " microseconds");
}

// The value as typed shows what was read: "-rate" is -r with the value
// "ate".
std::string zero_rate_note(const std::string& text, const settings& s) {
  const std::string head = "-r " + text + " gives a sampling rate of 0 Hz; ";
  const std::uint64_t microseconds = s.short_pulse_width > 0 ? whole_microseconds(s.short_pulse_width) : 0;
  if (microseconds == 0) return head + "give a rate in Hz, such as -r 24000";
  return head + "-r " + std::to_string(least_above_one_period(microseconds)) +
         " is the lowest rate for a half of the short pulse of " + microseconds_text(microseconds) + " (-w)";
}

std::string short_width_note(std::uint64_t microseconds, std::uint32_t rate) {
  std::string note = "a half of the short pulse, " + microseconds_text(microseconds) +
                     " (-w), is not longer than one sample period at " + std::to_string(rate) + " Hz (-r); ";
  const std::string width = "-w " + std::to_string(least_above_one_period(rate));
  if (microseconds == 0) return note + width + " is the smallest width at this rate";
  return note + "-r " + std::to_string(least_above_one_period(microseconds)) + " is the lowest rate for this width, " +
         width + " the smallest width at this rate";
}

void store_value(const std::string& option, const std::string& text, command_line& line) {
  const std::int64_t value = parse_decimal(text);
  settings& s = line.signal;
  if (option == "-r") {
    s.sampling_rate = keep_low_bits<std::uint32_t>(option, text, value, line);
    if (s.sampling_rate == 0) throw option_error("illegal sampling rate\n", zero_rate_note(text, s), line);
  } else if (option == "-q") {
    s.quantization_bits = keep_low_bits<std::uint8_t>(option, text, value, line);
    if (s.quantization_bits != 8 && s.quantization_bits != 16)
      throw option_error("sampling bit must be 8 or 16\n", "", line);
  } else if (option == "-c") {
    s.channels = keep_low_bits<std::uint8_t>(option, text, value, line);
    if (s.channels != 1 && s.channels != 2) throw option_error("the number of channels must be 1 or 2\n", "", line);
  } else if (option == "-w") {
    s.short_pulse_width = microseconds_to_width(keep_low_bits<std::int32_t>(option, text, value, line));
  } else {
    s.stop_bits = keep_low_bits<std::uint8_t>(option, text, value, line);
  }
}

// The options that take a value, each a dash and one letter.
bool takes_value(std::string_view arg) {
  return arg.size() >= 2 && arg[0] == '-' && std::string_view("rqcws").find(arg[1]) != std::string_view::npos;
}

// A half of a short pulse must last longer than one sample period: at
// exactly one, the frame that ends the high half can take the only frame of
// the low half, and neighbouring pulses merge. The width is a whole number
// of microseconds, so the test is exact in integers.
void check_width_and_rate(const command_line& line) {
  const settings& s = line.signal;
  if (s.short_pulse_width < 0) throw option_error("illegal pulse width\n", "", line);
  const std::uint64_t microseconds = whole_microseconds(s.short_pulse_width);
  if (microseconds * s.sampling_rate <= microseconds_per_second_whole)
    throw option_error("illegal sampling rate\n", short_width_note(microseconds, s.sampling_rate), line);
}

// With the usage text: an option among the file names, where the scan had
// already ended, explains why they do not fit.
std::string misplaced_option_note(const std::vector<std::string>& args, std::size_t first_name) {
  for (std::size_t i = first_name + 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() > 1 && arg[0] == '-')
      return "options come before the file names; '" + arg + "' after '" + args[first_name] +
             "' is taken as a file name";
  }
  return "";
}

}  // namespace

std::int64_t parse_decimal(std::string_view text) {
  const decimal_parts parts = split_decimal(text);
  std::uint64_t magnitude = 0;  // unsigned, so that overflow wraps
  for (char digit : parts.digits) magnitude = magnitude * 10 + static_cast<std::uint64_t>(digit - '0');
  if (parts.negative) magnitude = 0 - magnitude;
  return static_cast<std::int64_t>(magnitude);
}

double microseconds_to_width(std::int32_t microseconds) {
  return (soft_extended::from_int32(microseconds) * soft_extended::from_double(seconds_per_microsecond)).to_double();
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
      const std::string option = arg.substr(0, 2);
      if (arg.size() > option.size()) {
        store_value(option, arg.substr(option.size()), result);
      } else {
        if (i + 1 == args.size()) break;  // the option itself is left over
        store_value(option, args[i + 1], result);
        ++i;
      }
    } else if (arg == "-d") {
      result.signal.with_information_block = false;
    } else if (!diagnostics::take_warning_option(arg, result.warnings_shown)) {
      result.warnings.add("unknown option '" + arg + "' passed over");
    }
  }
  check_width_and_rate(result);
  if (args.size() - i != 2) {
    result.action = command::usage;
    result.note = misplaced_option_note(args, i);
    return result;
  }
  result.input = args[i];
  result.output = args[i + 1];
  return result;
}

namespace {

// The last line of the usage and help texts: the settings as scanned so far.
std::string settings_line(const settings& current) {
  double width_us =
      (soft_extended::from_double(current.short_pulse_width) * soft_extended::from_double(microseconds_per_second))
          .to_double();
  char line[160];
  std::snprintf(line, sizeof line, "default: -r %d -q %d -c %d -w %3.0f -s %d\n",
                static_cast<int>(static_cast<std::int32_t>(current.sampling_rate)), current.quantization_bits,
                current.channels, width_us, current.stop_bits);
  return line;
}

}  // namespace

std::string usage_text(const settings& current) {
  return std::string(
             "usage: beepcast [options] infile.mzt outfile.wav\n"
             "options:\n"
             " -r sampling-rate[Hz]\n"
             " -q quantization-bits\n"
             " -c channels\n"
             " -w short-pulse-width[usec]\n"
             " -s stop-bits\n"
             " -d\n") +
         settings_line(current);
}

std::string help_text(const settings& current) {
  return std::string(
             "usage: beepcast [options] infile.mzt outfile.wav\n"
             "Renders a tape image as a WAV file of its cassette signal; either file\n"
             "name may be - for standard input or standard output.\n"
             "options (before the file names; -r 44100 and -r44100 alike):\n"
             "  -r RATE          sampling rate in Hz\n"
             "  -q BITS          bits per sample: 8 or 16\n"
             "  -c CHANNELS      channels: 1 or 2\n"
             "  -w MICROSECONDS  half of a short pulse; a long pulse's halves are twice it\n"
             "  -s COUNT         short stop pulses after every byte: 0 to 255\n"
             "  -d               no information block: the whole input is the data block\n"
             "  --strict         make every warning an error\n"
             "  --no-warnings    print no warnings\n"
             "  --help           print this text and exit\n"
             "  --version        print the version and exit\n") +
         settings_line(current);
}

std::string version_text() { return std::string("beepcast ") + TAPETOOLS_VERSION + "\n"; }

}  // namespace beepcast
