// beepcast under faults: inputs and outputs that cannot be used, the tape
// image named as its own output, real pipes (one closed early), huge and
// zero option values, signals too long for a WAV file, and a render ended by
// Ctrl-C or another signal. Each case checks
// the message, the exit status and what is left on disk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/wav_decoder.h"

namespace {

const std::string beepcast = BEEPCAST_PATH;
const std::string old_wav = "old wav";
constexpr int sigpipe_status = 128 + SIGPIPE;

// A tape image: an information block and the record of 10 PRINT "HI".
std::string tape_image() {
  std::string image(128, '\0');
  image[0] = '\x02';
  image[18] = 13;  // the size field
  return image + std::string("\x0B\x00\x0A\x00\x8F\x20\x22\x48\x49\x22\x00\x00\x00", 13);
}

// The WAV of the tape image at the default settings, from a plain file run.
std::string wav_of_image() {
  temp_dir dir;
  write_file(dir.path("in.mzt"), tape_image());
  program_result run = run_program(beepcast, {dir.path("in.mzt"), dir.path("out.wav")});
  EXPECT_EQ(run.status, 0) << run.out;
  return read_file(dir.path("out.wav"));
}

// A directory holding the tape image in.mzt, an old output old.wav, an empty
// directory sub and a symbolic link link.wav to in.mzt.
struct workspace {
  temp_dir dir;
  workspace() {
    write_file(dir.path("in.mzt"), tape_image());
    write_file(dir.path("old.wav"), old_wav);
    std::filesystem::create_directory(dir.path("sub"));
    std::filesystem::create_symlink("in.mzt", dir.path("link.wav"));
  }
  std::string operator()(const std::string& name) const { return dir.path(name); }
};

struct file_case {
  const char* name;
  std::function<std::vector<std::string>(const workspace&)> args;
  std::function<std::string(const workspace&)> message;
  bool wav_to_stdout;  // then the message goes to standard error
  std::function<std::string(const workspace&)> note = [](const workspace&) { return ""; };  // after it
};

// The note after "cannot open NAME" that says why.
std::function<std::string(const workspace&)> note(const std::string& name, const std::string& text) {
  return [=](const workspace& w) { return "beepcast: " + w(name) + ": note: " + text; };
}

TEST(beepcast_faults, files_that_cannot_be_used_leave_everything_as_it_was) {
  const file_case cases[] = {
      {"a directory as input",
       [](const workspace& w) {
         return std::vector<std::string>{w("sub"), w("old.wav")};
       },
       [](const workspace& w) { return "cannot read " + w("sub") + "\n"; }, false},
      {"a directory as input with -d",
       [](const workspace& w) {
         return std::vector<std::string>{"-d", w("sub"), w("old.wav")};
       },
       [](const workspace& w) { return "cannot read " + w("sub") + "\n"; }, false},
      {"a directory as input, the WAV to standard output",
       [](const workspace& w) {
         return std::vector<std::string>{"-d", w("sub"), "-"};
       },
       [](const workspace& w) { return "cannot read " + w("sub") + "\n"; }, true},
      {"a directory as output",
       [](const workspace& w) {
         return std::vector<std::string>{w("in.mzt"), w("sub")};
       },
       [](const workspace& w) { return "cannot open " + w("sub") + "\n"; }, false,
       note("sub", "is a directory; nothing was written (name a file in it)\n")},
      {"an output below a regular file",
       [](const workspace& w) {
         return std::vector<std::string>{w("in.mzt"), w("old.wav/o.wav")};
       },
       [](const workspace& w) { return "cannot open " + w("old.wav/o.wav") + "\n"; }, false,
       note("old.wav/o.wav", "its folder does not exist; nothing was written (create the folder first)\n")},
      {"the input as its own output",
       [](const workspace& w) {
         return std::vector<std::string>{w("in.mzt"), w("in.mzt")};
       },
       [](const workspace& w) { return "cannot open " + w("in.mzt") + "\n"; }, false,
       note("in.mzt", "names the input file; nothing was written (the output would overwrite the input)\n")},
      {"the input as its own output through a link",
       [](const workspace& w) {
         return std::vector<std::string>{w("in.mzt"), w("link.wav")};
       },
       [](const workspace& w) { return "cannot open " + w("link.wav") + "\n"; }, false,
       note("link.wav", "names the input file; nothing was written (the output would overwrite the input)\n")},
  };
  for (const file_case& c : cases) {
    SCOPED_TRACE(c.name);
    workspace w;
    const auto before = snapshot(w.dir.dir());
    program_result run = run_program(beepcast, c.args(w));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, c.wav_to_stdout ? "" : c.message(w));
    EXPECT_EQ(run.err, (c.wav_to_stdout ? c.message(w) : "") + c.note(w));
    EXPECT_EQ(snapshot(w.dir.dir()), before);
  }
}

// Opening the output would empty the tape image that standard input reads.
TEST(beepcast_faults, the_input_on_standard_input_as_its_own_output) {
  workspace w;
  program_result run = run_program("/bin/sh", {"-c", "exec \"$0\" - \"$1\" <\"$1\"", beepcast, w("in.mzt")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "cannot open " + w("in.mzt") + "\n");
  EXPECT_EQ(read_file(w("in.mzt")), tape_image());
}

TEST(beepcast_faults, an_input_without_read_permission_cannot_be_opened) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads any file; a directory as input covers this";
  workspace w;
  std::filesystem::permissions(w("in.mzt"), std::filesystem::perms::none);
  program_result run = run_program(beepcast, {w("in.mzt"), w("out.wav")});
  std::filesystem::permissions(w("in.mzt"), std::filesystem::perms::owner_all);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "cannot open " + w("in.mzt") + "\n");
  EXPECT_FALSE(file_exists(w("out.wav")));
}

// Neither side can be read twice or moved back on a pipe: the header must
// come out right the first time.
TEST(beepcast_faults, real_pipes_carry_the_image_and_the_wav) {
  const std::string wav = wav_of_image();
  workspace w;
  program_result from_pipe = run_program_piped(beepcast, {"-", w("out.wav")}, tape_image());
  EXPECT_EQ(from_pipe.status, 0);
  EXPECT_EQ(from_pipe.out, "");
  EXPECT_EQ(read_file(w("out.wav")), wav);

  program_result to_pipe = run_program_piped(beepcast, {w("in.mzt"), "-"});
  EXPECT_EQ(to_pipe.status, 0);
  EXPECT_EQ(to_pipe.err, "");
  EXPECT_EQ(to_pipe.out, wav);

  program_result both = run_program_piped(beepcast, {"-", "-"}, tape_image());
  EXPECT_EQ(both.status, 0);
  EXPECT_EQ(both.out, wav);
}

// A reader that goes away, or a full device, must not be told that the WAV
// arrived: the run ends by SIGPIPE, as other filters do, or with "cannot
// write -" on standard error.
TEST(beepcast_faults, a_pipe_closed_early_or_a_full_device_is_never_a_success) {
  workspace w;
  for (std::size_t read_limit : {std::size_t{0}, std::size_t{1000}}) {
    SCOPED_TRACE("bytes read before closing: " + std::to_string(read_limit));
    program_result run = run_program_piped(beepcast, {w("in.mzt"), "-"}, "", read_limit);
    EXPECT_EQ(run.out.size(), read_limit);
    if (run.status == 1) EXPECT_EQ(run.err, "cannot write -\n");
    else EXPECT_EQ(run.status, sigpipe_status);
  }
  if (!file_exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  program_result full = run_program("/bin/sh", {"-c", "exec \"$0\" \"$1\" - >/dev/full", beepcast, w("in.mzt")});
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "cannot write -\n");
  program_result named = run_program(beepcast, {w("in.mzt"), "/dev/full"});
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(named.out, "cannot write /dev/full\n");
}

// A render ended by a signal (Ctrl-C, kill, a closed terminal or pipe)
// leaves nothing behind: no temporary file, an old output as it was; and
// the run ends by that signal, so that a calling shell (or its loop) stops.
TEST(beepcast_faults, a_signal_during_a_render_leaves_everything_as_it_was) {
  for (int number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    for (const char* output : {"old.wav", "new.wav"}) {
      SCOPED_TRACE(std::string(strsignal(number)) + " writing " + output);
      workspace w;
      const auto before = snapshot(w.dir.dir());
      // Without the information block the data is rendered as it comes,
      // into the temporary file, while the pipe stays open.
      const std::string temporary_start = std::string(".") + output + ".";
      const auto rendering = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(w.dir.dir()))
          if (entry.path().filename().string().starts_with(temporary_start)) return true;
        return false;
      };
      program_result run = run_program_signalled(beepcast, {"-d", "-", w(output)}, tape_image(), rendering, number);
      EXPECT_EQ(run.status, 128 + number);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(snapshot(w.dir.dir()), before);
    }
  }
}

struct option_case {
  std::vector<std::string> options;
  std::string message;  // empty: the run succeeds
  std::string err;      // the warnings and notes
  std::uint32_t rate = 24000;
  unsigned bits = 8;
  unsigned channels = 1;
  unsigned stop_bits = 0;
};

// Zero and huge values of every option. A value is kept by its low bits, so
// some huge ones are good (with a warning that says so); a refused one
// leaves the old output untouched, and a too long signal is refused before
// the output is opened.
TEST(beepcast_faults, zero_and_huge_option_values) {
  // clang-format off
  const option_case cases[] = {
      {{"-r", "0"}, "illegal sampling rate\n",
       "beepcast: note: -r 0 gives a sampling rate of 0 Hz; -r 4001 is the lowest rate for a half "
       "of the short pulse of 250 microseconds (-w)\n"},
      {{"-r", "18446744073709551615"}, "too long signal\n",  // 0xFFFFFFFF Hz
       "beepcast: warning: -r 18446744073709551615 is read as 4294967295 (only its low 32 bits "
       "count)\n"},
      {{"-q", "0"}, "sampling bit must be 8 or 16\n", ""},
      {{"-q", "4294967312"}, "",  // 0x1'00000010
       "beepcast: warning: -q 4294967312 is read as 16 (only its low 8 bits count)\n", 24000, 16},
      {{"-c", "0"}, "the number of channels must be 1 or 2\n", ""},
      {{"-c", "4294967298"}, "",  // 0x1'00000002
       "beepcast: warning: -c 4294967298 is read as 2 (only its low 8 bits count)\n", 24000, 8, 2},
      {{"-w", "0"}, "illegal sampling rate\n",
       "beepcast: note: a half of the short pulse, 0 microseconds (-w), is not longer than one "
       "sample period at 24000 Hz (-r); -w 42 is the smallest width at this rate\n"},
      {{"-s", "0"}, "", ""},
      {{"-s", "4294967295"}, "",
       "beepcast: warning: -s 4294967295 is read as 255 (only its low 8 bits count)\n", 24000, 8, 1,
       255},
  };
  // clang-format on
  for (const option_case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    workspace w;
    const auto before = snapshot(w.dir.dir());
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {w("in.mzt"), w("old.wav")});
    program_result run = run_program(beepcast, args);
    EXPECT_EQ(run.out, c.message);
    EXPECT_EQ(run.err, c.err);
    if (!c.message.empty()) {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(snapshot(w.dir.dir()), before);
      continue;
    }
    EXPECT_EQ(run.status, 0);
    wav_decoder::decoded_tape tape = wav_decoder::decode_wav(read_file(w("old.wav")), c.stop_bits);
    EXPECT_EQ(tape.header.sampling_rate, c.rate);
    EXPECT_EQ(tape.header.bits, c.bits);
    EXPECT_EQ(tape.header.channels, c.channels);
    EXPECT_EQ(tape.image(), tape_image());
    EXPECT_TRUE(tape.checksums_match());
  }
}

struct too_long_case {
  const char* name;
  std::vector<std::string> args;  // "IN" is the tape image, "EMPTY" an empty file, "HUGE" 64 MiB
  std::string input;              // on standard input
  std::string out;
  std::string err;
  int status = 1;
};

// A signal beyond what a WAV file or the frame grid holds is refused from
// the input's size or from the first pulses, without writing it: no output
// file, and not a byte on a pipe. Right at the limit of 2^31 frames (an
// empty input with -d and 1 ms pulses at 96873128 Hz) only the pulse
// arithmetic itself can tell, in a counting pass for a file and pulse by
// pulse for a stream.
TEST(beepcast_faults, a_signal_too_long_for_the_format_is_refused_before_writing) {
  const std::string too_long = "too long signal\n";
  // clang-format off
  const too_long_case cases[] = {
      {"rate beyond the grid, file", {"-r", "4000000000", "IN", "new.wav"}, "", too_long, ""},
      {"rate beyond the grid, standard input of unknown length",
       {"-r", "4000000000", "-", "new.wav"}, tape_image(), too_long, ""},
      {"rate beyond the grid, standard output", {"-d", "-r", "1000000000", "IN", "-"}, "", "", too_long},
      {"2^31 frames, counted for a file", {"-d", "-w", "1000", "-r", "96873128", "EMPTY", "new.wav"}, "",
       too_long, ""},
      {"one frame fewer fits", {"-d", "-w", "1000", "-r", "96873127", "EMPTY", "/dev/null"}, "", "", "", 0},
      {"2^31 frames, pulse by pulse from a stream", {"-d", "-w", "1000", "-r", "96873128", "-", "/dev/null"},
       "", too_long, ""},
      {"one pulse longer than the grid, file", {"-w", "2147483647", "IN", "old.wav"}, "", too_long, ""},
      {"one pulse longer than the grid, standard output", {"-w", "2147483647", "IN", "-"}, "", "", too_long},
      // Standard output is sized before its header: the image is read only
      // until it alone passes the 4 GiB of a data chunk.
      {"image beyond a data chunk, file", {"HUGE", "old.wav"}, "", too_long, ""},
      {"image beyond a data chunk, standard output", {"-r", "96000", "-q", "16", "-c", "2", "HUGE", "-"}, "",
       "", too_long},
  };
  // clang-format on
  temp_dir big;
  const std::string huge_image = big.path("huge.mzt");
  write_file(huge_image, "");
  std::filesystem::resize_file(huge_image, std::uint64_t{64} << 20);  // sparse: no disk used
  write_file(big.path("empty"), "");
  for (const too_long_case& c : cases) {
    SCOPED_TRACE(c.name);
    workspace w;
    const auto before = snapshot(w.dir.dir());
    std::vector<std::string> args;
    for (const std::string& arg : c.args) {
      if (arg == "IN") args.push_back(w("in.mzt"));
      else if (arg == "EMPTY") args.push_back(big.path("empty"));
      else if (arg == "HUGE") args.push_back(huge_image);
      else if (arg.ends_with(".wav")) args.push_back(w(arg));
      else args.push_back(arg);
    }
    program_result run = run_program_piped(beepcast, args, c.input);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(snapshot(w.dir.dir()), before);
  }
}

}  // namespace
