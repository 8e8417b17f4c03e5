/*
 * Pins down the command line scan, the number parsing below it and the usage text by their
 * results. Most tests are tables: a row holds the arguments and what they must give, and a loop
 * scans each row and prints its arguments or text on a mismatch. Small helpers turn a scan into
 * something a row can be compared with: the settings, the message of a thrown error, the warning
 * texts, or a refusal holding message, note and warnings. Messages, notes and warnings are
 * compared as exact text, so a change of wording in the scan has to be made here as well.
 */
#include "beepcast/options.h"

#include <gtest/gtest.h>

#include "beepcast/error.h"

namespace beepcast {
namespace {

// One sign at most is taken: in "+-3" the '-' already ends the number before a digit is seen,
// which gives 0. 4294967296 is 2^32 and must come back whole, since cutting down to the size of a
// setting is left to the scan. 18446744073709551617 is 2^64 + 1, hence 1.
TEST(parse_decimal, stops_at_the_first_character_that_is_no_digit) {
  struct row {
    const char* text;
    std::int64_t value;
  };
  // clang-format off
  const row rows[] = {
      {"250", 250},          {"250.9", 250},       {" \t\n+12x", 12}, {"-1", -1},
      {"x", 0},              {"", 0},              {"-", 0},          {"+-3", 0},
      {"4294967296", 4294967296}, {"4294991296", 4294991296},
      {"18446744073709551617", 1},  // wraps modulo 2^64
  };
  // clang-format on
  for (const row& r : rows) EXPECT_EQ(parse_decimal(r.text), r.value) << r.text;
}

// The comparison is exact, not approximate: a conversion that rounds twice, say by multiplying
// with an already rounded 0.000001, may land on a neighbouring double.
TEST(microseconds_to_width, default_width_is_the_double_nearest_250_microseconds) {
  EXPECT_EQ(microseconds_to_width(250), 0.00025);
  EXPECT_EQ(microseconds_to_width(0), 0.0);
  // The sign has to survive the conversion, as a negative width is refused under a message of its
  // own.
  EXPECT_LT(microseconds_to_width(-5), 0.0);
}

// An exception from the scan is not caught here, so a row that is refused by mistake fails its
// test.
command_line scan(std::vector<std::string> args) { return scan_command_line(args); }

// Gives the message of the refusal as text. Catching the base class by reference also takes an
// option_error.
std::string scan_error(std::vector<std::string> args) {
  try {
    scan_command_line(args);
  } catch (const error& e) {
    return e.what();
  }
  // Cannot be mistaken for an expected message, as those end in a newline.
  return "no error";
}

// The quantization, channel and stop bit values keep 8 bits, the rate and the width 32. So 264 =
// 256 + 8 gives 8, 258 = 256 + 2 gives 2, -1 gives 255, and 4294991296 = 2^32 + 24000 gives 24000.
TEST(scan_command_line, keeps_the_low_bits_of_each_value) {
  EXPECT_EQ(scan({"-q", "264", "a", "b"}).signal.quantization_bits, 8);
  EXPECT_EQ(scan({"-q", "272", "a", "b"}).signal.quantization_bits, 16);
  EXPECT_EQ(scan({"-c", "257", "a", "b"}).signal.channels, 1);
  EXPECT_EQ(scan({"-s", "258", "a", "b"}).signal.stop_bits, 2);
  EXPECT_EQ(scan({"-s", "-1", "a", "b"}).signal.stop_bits, 255);
  EXPECT_EQ(scan({"-r", "4294991296", "a", "b"}).signal.sampling_rate, 24000u);
  EXPECT_EQ(scan({"-w", "250.9", "a", "b"}).signal.short_pulse_width, 0.00025);
  // Typing the default width must give the very same double as leaving -w out, hence the exact
  // comparison.
  EXPECT_EQ(scan({"-w", "250", "a", "b"}).signal.short_pulse_width, default_short_pulse_width);
}

// The rate check needs width times rate to be above 1. With the default 250 microseconds, 4000 Hz
// gives exactly 1 and is refused; with the default 24000 Hz, a width of 10 gives 0.24. Options a
// row leaves out keep their defaults, so a row with -r alone tests it against 250 microseconds.
TEST(scan_command_line, reports_bad_values_with_their_messages) {
  struct row {
    std::vector<std::string> args;
    const char* message;
  };
  // Rows without file names show that a bad value throws even where the scan would otherwise end
  // in the usage text. The row with -q 9 and then -q 8 shows that a later good value does not
  // rescue an earlier bad one.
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

// The scan ends at the first argument that is no option, and what is left must be two names. In
// "-x 5 in.mzt out.wav" the unknown -x takes no value, so 5 becomes the first of three names and
// the usage text results. A lone "-" and an empty string count as names.
TEST(scan_command_line, needs_exactly_two_file_names_after_the_options) {
  struct row {
    std::vector<std::string> args;
    command action;
    // Input and output stay empty unless the action is to render, even where names were given, as
    // after --help.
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
      {{"-r44100", "a", "b"}, command::render, "a", "b"},  // the value attached
      {{"-r44100", "a", "b", "c"}, command::usage, "", ""},
      {{"-d5", "a", "b"}, command::render, "a", "b"},  // -d takes no value: unknown
  };
  for (const row& r : rows) {
    command_line line = scan(r.args);
    EXPECT_EQ(line.action, r.action) << ::testing::PrintToString(r.args);
    EXPECT_EQ(line.input, r.input);
    EXPECT_EQ(line.output, r.output);
  }
}

// -d stands in the middle of the list on purpose: it must not swallow the -s that follows it.
TEST(scan_command_line, last_value_wins_and_d_turns_the_information_block_off) {
  command_line line = scan({"-q", "16", "-q", "8", "-c", "2", "-d", "-s", "3", "-w", "300", "-r", "44100", "a", "b"});
  EXPECT_EQ(line.signal.quantization_bits, 8);
  EXPECT_EQ(line.signal.channels, 2);
  EXPECT_EQ(line.signal.stop_bits, 3);
  EXPECT_EQ(line.signal.sampling_rate, 44100u);
  EXPECT_EQ(line.signal.short_pulse_width, microseconds_to_width(300));
  EXPECT_FALSE(line.signal.with_information_block);
  EXPECT_TRUE(scan({"a", "b"}).signal.with_information_block);
}

// The two spellings are scanned separately and compared setting by setting, so a row needs no
// expected values.
TEST(scan_command_line, takes_a_value_attached_to_its_option_as_one_apart) {
  struct row {
    std::vector<std::string> attached;
    std::vector<std::string> apart;
  };
  // clang-format off
  const row rows[] = {
      {{"-r44100"}, {"-r", "44100"}},   {{"-q16"}, {"-q", "16"}},   {{"-c2"}, {"-c", "2"}},
      {{"-w300"}, {"-w", "300"}},       {{"-s3"}, {"-s", "3"}},     {{"-s-1"}, {"-s", "-1"}},
      {{"-r 8000"}, {"-r", " 8000"}},  // a value read as ever: white space, then digits
      {{"-w250.9"}, {"-w", "250.9"}},   {{"-q264"}, {"-q", "264"}},
      {{"-r4294991296"}, {"-r", "4294991296"}},
  };
  // clang-format on
  for (const row& r : rows) {
    std::vector<std::string> attached = r.attached, apart = r.apart;
    // Without two file names the action would be usage, not the render expected below.
    for (auto* args : {&attached, &apart}) args->insert(args->end(), {"a", "b"});
    const command_line one = scan(attached), two = scan(apart);
    EXPECT_EQ(one.action, command::render) << r.attached[0];
    EXPECT_EQ(one.signal.sampling_rate, two.signal.sampling_rate) << r.attached[0];
    EXPECT_EQ(one.signal.quantization_bits, two.signal.quantization_bits) << r.attached[0];
    EXPECT_EQ(one.signal.channels, two.signal.channels) << r.attached[0];
    EXPECT_EQ(one.signal.short_pulse_width, two.signal.short_pulse_width) << r.attached[0];
    EXPECT_EQ(one.signal.stop_bits, two.signal.stop_bits) << r.attached[0];
    // Compares only how many warnings there are; their texts are checked for -q 264 in both
    // spellings further down.
    EXPECT_EQ(one.warnings.items().size(), two.warnings.items().size()) << r.attached[0];
  }
  // Two scans that both ignored the value would still agree with each other, so one result is
  // checked against a fixed number.
  EXPECT_EQ(scan({"-r44100", "a", "b"}).signal.sampling_rate, 44100u);
  EXPECT_EQ(scan_error({"-q12", "a", "b"}), "sampling bit must be 8 or 16\n");
  EXPECT_EQ(scan_error({"-rx", "a", "b"}), "illegal sampling rate\n");
}

// Keeps the order of the list, which the expected rows rely on.
std::vector<std::string> warning_texts(const diagnostics::warning_list& warnings) {
  std::vector<std::string> texts;
  for (const diagnostics::warning& w : warnings.items()) texts.push_back(w.text);
  return texts;
}

// A warning is due when the number typed differs from the number stored. 4294967546 is 2^32 + 250,
// so -w reads 250. For 2^64 + 24000 the parsed 64-bit number is already 24000 and looks intact, so
// the loss can only be seen from the digits as typed. The last row holds the largest values that
// fit: 32 bits unsigned for the rate, signed for the width.
TEST(scan_command_line, warns_of_a_value_that_loses_high_bits) {
  struct row {
    std::vector<std::string> args;
    std::vector<std::string> warnings;
  };
  // clang-format off
  const row rows[] = {
      {{"-q", "264"}, {"-q 264 is read as 8 (only its low 8 bits count)"}},
      {{"-q264"}, {"-q 264 is read as 8 (only its low 8 bits count)"}},
      {{"-c", "257"}, {"-c 257 is read as 1 (only its low 8 bits count)"}},
      {{"-s", "256"}, {"-s 256 is read as 0 (only its low 8 bits count)"}},
      {{"-s", "-1"}, {"-s -1 is read as 255 (only its low 8 bits count)"}},
      {{"-r", "4294991296"}, {"-r 4294991296 is read as 24000 (only its low 32 bits count)"}},
      {{"-r", "18446744073709575616"},  // 2^64 + 24000: beyond 64 bits too
       {"-r 18446744073709575616 is read as 24000 (only its low 32 bits count)"}},
      {{"-w", "4294967546"}, {"-w 4294967546 is read as 250 (only its low 32 bits count)"}},
      {{"-x", "-q", "272"},
       {"unknown option '-x' passed over", "-q 272 is read as 16 (only its low 8 bits count)"}},
      // every digit kept: the number itself, however it is written
      {{"-q", "+0016", "-s", "-0", "-r", " 44100Hz", "-w", "250.9", "-c", "01"}, {}},
      {{"-r", "4294967295", "-w", "2147483647"}, {}},
  };
  // clang-format on
  for (const row& r : rows) {
    std::vector<std::string> args = r.args;
    args.insert(args.end(), {"a", "b"});
    EXPECT_EQ(warning_texts(scan(args).warnings), r.warnings) << ::testing::PrintToString(r.args);
  }
}

// The message, note and warnings of an option_error.
struct refusal {
  std::string message;
  std::string note;
  std::vector<std::string> warnings;
  // Compares message, note and warnings in turn, which lets one EXPECT_EQ check a whole refusal.
  bool operator==(const refusal&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// refusal. The message brings its own newline, which puts the note on a new line.
void PrintTo(const refusal& r, std::ostream* out) {
  *out << r.message << "note: " << r.note << "\n" << ::testing::PrintToString(r.warnings);
}

// Catches option_error alone, as a plain error carries no note or warnings; any other exception
// fails the test. The texts are copied out before the exception is gone.
refusal refused(const std::vector<std::string>& args) {
  try {
    scan_command_line(args);
  } catch (const option_error& e) {
    return {e.what(), e.note(), warning_texts(e.warnings())};
  }
  return {"no error", "", {}};
}

// The suggested values are the smallest that pass the strict check. At 250 microseconds the rate
// must exceed 1000000 / 250 = 4000, so 4001; at 24000 Hz the width must exceed 41.67, so 42; at
// 3999 Hz it must exceed 250.06, so 251. A width of 0 fits no rate, so only a width is suggested,
// and with both at 0 the note falls back on an example rate.
TEST(scan_command_line, notes_which_setting_makes_the_rate_illegal_and_what_works) {
  const std::string rate = "illegal sampling rate\n";
  struct row {
    std::vector<std::string> args;
    refusal expected;
  };
  // clang-format off
  const row rows[] = {
      {{"-r", "0"},
       {rate, "-r 0 gives a sampling rate of 0 Hz; -r 4001 is the lowest rate for a half of the short "
              "pulse of 250 microseconds (-w)", {}}},
      {{"-w", "1", "-r", "4294967296"},
       {rate, "-r 4294967296 gives a sampling rate of 0 Hz; -r 1000001 is the lowest rate for a half of the short "
              "pulse of 1 microsecond (-w)",
        {"-r 4294967296 is read as 0 (only its low 32 bits count)"}}},
      {{"-w", "0", "-rx"},
       {rate, "-r x gives a sampling rate of 0 Hz; give a rate in Hz, such as -r 24000", {}}},
      {{"-r", "3999"},
       {rate, "a half of the short pulse, 250 microseconds (-w), is not longer than one sample "
              "period at 3999 Hz (-r); -r 4001 is the lowest rate for this width, -w 251 the "
              "smallest width at this rate", {}}},
      {{"-r", "4000", "a", "b"},  // one period exactly
       {rate, "a half of the short pulse, 250 microseconds (-w), is not longer than one sample "
              "period at 4000 Hz (-r); -r 4001 is the lowest rate for this width, -w 251 the "
              "smallest width at this rate", {}}},
      {{"-w", "0"},
       {rate, "a half of the short pulse, 0 microseconds (-w), is not longer than one sample "
              "period at 24000 Hz (-r); -w 42 is the smallest width at this rate", {}}},
      {{"-w", "1", "-r", "1000000", "-s", "257"},
       {rate, "a half of the short pulse, 1 microsecond (-w), is not longer than one sample "
              "period at 1000000 Hz (-r); -r 1000001 is the lowest rate for this width, -w 2 the "
              "smallest width at this rate",
        {"-s 257 is read as 1 (only its low 8 bits count)"}}},
      {{"-r", "4294967295", "-w", "0"},
       {rate, "a half of the short pulse, 0 microseconds (-w), is not longer than one sample "
              "period at 4294967295 Hz (-r); -w 1 is the smallest width at this rate", {}}},
      // the other refusals need no note, but keep the warnings before them
      {{"-x", "-q", "265"},
       {"sampling bit must be 8 or 16\n", "",
        {"unknown option '-x' passed over", "-q 265 is read as 9 (only its low 8 bits count)"}}},
      {{"-c", "259"},
       {"the number of channels must be 1 or 2\n", "",
        {"-c 259 is read as 3 (only its low 8 bits count)"}}},
      {{"-w", "-250"}, {"illegal pulse width\n", "", {}}},
  };
  // clang-format on
  for (const row& r : rows) EXPECT_EQ(refused(r.args), r.expected) << ::testing::PrintToString(r.args);
}

// The note names the first option-like argument after the first file name, together with that
// name. It appears only when the names do not number two; a lone "-" does not count as an option.
TEST(scan_command_line, notes_an_option_after_the_file_names) {
  struct row {
    std::vector<std::string> args;
    const char* note;
  };
  // clang-format off
  const row rows[] = {
      {{"in.mzt", "out.wav", "-r", "44100"},
       "options come before the file names; '-r' after 'in.mzt' is taken as a file name"},
      {{"-q", "16", "in.mzt", "out.wav", "-d"},
       "options come before the file names; '-d' after 'in.mzt' is taken as a file name"},
      {{"-", "-r44100", "out.wav"},
       "options come before the file names; '-r44100' after '-' is taken as a file name"},
      {{"in.mzt", "out.wav", "-"}, ""},  // a third name, no option
      {{"-x", "5", "in.mzt", "out.wav"}, ""},
      {{"-r"}, ""},
      {{}, ""},
  };
  // clang-format on
  for (const row& r : rows) {
    const command_line line = scan(r.args);
    EXPECT_EQ(line.action, command::usage);
    EXPECT_EQ(line.note, r.note) << ::testing::PrintToString(r.args);
  }
  EXPECT_EQ(scan({"in.mzt", "-r"}).note, "");  // two names: -r is the output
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
  // Two options without file names end in usage, yet the settings scanned up to then are kept and
  // shown in the last line.
  std::string text = usage_text(scan({"-q", "16"}).signal);
  EXPECT_EQ(text.substr(text.rfind("default")), "default: -r 24000 -q 16 -c 1 -w 250 -s 0\n");
  // The rate is printed as a signed 32-bit number: 3000000000 - 4294967296 = -1294967296. The
  // width is padded to three columns, hence the extra blanks before 5. The scan accepts this pair,
  // since 5 microseconds at that rate span 15000 sample periods.
  text = usage_text(scan({"-r", "3000000000", "-w", "5", "-s", "-1", "-c", "2"}).signal);
  EXPECT_EQ(text.substr(text.rfind("default")), "default: -r -1294967296 -q 8 -c 2 -w   5 -s 255\n");
}

}  // namespace
}  // namespace beepcast
