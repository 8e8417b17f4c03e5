#include "options.h"

#include <gtest/gtest.h>

#include "error.h"

namespace beepcast {
namespace {

TEST(parse_decimal, stops_at_the_first_character_that_is_no_digit) {
  struct row {
    const char* text;
    std::int64_t value;
  };
  const row rows[] = {
      {"250", 250},          {"250.9", 250},       {" \t\n+12x", 12}, {"-1", -1},
      {"x", 0},              {"", 0},              {"-", 0},          {"+-3", 0},
      {"4294967296", 4294967296}, {"4294991296", 4294991296},
      {"18446744073709551617", 1},  // wraps modulo 2^64
  };
  for (const row& r : rows) EXPECT_EQ(parse_decimal(r.text), r.value) << r.text;
}

TEST(microseconds_to_width, default_width_is_the_double_nearest_250_microseconds) {
  EXPECT_EQ(microseconds_to_width(250), 0.00025);
  EXPECT_EQ(microseconds_to_width(0), 0.0);
  EXPECT_LT(microseconds_to_width(-5), 0.0);
}

command_line scan(std::vector<std::string> args) { return scan_command_line(args); }

std::string scan_error(std::vector<std::string> args) {
  try {
    scan_command_line(args);
  } catch (const error& e) {
    return e.what();
  }
  return "no error";
}

TEST(scan_command_line, keeps_the_low_bits_of_each_value) {
  EXPECT_EQ(scan({"-q", "264", "a", "b"}).signal.quantization_bits, 8);
  EXPECT_EQ(scan({"-q", "272", "a", "b"}).signal.quantization_bits, 16);
  EXPECT_EQ(scan({"-c", "257", "a", "b"}).signal.channels, 1);
  EXPECT_EQ(scan({"-s", "258", "a", "b"}).signal.stop_bits, 2);
  EXPECT_EQ(scan({"-s", "-1", "a", "b"}).signal.stop_bits, 255);
  EXPECT_EQ(scan({"-r", "4294991296", "a", "b"}).signal.sampling_rate, 24000u);
  EXPECT_EQ(scan({"-w", "250.9", "a", "b"}).signal.short_pulse_width, 0.00025);
  EXPECT_EQ(scan({"-w", "250", "a", "b"}).signal.short_pulse_width, default_short_pulse_width);
}

TEST(scan_command_line, reports_bad_values_with_their_messages) {
  struct row {
    std::vector<std::string> args;
    const char* message;
  };
  const row rows[] = {
      {{"-r", "4294967296", "a", "b"}, "illegal sampling rate\n"},
      {{"-r", "x", "a", "b"}, "illegal sampling rate\n"},
      {{"-q", "9", "a", "b"}, "sampling bit must be 8 or 16\n"},
      {{"-q", "9", "-q", "8", "a", "b"}, "sampling bit must be 8 or 16\n"},  // checked at once
      {{"-c", "3", "a", "b"}, "the number of channels must be 1 or 2\n"},
      {{"-c", "0"}, "the number of channels must be 1 or 2\n"},
      // the rate check: a half must last longer than one sample period
      {{"-w", "0"}, "illegal sampling rate\n"},  // before the usage text
      {{"-w", "x", "a", "b"}, "illegal sampling rate\n"},
      {{"-r", "3999", "a", "b"}, "illegal sampling rate\n"},
      {{"-r", "4000", "a", "b"}, "illegal sampling rate\n"},  // exactly one frame
      {{"-w", "1", "-r", "1000000", "a", "b"}, "illegal sampling rate\n"},
      {{"-w", "8", "-r", "125000", "a", "b"}, "illegal sampling rate\n"},
      {{"-w", "10", "a", "b"}, "illegal sampling rate\n"},
      // a negative width is refused after the scan, before the rate check
      {{"-w", "-5", "a", "b"}, "illegal pulse width\n"},
      {{"-w", "-5", "-r", "1"}, "illegal pulse width\n"},
      {{"-w", "4294967295", "a", "b"}, "illegal pulse width\n"},  // -1 as 32 bits
  };
  for (const row& r : rows) EXPECT_EQ(scan_error(r.args), r.message) << ::testing::PrintToString(r.args);
}

TEST(scan_command_line, needs_exactly_two_file_names_after_the_options) {
  struct row {
    std::vector<std::string> args;
    command action;
    const char* input;
    const char* output;
  };
  const row rows[] = {
      {{}, command::usage, "", ""},
      {{"-r"}, command::usage, "", ""},  // an option without its value stays
      {{"a", "b"}, command::render, "a", "b"},
      {{"-r", "4001", "a", "b"}, command::render, "a", "b"},
      {{"-w", "1", "-r", "1000001", "a", "b"}, command::render, "a", "b"},
      {{"in.mzt", "out.wav", "-d"}, command::usage, "", ""},
      {{"-x", "in.mzt", "out.wav"}, command::render, "in.mzt", "out.wav"},
      {{"-x", "5", "in.mzt", "out.wav"}, command::usage, "", ""},
      {{"--", "in.mzt", "out.wav"}, command::render, "in.mzt", "out.wav"},
      {{"-", "out.wav"}, command::render, "-", "out.wav"},
      {{"in.mzt", "-r"}, command::render, "in.mzt", "-r"},
      {{"", "out.wav"}, command::render, "", "out.wav"},
      {{"--help", "a", "b"}, command::help, "", ""},
      {{"-q", "16", "--version"}, command::version, "", ""},
      {{"a", "--help"}, command::render, "a", "--help"},
  };
  for (const row& r : rows) {
    command_line line = scan(r.args);
    EXPECT_EQ(line.action, r.action) << ::testing::PrintToString(r.args);
    EXPECT_EQ(line.input, r.input);
    EXPECT_EQ(line.output, r.output);
  }
}

TEST(scan_command_line, last_value_wins_and_d_turns_the_information_block_off) {
  command_line line = scan({"-q", "16", "-q", "8", "-c", "2", "-d", "-s", "3", "-w", "300", "-r",
                            "44100", "a", "b"});
  EXPECT_EQ(line.signal.quantization_bits, 8);
  EXPECT_EQ(line.signal.channels, 2);
  EXPECT_EQ(line.signal.stop_bits, 3);
  EXPECT_EQ(line.signal.sampling_rate, 44100u);
  EXPECT_EQ(line.signal.short_pulse_width, microseconds_to_width(300));
  EXPECT_FALSE(line.signal.with_information_block);
  EXPECT_TRUE(scan({"a", "b"}).signal.with_information_block);
}

TEST(usage_text, shows_the_settings_as_scanned_so_far) {
  EXPECT_EQ(usage_text(settings{}),
            "usage: beepcast [options] infile.mzt outfile.wav\n"
            "options:\n"
            " -r sampling-rate[Hz]\n"
            " -q quantization-bits\n"
            " -c channels\n"
            " -w short-pulse-width[usec]\n"
            " -s stop-bits\n"
            " -d\n"
            "default: -r 24000 -q 8 -c 1 -w 250 -s 0\n");
  std::string text = usage_text(scan({"-q", "16"}).signal);
  EXPECT_EQ(text.substr(text.rfind("default")), "default: -r 24000 -q 16 -c 1 -w 250 -s 0\n");
  text = usage_text(scan({"-r", "3000000000", "-w", "5", "-s", "-1", "-c", "2"}).signal);
  EXPECT_EQ(text.substr(text.rfind("default")), "default: -r -1294967296 -q 8 -c 2 -w   5 -s 255\n");
}

}  // namespace
}  // namespace beepcast
