// The beepcast program from outside: options, messages, exit statuses, the
// files it leaves, and its output on standard output.
#include <gtest/gtest.h>

#include "tests/run_program.h"
#include "tests/wav_decoder.h"

namespace {

// Runs the built program as a separate process for each check, on files in a temporary directory
// of the test's own, and compares exit status and output text exactly. The command-line tests stop
// at refused options, usage, help and version, or compare two spellings of the same options. The
// conversion tests render tiny inputs: some pin the bytes or sizes of the WAV file, and one takes
// a plain file-to-file run as reference for the runs through standard streams. The tests share
// only constant strings, so they can run in any order.
const std::string beepcast = BEEPCAST_PATH;

// Ends before the "default:" line because that line shows the settings parsed so far. Each usage
// row appends its own: after -q 16 it reads "-q 16" where the plain one reads "-q 8". The --help
// text is separate and is spelled out in its own test.
const std::string usage_lines =
    "usage: beepcast [options] infile.mzt outfile.wav\n"
    "options:\n"
    " -r sampling-rate[Hz]\n"
    " -q quantization-bits\n"
    " -c channels\n"
    " -w short-pulse-width[usec]\n"
    " -s stop-bits\n"
    " -d\n";

// An unknown option is passed over without its value: in "-x 5 in out" the 5 counts as a file
// name, which makes three names and so the usage text. Values are cut to their low bits before
// they are checked: 264 - 256 = 8 is a good -q, 265 gives 9 and is refused, and 4294967296 is
// 2^32, so -r becomes 0. "-w 0" without file names gets the rate message, so the pulse is checked
// ahead of the number of names.
TEST(beepcast_command_line, messages_before_any_file_is_opened) {
  temp_dir dir;
  const std::string in = dir.path("in.mzt");
  const std::string out = dir.path("out.wav");
  // A full information block of 128 bytes, so no row can fail for a missing or short input instead
  // of its options.
  write_file(in, std::string(128, '\0'));
  const std::string defaults = "default: -r 24000 -q 8 -c 1 -w 250 -s 0\n";
  const std::string rate = "illegal sampling rate\n";
  // One sample period at 4000 Hz is 1000000 / 4000 = 250 microseconds, equal to the default half
  // pulse, and equal is not enough. At 4001 Hz the period is just under 250, and a width of 251
  // exceeds it. Two rows share this text, one for each spelling of -r 4000.
  const std::string below_4001 =
      "beepcast: note: a half of the short pulse, 250 microseconds (-w), is not longer than one "
      "sample period at 4000 Hz (-r); -r 4001 is the lowest rate for this width, -w 251 the "
      "smallest width at this rate\n";
  struct row {
    std::vector<std::string> args;
    int status;
    std::string out;
    // A row that gives no text here still demands an empty standard error.
    std::string err = "";
  };
  // clang-format off
  const row rows[] = {
      {{}, 1, usage_lines + defaults},
      {{"-q", "16"}, 1, usage_lines + "default: -r 24000 -q 16 -c 1 -w 250 -s 0\n"},
      {{"-r"}, 1, usage_lines + defaults},
      {{"-x", "5", in, out}, 1, usage_lines + defaults,
       "beepcast: warning: unknown option '-x' passed over\n"},
      {{"--rate", "44100", in, out}, 1, usage_lines + defaults,
       "beepcast: warning: unknown option '--rate' passed over\n"},
      {{"--strict", "--rate", "44100", in, out}, 1, usage_lines + defaults,
       "beepcast: error: unknown option '--rate' passed over\n"},
      {{in, out, "-d"}, 1, usage_lines + defaults,
       "beepcast: note: options come before the file names; '-d' after '" + in +
           "' is taken as a file name\n"},
      {{"-r44100", in, out, "-r", "44100"}, 1, usage_lines + "default: -r 44100 -q 8 -c 1 -w 250 -s 0\n",
       "beepcast: note: options come before the file names; '-r' after '" + in +
           "' is taken as a file name\n"},
      {{"--version"}, 0, std::string("beepcast ") + TAPETOOLS_VERSION + "\n"},
      {{"-w", "0"}, 1, rate,
       "beepcast: note: a half of the short pulse, 0 microseconds (-w), is not longer than one "
       "sample period at 24000 Hz (-r); -w 42 is the smallest width at this rate\n"},
      {{"-r", "3999", in, out}, 1, rate,
       "beepcast: note: a half of the short pulse, 250 microseconds (-w), is not longer than one "
       "sample period at 3999 Hz (-r); -r 4001 is the lowest rate for this width, -w 251 the "
       "smallest width at this rate\n"},
      {{"-r", "4000", in, out}, 1, rate, below_4001},
      {{"-r4000", in, out}, 1, rate, below_4001},
      {{"-q", "264", "-r", "4294967296", in, out}, 1, rate,
       "beepcast: warning: -q 264 is read as 8 (only its low 8 bits count)\n"
       "beepcast: warning: -r 4294967296 is read as 0 (only its low 32 bits count)\n"
       "beepcast: note: -r 4294967296 gives a sampling rate of 0 Hz; -r 4001 is the lowest rate for "
       "a half of the short pulse of 250 microseconds (-w)\n"},
      {{"--no-warnings", "-r", "4294967296", in, out}, 1, rate,  // notes stay
       "beepcast: note: -r 4294967296 gives a sampling rate of 0 Hz; -r 4001 is the lowest rate for "
       "a half of the short pulse of 250 microseconds (-w)\n"},
      {{"-rate", "44100", in, out}, 1, rate,  // -r with the value "ate"
       "beepcast: note: -r ate gives a sampling rate of 0 Hz; -r 4001 is the lowest rate for a "
       "half of the short pulse of 250 microseconds (-w)\n"},
      {{"-q", "12", in, out}, 1, "sampling bit must be 8 or 16\n"},
      {{"-q265", in, out}, 1, "sampling bit must be 8 or 16\n",
       "beepcast: warning: -q 265 is read as 9 (only its low 8 bits count)\n"},
      {{"-c", "3", in, out}, 1, "the number of channels must be 1 or 2\n"},
      {{"-w", "-250", in, out}, 1, "illegal pulse width\n"},
  };
  // clang-format on
  for (const row& r : rows) {
    program_result result = run_program(beepcast, r.args);
    // The rows have no names, so the printed arguments tell which one failed.
    EXPECT_EQ(result.status, r.status) << ::testing::PrintToString(r.args);
    EXPECT_EQ(result.out, r.out) << ::testing::PrintToString(r.args);
    EXPECT_EQ(result.err, r.err) << ::testing::PrintToString(r.args);
    // All rows share this one output name, so a file left by one row also fails the rows after it.
    EXPECT_FALSE(file_exists(out));
  }
}

// The closing "default:" line shows -q 16 and -s 3 from the options ahead of --help, while rate,
// channels and width keep their defaults. The two options also mix the apart and attached
// spellings.
TEST(beepcast_command_line, help_lists_every_option_with_the_settings_given_before_it) {
  temp_dir dir;
  program_result result = run_program(beepcast, {"-s", "3", "-q16", "--help", "in.mzt", dir.path("out.wav")});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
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
            "  --version        print the version and exit\n"
            "default: -r 24000 -q 16 -c 1 -w 250 -s 3\n");
  // File names were given, yet help ends the run before the output or a temporary file is created.
  EXPECT_TRUE(snapshot(dir.dir()).empty());
}

TEST(beepcast_command_line, a_value_attached_to_its_option_counts_as_one_apart) {
  temp_dir dir;
  write_file(dir.path("empty"), "");
  program_result attached =
      run_program(beepcast, {"-r44100", "-w300", "-s1", "-d", dir.path("empty"), dir.path("a.wav")});
  EXPECT_EQ(attached.status, 0);
  EXPECT_EQ(attached.out, "");
  EXPECT_EQ(attached.err, "");
  ASSERT_EQ(
      run_program(beepcast, {"-r", "44100", "-w", "300", "-s", "1", "-d", dir.path("empty"), dir.path("b.wav")}).status,
      0);
  const std::string wav = read_file(dir.path("a.wav"));
  // Equal files alone would also result if both spellings of -r were ignored; the 44100 in the
  // header, against a default of 24000, rules that out.
  EXPECT_EQ(wav, read_file(dir.path("b.wav")));
  EXPECT_EQ(wav_decoder::read_header(wav).sampling_rate, 44100u);
}

TEST(beepcast_conversion, empty_input_with_d_gives_the_shortest_signal) {
  temp_dir dir;
  write_file(dir.path("empty"), "");
  program_result result = run_program(beepcast, {"-x", "-d", dir.path("empty"), dir.path("e.wav")});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  std::string wav = read_file(dir.path("e.wav"));
  // 44 header bytes and 133008 data bytes. The header below holds the same numbers, low byte
  // first: 0x00020790 is 133008, and the RIFF size 0x000207B4 is 133044, the file less its first 8
  // bytes.
  ASSERT_EQ(wav.size(), 133052u);
  // The explicit length 44 keeps the NUL bytes, at which a plain conversion from the literal would
  // stop. "data" starts a literal of its own because its d and a are hex digits and would join the
  // \x00 before them.
  EXPECT_EQ(wav.substr(0, 44), std::string("RIFF\xB4\x07\x02\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00"
                                           "\xC0\x5D\x00\x00\xC0\x5D\x00\x00\x01\x00\x08\x00"
                                           "data\x90\x07\x02\x00",
                                           44));
}

// RIFF pads a chunk of odd size to an even one; the program writes no such byte, and this pins
// that. The default rate gives an even 133008 bytes for the same input, hence -r 44100.
TEST(beepcast_conversion, odd_data_size_has_no_pad_byte) {
  temp_dir dir;
  write_file(dir.path("empty"), "");
  ASSERT_EQ(run_program(beepcast, {"-d", "-r", "44100", dir.path("empty"), dir.path("o.wav")}).status, 0);
  std::string wav = read_file(dir.path("o.wav"));
  wav_decoder::wav_header header = wav_decoder::read_header(wav);  // checks the size against the file
  // Guards the premise: with an even size the next check would say nothing about padding.
  EXPECT_EQ(header.data_size % 2, 1u);
  EXPECT_EQ(wav.size(), 44 + header.data_size);
}

TEST(beepcast_conversion, failures_of_the_run_and_what_they_leave) {
  temp_dir dir;
  // 28 bytes short of an information block, yet good as plain data with -d.
  write_file(dir.path("short"), std::string(100, 'A'));
  const std::string out = dir.path("out.wav");

  program_result missing = run_program(beepcast, {dir.path("missing"), out});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "cannot open " + dir.path("missing") + "\n");
  EXPECT_FALSE(file_exists(out));

  // -d makes the short input acceptable, so the missing folder is the only reason to fail.
  program_result no_dir = run_program(beepcast, {"-d", dir.path("short"), dir.path("none/out.wav")});
  EXPECT_EQ(no_dir.status, 1);
  EXPECT_EQ(no_dir.out, "cannot open " + dir.path("none/out.wav") + "\n");

  // A short input is refused before the output is created or touched.
  program_result short_block = run_program(beepcast, {dir.path("short"), out});
  EXPECT_EQ(short_block.status, 1);
  EXPECT_EQ(short_block.out, "too short information block\n");
  EXPECT_FALSE(file_exists(out));
}

TEST(beepcast_conversion, standard_input_and_standard_output) {
  temp_dir dir;
  // The fill also lands in the size field, where 0x0202 would announce 514 data bytes. Bytes 18
  // and 19, low byte first, are therefore set to the 13 bytes appended.
  std::string image(128, '\x02');
  image += std::string("\x0B\x00\x0A\x00\x8F\x20\x22\x48\x49\x22\x00\x00\x00", 13);
  image[18] = 13;  // the size field
  image[19] = 0;
  write_file(dir.path("in.mzt"), image);
  ASSERT_EQ(run_program(beepcast, {"-s", "1", dir.path("in.mzt"), dir.path("file.wav")}).status, 0);
  // The reference for the three runs below, which must repeat -s 1 because stop pulses change the
  // signal.
  const std::string expected = read_file(dir.path("file.wav"));

  program_result from_stdin = run_program(beepcast, {"-s", "1", "-", dir.path("stdin.wav")}, image);
  EXPECT_EQ(from_stdin.status, 0);
  EXPECT_EQ(read_file(dir.path("stdin.wav")), expected);

  program_result to_stdout = run_program(beepcast, {"-s", "1", dir.path("in.mzt"), "-"});
  EXPECT_EQ(to_stdout.status, 0);
  EXPECT_EQ(to_stdout.err, "");
  EXPECT_EQ(to_stdout.out, expected);  // the header comes first, already right

  program_result both = run_program(beepcast, {"-s", "1", "-", "-"}, image);
  EXPECT_EQ(both.out, expected);

  // With the WAV on standard output the run's messages go to standard error.
  program_result failed = run_program(beepcast, {dir.path("missing"), "-"});
  EXPECT_EQ(failed.status, 1);
  // Text here would end up inside the WAV stream of whoever reads it.
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err,
            "cannot open " + dir.path("missing") + "\nbeepcast: " + dir.path("missing") + ": note: no such file\n");
  // Three bytes on standard input fall short of the information block, so the run fails before a
  // header is written.
  program_result short_block = run_program(beepcast, {"-", "-"}, "abc");
  EXPECT_EQ(short_block.status, 1);
  EXPECT_EQ(short_block.out, "");
  EXPECT_EQ(short_block.err, "too short information block\n");
  program_result scan = run_program(beepcast, {"-q", "7", "-", "-"});
  EXPECT_EQ(scan.out, "sampling bit must be 8 or 16\n");  // the option scan keeps to standard output
}

}  // namespace
