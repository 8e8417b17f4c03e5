// Properties of the renderer's option scan on arbitrary argument vectors
// (the input split at 0x00 bytes). The scan fails with the message, or hands
// over the settings and file names, that a plain reading of the command line
// gives; the usage text is nine lines.
#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "beepcast/error.h"
#include "beepcast/options.h"
#include "fuzz/properties.h"

namespace fuzz {

namespace {

constexpr std::string_view known_messages[] = {
    "illegal sampling rate\n",
    "sampling bit must be 8 or 16\n",
    "the number of channels must be 1 or 2\n",
    "illegal pulse width\n",
};
constexpr std::size_t usage_lines = 9;
constexpr long double seconds_per_microsecond = 1e-6;  // the double nearest, widened

// Leading white space, a sign, decimal digits; more digits than 64 bits hold
// wrap around, as the scan documents.
std::uint64_t decimal_value(const std::string& text) {
  std::size_t i = text.find_first_not_of(" \t\n\v\f\r");
  if (i == std::string::npos) return 0;
  const bool negative = text[i] == '-';
  if (text[i] == '+' || text[i] == '-') ++i;
  std::uint64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) magnitude = magnitude * 10 + (text[i] - '0');
  return negative ? 0 - magnitude : magnitude;
}

std::vector<std::string> split_arguments(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  if (size == 0) return args;
  args.emplace_back();
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) args.emplace_back();
    else args.back().push_back(static_cast<char>(data[i]));
  }
  return args;
}

// What a plain reading of the command line gives, independently of the
// scan: the value after each of -r -q -c -w -s (or attached to it) stored in its setting's width,
// the last one winning; the message of the first bad value, or of a width
// that is negative (refused) or not longer than a sample period; and the number
// of arguments left after the options.
struct reading {
  beepcast::settings settings;
  std::string message;
  std::size_t operands = 0;
};

reading plain_reading(const std::vector<std::string>& args) {
  reading r;
  beepcast::settings& s = r.settings;
  std::size_t i = 0;
  for (; i < args.size() && !args[i].empty() && args[i][0] == '-' && args[i] != "-"; ++i) {
    std::string option = args[i];
    if (option == "-d") s.with_information_block = false;
    // "-r44100": the value attached to its option.
    std::string attached;
    if (option.size() > 2 && std::string_view("rqcws").find(option[1]) != std::string_view::npos) {
      attached = option.substr(2);
      option.resize(2);
    }
    if (option != "-r" && option != "-q" && option != "-c" && option != "-w" && option != "-s") continue;
    if (attached.empty() && i + 1 == args.size()) break;
    const std::uint64_t value = decimal_value(attached.empty() ? args[++i] : attached);
    if (option == "-r") s.sampling_rate = static_cast<std::uint32_t>(value);
    if (option == "-q") s.quantization_bits = static_cast<std::uint8_t>(value);
    if (option == "-c") s.channels = static_cast<std::uint8_t>(value);
    if (option == "-s") s.stop_bits = static_cast<std::uint8_t>(value);
    if (option == "-w")
      s.short_pulse_width = static_cast<double>(static_cast<std::int32_t>(value) * seconds_per_microsecond);
    if (option == "-r" && s.sampling_rate == 0) r.message = known_messages[0];
    if (option == "-q" && s.quantization_bits != 8 && s.quantization_bits != 16) r.message = known_messages[1];
    if (option == "-c" && s.channels != 1 && s.channels != 2) r.message = known_messages[2];
    if (!r.message.empty()) return r;
  }
  if (s.short_pulse_width < 0) r.message = known_messages[3];
  else if (std::llround(s.short_pulse_width * 1e6) * static_cast<long long>(s.sampling_rate) <= 1000000)
    r.message = known_messages[0];
  r.operands = args.size() - i;
  return r;
}

}  // namespace

std::string check_option_scan(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> args = split_arguments(data, size);
  const bool asked =
      std::any_of(args.begin(), args.end(), [](const std::string& a) { return a == "--help" || a == "--version"; });
  const reading expected = plain_reading(args);
  beepcast::command_line scanned;
  try {
    scanned = beepcast::scan_command_line(args);
  } catch (const beepcast::error& error) {
    return error.what() == expected.message ? "" : std::string("unexpected message: ") + error.what();
  }
  if (scanned.action == beepcast::command::help || scanned.action == beepcast::command::version)
    return asked ? "" : "help or version without being asked";
  if (!expected.message.empty()) return "accepted, where a plain reading fails with " + expected.message;

  const beepcast::settings& s = scanned.signal;
  const beepcast::settings& e = expected.settings;
  if (s.sampling_rate != e.sampling_rate || s.quantization_bits != e.quantization_bits || s.channels != e.channels ||
      s.stop_bits != e.stop_bits || s.short_pulse_width != e.short_pulse_width ||
      s.with_information_block != e.with_information_block)
    return "settings differ from the command line";
  const std::size_t operands = expected.operands;
  if (scanned.action == beepcast::command::render) {
    if (operands != 2) return "render without exactly two file names";
    if (scanned.input != args[args.size() - 2] || scanned.output != args.back()) return "wrong file names";
    return "";
  }
  if (operands == 2) return "usage with two file names";
  const std::string usage = beepcast::usage_text(s);
  if (static_cast<std::size_t>(std::count(usage.begin(), usage.end(), '\n')) != usage_lines || usage.back() != '\n')
    return "usage text is not nine lines";
  return "";
}

}  // namespace fuzz
