// beepread end to end: recordings rendered by beepcast come back as the
// identical tape image, through a matrix of signal settings, FLAC, worn
// and noisy copies, several files in one recording; and every failure says
// what went wrong and leaves the disk as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "tests/run_program.h"

namespace {

namespace fs = std::filesystem;

const std::string beepcast = BEEPCAST_PATH;
const std::string beepread = BEEPREAD_PATH;
const std::string listpack = LISTPACK_PATH;
// A build without libsndfile reads WAV files only, through its own reader.
constexpr bool beepread_wav_only = BEEPREAD_WAV_ONLY;

std::string random_bytes(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
  return bytes;
}

std::string converted(const std::string& listing, const std::string& title) {
  temp_dir dir;
  const program_result result = run_program(listpack, {"-w", title, listing, dir.path("out.mzt")});
  EXPECT_EQ(result.status, 0) << listing;
  return read_file(dir.path("out.mzt"));
}

std::string hello_image() { return converted(std::string(EXAMPLES_DIR) + "/hello.bas", "hello"); }
// A program of the shared corpus when the build names it, else a larger example.
std::string corpus_image() {
  const std::string corpus = CORPUS_DIR;
  if (corpus.empty()) return converted(std::string(EXAMPLES_DIR) + "/countdown.bas", "aberto");
  return converted(corpus + "/ABERTO.bas", "aberto");
}

// Renders `image` with `options` into `wav` in `dir`.
void render(const temp_dir& dir, const std::string& image, std::vector<std::string> options,
            const std::string& wav = "in.wav") {
  write_file(dir.path("in.bin"), image);
  options.push_back(dir.path("in.bin"));
  options.push_back(dir.path(wav));
  const program_result result = run_program(beepcast, options);
  ASSERT_EQ(result.status, 0) << result.out;
}

bool tools_for_degrading() { return std::string(DEGRADE_PYTHON) != "" && std::string(SOX_PATH) != ""; }

// Runs the degrading script on dir/in.wav into dir/out.wav.
void degrade(const temp_dir& dir, const std::vector<std::string>& steps, const std::string& from = "in.wav") {
  std::vector<std::string> args{std::string(TESTS_DIR) + "/degrade.py", dir.path(from), dir.path("worn.wav")};
  args.insert(args.end(), steps.begin(), steps.end());
  const program_result result = run_program(DEGRADE_PYTHON, args);
  ASSERT_EQ(result.status, 0) << result.err;
}

TEST(beepread_round_trip, gives_back_the_identical_image_for_every_setting) {
  struct row {
    std::vector<std::string> options;
    std::string image;
  };
  const std::string hello = hello_image(), corpus = corpus_image();
  const row rows[] = {
      {{}, hello},
      {{"-r", "8000", "-w", "126", "-d"}, random_bytes(60000, 1)},
      {{"-r", "8000", "-w", "1000", "-s", "3"}, hello},
      {{"-r", "11025", "-q", "16", "-w", "91", "-s", "1"}, corpus},
      {{"-r", "22050", "-c", "2", "-w", "1000", "-s", "3", "-d"}, random_bytes(200, 2)},
      {{"-r", "32000", "-w", "32", "-s", "255"}, hello},
      {{"-r", "44100", "-q", "16", "-c", "2"}, corpus},
      {{"-r", "48000", "-w", "21", "-s", "2", "-d"}, random_bytes(3000, 3)},
      {{"-r", "96000", "-q", "16", "-w", "11", "-d"}, ""},
      {{"-r", "192000", "-w", "6", "-c", "2"}, hello},
      {{"-r", "192000", "-q", "16", "-w", "1000", "-d"}, random_bytes(1, 4)},
      {{"-r", "16000", "-q", "16", "-c", "2", "-w", "63", "-s", "2"}, corpus},
  };
  for (const row& r : rows) {
    temp_dir dir;
    render(dir, r.image, r.options);
    const bool data_only = std::find(r.options.begin(), r.options.end(), "-d") != r.options.end();
    std::vector<std::string> args;
    if (data_only) args.push_back("-d");
    args.insert(args.end(), {dir.path("in.wav"), dir.path("out.mzt")});
    const program_result result = run_program(beepread, args);
    const std::string where = ::testing::PrintToString(r.options);
    EXPECT_EQ(result.status, 0) << where << result.err;
    EXPECT_EQ(result.err, "") << where;
    EXPECT_TRUE(read_file(dir.path("out.mzt")) == r.image) << where;
  }
}

TEST(beepread_round_trip, reads_flac_and_standard_input) {
  if (std::string(SOX_PATH).empty()) GTEST_SKIP() << "sox is not installed";
  temp_dir dir;
  const std::string image = corpus_image();
  render(dir, image, {"-r", "44100", "-q", "16"});
  ASSERT_EQ(run_program(SOX_PATH, {dir.path("in.wav"), dir.path("in.flac")}).status, 0);
  if (beepread_wav_only) {
    EXPECT_EQ(run_program(beepread, {dir.path("in.flac"), dir.path("flac.mzt")}).err,
              "cannot read " + dir.path("in.flac") + ": not a WAV file (this build reads WAV only)\n");
  } else {
    EXPECT_EQ(run_program(beepread, {dir.path("in.flac"), dir.path("flac.mzt")}).status, 0);
    EXPECT_TRUE(read_file(dir.path("flac.mzt")) == image);
  }
  EXPECT_EQ(run_program(beepread, {"-", dir.path("stdin.mzt")}, read_file(dir.path("in.wav"))).status, 0);
  EXPECT_TRUE(read_file(dir.path("stdin.mzt")) == image);
}

// The report measures the short pulse in the lead-in, where every reading
// measures it alike: standard input that can be read again gets the plain
// trigger, a pipe the filtered readings.
TEST(beepread_round_trip, reports_the_same_from_a_file_and_from_a_pipe) {
  temp_dir dir;
  render(dir, hello_image(), {});
  const std::string wav = read_file(dir.path("in.wav"));
  const program_result file = run_program(beepread, {"-v", "-", dir.path("file.mzt")}, wav);
  const program_result pipe = run_program_piped(beepread, {"-v", "-", dir.path("pipe.mzt")}, wav);
  EXPECT_EQ(file.status, 0);
  EXPECT_EQ(pipe.status, 0);
  EXPECT_EQ(file.err,
            "-: 24000 Hz, 1 channel, 17.756 s\n"
            "file 1 at 0.000 s: short pulse 250.0 us (speed 1.000), 0 stop pulses, name \"HELLO\", 79 bytes, "
            "checksums 0x0022 good, 0x00ad good\n");
  EXPECT_EQ(pipe.err, file.err);
}

// Each kind of wear alone, then several together; the copies are made with
// sox and numpy from beepcast's clean render.
TEST(beepread_robustness, decodes_worn_recordings) {
  if (!tools_for_degrading()) GTEST_SKIP() << "sox or python3 with numpy is not installed";
  const std::vector<std::vector<std::string>> wear = {
      {"speed:1.08"},
      {"speed:0.92"},
      {"wow:0.02:0.5", "wow:0.005:8"},
      {"lowpass:2500"},
      {"highpass:300"},
      {"allpass:1000"},
      {"noise:10"},
      {"hum:1"},
      {"gain:-30", "bits:8"},
      {"lowpass:3000", "clip:0.3"},
      {"dc:0.5"},
      {"invert"},
      {"rate:11025"},
      {"deadleft"},
      {"speed:1.05", "wow:0.02:0.5", "wow:0.005:8", "lowpass:2800", "highpass:300", "hum:1", "invert"},
      {"speed:1.05", "wow:0.02:0.5", "lowpass:2800", "highpass:300", "noise:12", "invert", "gain:-20", "bits:8"},
      {"speed:0.95", "allpass:1000", "dc:0.3", "rate:11025", "deadleft"},
      {"allpass:300", "noise:10", "hum:1"},
      {"highpass:300", "lowpass:2500", "allpass:1000", "noise:10"},
  };
  temp_dir dir;
  const auto check = [&](const std::string& image, const std::vector<std::string>& steps, const std::string& where) {
    degrade(dir, steps);
    const program_result result = run_program(beepread, {dir.path("worn.wav"), dir.path("out.mzt")});
    EXPECT_EQ(result.status, 0) << where << result.err;
    EXPECT_TRUE(read_file(dir.path("out.mzt")) == image) << where;
    std::remove(dir.path("out.mzt").c_str());
  };
  const std::string hello = hello_image();
  render(dir, hello, {});
  for (const auto& steps : wear) check(hello, steps, ::testing::PrintToString(steps));
  // At low rates a half pulse lasts two or three frames, and noise moves
  // edges by a good part of one or hides them.
  render(dir, hello, {"-r", "8000"});
  check(hello, {"noise:10"}, "-r 8000, noise:10");
  const std::string corpus = corpus_image();
  render(dir, corpus, {"-r", "11025"});
  check(corpus, {"noise:10"}, "-r 11025, noise:10");
}

// Worn oxide: the level falls 30 or 40 dB for tens of milliseconds inside
// the data block (its bytes lie from about 17.0 s to 17.7 s) and comes
// back. Without noise every pulse in the dip is read; where the signal in
// the dip sinks to the hiss, a trigger low enough to follow it would read
// noise, so the block is refused, never given back misread.
TEST(beepread_robustness, reads_through_short_deep_dips_unless_they_sink_into_hiss) {
  if (!tools_for_degrading()) GTEST_SKIP() << "sox or python3 with numpy is not installed";
  struct dip_case {
    std::vector<std::string> steps;
    bool read;
  };
  const std::vector<dip_case> cases = {
      {{"dip:17.3:30:60"}, true},
      {{"dip:17.3:40:40"}, true},
      {{"dip:17.2:30:60", "dip:17.5:30:60"}, true},
      {{"dip:17.3:30:60", "noise:30"}, false},
      {{"dip:17.3:40:40", "noise:30"}, false},
  };
  temp_dir dir;
  const std::string hello = hello_image();
  render(dir, hello, {});
  for (const dip_case& c : cases) {
    const std::string where = ::testing::PrintToString(c.steps);
    degrade(dir, c.steps);
    const program_result result = run_program(beepread, {dir.path("worn.wav"), dir.path("out.mzt")});
    EXPECT_EQ(result.status, c.read ? 0 : 1) << where << result.err;
    if (c.read) EXPECT_TRUE(read_file(dir.path("out.mzt")) == hello) << where;
    else EXPECT_FALSE(file_exists(dir.path("out.mzt"))) << where;
    std::remove(dir.path("out.mzt").c_str());
  }
}

TEST(beepread_files, several_files_come_back_in_order_in_a_directory) {
  if (!tools_for_degrading()) GTEST_SKIP() << "sox or python3 with numpy is not installed";
  temp_dir dir;
  const std::string images[] = {hello_image(), corpus_image(),
                                converted(std::string(EXAMPLES_DIR) + "/guess.bas", "gu/ess?")};
  for (int i = 0; i < 3; ++i) render(dir, images[i], {"-r", "22050"}, "part" + std::to_string(i) + ".wav");
  // Silence with noise between the renders.
  ASSERT_EQ(run_program(SOX_PATH, {"-n", "-r", "22050", "-b", "8", "-c", "1", dir.path("gap.wav"), "synth", "2",
                                   "whitenoise", "vol", "0.05"})
                .status,
            0);
  ASSERT_EQ(run_program(SOX_PATH, {dir.path("part0.wav"), dir.path("gap.wav"), dir.path("part1.wav"),
                                   dir.path("gap.wav"), dir.path("part2.wav"), dir.path("in.wav")})
                .status,
            0);
  const std::string out = dir.path("images");
  ASSERT_EQ(run_program("/bin/mkdir", {out}).status, 0);
  const program_result result = run_program(beepread, {dir.path("in.wav"), out});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(read_file(out + "/01-HELLO.mzt") == images[0]);
  EXPECT_TRUE(read_file(out + "/02-ABERTO.mzt") == images[1]);
  EXPECT_TRUE(read_file(out + "/03-GU_ESS_.mzt") == images[2]);
  EXPECT_EQ(snapshot(out).size(), 3u);

  // To a file: the first one, and a note of the rest.
  const program_result first = run_program(beepread, {dir.path("in.wav"), dir.path("first.mzt")});
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.err,
            "beepread: note: 2 more files in the recording; name a directory as the output to get every file\n");
  EXPECT_TRUE(read_file(dir.path("first.mzt")) == images[0]);
}

TEST(beepread_report, verbose_report_names_each_file) {
  temp_dir dir;
  render(dir, hello_image(), {"-s", "2", "-w", "125", "-r", "48000"});
  // A path longer than any line buffer: the header keeps it whole, and its
  // newline.
  std::string name = dir.path(std::string(200, 'd'));
  for (int level = 0; level < 3; ++level) {
    fs::create_directory(name);
    name += "/" + std::string(200, 'd');
  }
  name += ".wav";
  fs::copy_file(dir.path("in.wav"), name);
  const program_result result = run_program(beepread, {"-v", name, dir.path("out.mzt")});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err.substr(0, name.size() + 2), name + ": ");
  EXPECT_EQ(result.err.find('\n'), result.err.find(" s\n") + 2) << result.err;
  EXPECT_NE(result.err.find("file 1 at 0.000 s: short pulse 125."), std::string::npos) << result.err;
  EXPECT_NE(result.err.find(" us (speed "), std::string::npos) << result.err;
  EXPECT_NE(result.err.find(", 2 stop pulses, name \"HELLO\", "), std::string::npos) << result.err;
  EXPECT_NE(result.err.find(" good, 0x"), std::string::npos) << result.err;
}

// A tape image whose size field does not match its data block.
TEST(beepread_report, warns_when_the_size_field_differs) {
  temp_dir dir;
  std::string image = hello_image();
  image[18] = static_cast<char>(image[18] + 1);
  render(dir, image, {});
  const program_result result = run_program(beepread, {dir.path("in.wav"), dir.path("out.mzt")});
  EXPECT_EQ(result.status, 0);
  const std::size_t size = image.size() - 128;
  const std::string text = "file 1 (\"HELLO\"): the data block holds " + std::to_string(size) +
                           " bytes, the size field says " + std::to_string(size + 1) + "\n";
  EXPECT_EQ(result.err, "beepread: warning: " + text);
  EXPECT_TRUE(read_file(dir.path("out.mzt")) == image);

  const program_result quiet = run_program(beepread, {"--no-warnings", dir.path("in.wav"), dir.path("quiet.mzt")});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
  const program_result strict = run_program(beepread, {"--strict", dir.path("in.wav"), dir.path("strict.mzt")});
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(strict.err, "beepread: error: " + text);
  EXPECT_FALSE(file_exists(dir.path("strict.mzt")));
  // The picture shows what went wrong, so it is written all the same.
  const program_result pictured =
      run_program(beepread, {"--strict", "--report", dir.path("tape.svg"), dir.path("in.wav"), dir.path("strict.mzt")});
  EXPECT_EQ(pictured.status, 1);
  EXPECT_EQ(pictured.err, "beepread: error: " + text);
  EXPECT_TRUE(file_exists(dir.path("tape.svg")));
  EXPECT_FALSE(file_exists(dir.path("strict.mzt")));
}

// Failures: the message, exit status 1, and the directory as it was.
TEST(beepread_failures, end_with_a_message_and_write_nothing) {
  temp_dir dir;
  const std::string image = hello_image();
  render(dir, image, {});
  const std::string wav = read_file(dir.path("in.wav"));
  // No signal: a WAV of silence.
  render(dir, "", {"-d"}, "short.wav");
  std::string silence = read_file(dir.path("short.wav"));
  std::fill(silence.begin() + 44, silence.end(), '\x80');
  write_file(dir.path("silence.wav"), silence);
  // Truncated inside the data block.
  write_file(dir.path("truncated.wav"), wav.substr(0, wav.size() - 3000));
  // One byte of the data block damaged: a pulse stretched.
  std::string damaged = wav;
  const std::size_t middle = wav.size() - 2400;
  std::fill(damaged.begin() + static_cast<std::ptrdiff_t>(middle),
            damaged.begin() + static_cast<std::ptrdiff_t>(middle + 30), '\xFF');
  write_file(dir.path("damaged.wav"), damaged);
  write_file(dir.path("text.wav"), "not a recording\n");
  write_file(dir.path("keep.mzt"), "old");

  struct row {
    std::vector<std::string> args;
    std::string message;
  };
  // clang-format off
  const row rows[] = {
      {{dir.path("silence.wav"), dir.path("keep.mzt")}, "no tape signal found in " + dir.path("silence.wav") + "\n"},
      {{dir.path("truncated.wav"), dir.path("keep.mzt")},
       "file 1 (\"HELLO\"): the recording ends inside the data block, at "},
      {{dir.path("damaged.wav"), dir.path("keep.mzt")}, "file 1 (\"HELLO\"): damaged data block, first doubtful byte at "},
      {{dir.path("text.wav"), dir.path("keep.mzt")},
       "cannot read " + dir.path("text.wav") + ": " +
           (beepread_wav_only ? "not a WAV file (this build reads WAV only)" : "Format not recognised.") + "\n"},
      {{dir.path("missing.wav"), dir.path("keep.mzt")}, "cannot read " + dir.path("missing.wav") + ": "},
      {{"--channel", "right", dir.path("in.wav"), dir.path("keep.mzt")}, dir.path("in.wav") + " has no right channel\n"},
      {{"--channel", "middle", dir.path("in.wav"), dir.path("keep.mzt")}, "--channel takes left or right, not 'middle'\n"},
      {{"-x", dir.path("in.wav"), dir.path("keep.mzt")}, "unknown option -x\nusage: beepread [options] recording... output\n"},
      {{dir.path("in.wav")}, "usage: beepread [options] recording... output\n"},
      {{dir.path("in.wav"), dir.path("in.wav")}, "cannot open " + dir.path("in.wav") + "\n"},
  };
  // clang-format on
  for (const row& r : rows) {
    const auto before = snapshot(dir.dir());
    const program_result result = run_program(beepread, r.args);
    const std::string where = ::testing::PrintToString(r.args);
    EXPECT_EQ(result.status, 1) << where;
    EXPECT_EQ(result.out, "") << where;
    EXPECT_EQ(result.err.substr(0, r.message.size()), r.message) << where;
    EXPECT_TRUE(snapshot(dir.dir()) == before) << where;
  }
}

// A render cut short at frames along its blocks, as a recording stopped
// too early is, says so once, wherever the cut falls; a cut within the
// last pulse, or just before it, loses nothing, since the halves of the
// last bit tell it. A WAV whose header promises more than the file holds
// is a cut recording too.
TEST(beepread_failures, a_cut_recording_ends_inside_its_block_once) {
  if (std::string(SOX_PATH).empty()) GTEST_SKIP() << "sox is not installed";
  temp_dir dir;
  const std::string image = hello_image();
  render(dir, image, {});  // 24000 Hz: 426144 frames, the last pulse 24 of them
  const std::string information = "file 1: the recording ends inside the information block, at ";
  const std::string data = "file 1 (\"HELLO\"): the recording ends inside the data block, at ";
  struct row {
    const char* where;
    int frames;
    std::string message;
  };
  const row rows[] = {
      {"in the information block", 276000, information + "11.498 s\n"},
      {"in its checksum", 281280, information + "11.718 s\n"},
      {"in the data block", 426144 - 2400, data + "17.652 s\n"},
      {"in its checksum", 426144 - 300, data + "17.744 s\n"},
      {"before the last pulse", 426144 - 24, ""},
      {"in the last pulse", 426144 - 10, ""},
  };
  for (const row& r : rows) {
    ASSERT_EQ(
        run_program(SOX_PATH, {dir.path("in.wav"), dir.path("cut.wav"), "trim", "0", std::to_string(r.frames) + "s"})
            .status,
        0);
    const program_result result = run_program(beepread, {dir.path("cut.wav"), dir.path("out.mzt")});
    EXPECT_EQ(result.err, r.message) << r.where;
    EXPECT_EQ(result.status, r.message.empty() ? 0 : 1) << r.where;
    EXPECT_EQ(file_exists(dir.path("out.mzt")), r.message.empty()) << r.where;
    if (r.message.empty()) {
      EXPECT_TRUE(read_file(dir.path("out.mzt")) == image) << r.where;
    }
    std::remove(dir.path("out.mzt").c_str());
  }
  const std::string wav = read_file(dir.path("in.wav"));
  write_file(dir.path("short.wav"), wav.substr(0, wav.size() - 3000));
  const program_result result = run_program(beepread, {dir.path("short.wav"), dir.path("out.mzt")});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, data + "17.628 s\n");
}

TEST(beepread_failures, force_writes_the_damaged_image_and_still_fails) {
  temp_dir dir;
  render(dir, hello_image(), {});
  std::string damaged = read_file(dir.path("in.wav"));
  std::fill(damaged.end() - 2430, damaged.end() - 2400, '\xFF');
  write_file(dir.path("damaged.wav"), damaged);
  const program_result result = run_program(beepread, {"--force", dir.path("damaged.wav"), dir.path("out.mzt")});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("damaged data block"), std::string::npos);
  EXPECT_TRUE(file_exists(dir.path("out.mzt")));
}

// Signals with no tape in them: a chord of plucked strings, and a square
// wave sweeping up through a GSM codec. Runs of steady pulses turn up in
// them, but no lead-in and tape mark as a tape has.
TEST(beepread_failures, signals_without_a_tape_give_no_files) {
  if (std::string(SOX_PATH).empty()) GTEST_SKIP() << "sox is not installed";
  temp_dir dir;
  struct made {
    std::vector<std::string> format;
    std::string file;
    std::vector<std::string> synth;
  };
  const made signals[] = {
      {{"-r", "22050", "-b", "16"}, "chord.wav", {"4", "pluck", "220", "pluck", "330", "pluck", "440", "vol", "0.5"}},
      {{"-r", "8000"}, "sweep.gsm", {"5", "square", "500:4000", "vol", "0.5"}},
  };
  for (const made& m : signals) {
    std::vector<std::string> args{"-n"};
    args.insert(args.end(), m.format.begin(), m.format.end());
    args.insert(args.end(), {dir.path(m.file), "synth"});
    args.insert(args.end(), m.synth.begin(), m.synth.end());
    ASSERT_EQ(run_program(SOX_PATH, args).status, 0);
  }
  ASSERT_EQ(run_program(SOX_PATH, {dir.path("sweep.gsm"), "-b", "16", dir.path("sweep.wav")}).status, 0);
  const std::string out = dir.path("images");
  ASSERT_EQ(run_program("/bin/mkdir", {out}).status, 0);
  for (const std::string name : {"chord.wav", "sweep.wav"}) {
    for (const bool data_only : {false, true}) {
      std::vector<std::string> args{dir.path(name), out};
      if (data_only) args.insert(args.begin(), "-d");
      const program_result result = run_program(beepread, args);
      EXPECT_EQ(result.status, 1) << name;
      EXPECT_EQ(result.err, "no tape signal found in " + dir.path(name) + "\n");
      EXPECT_EQ(snapshot(out).size(), 0u) << name;
    }
  }
}

// A phone's voice memo (AAC at 64 kbit/s) that swapped two neighbouring bits
// of one byte: the count of 1 bits and the framing hold, but the readings
// disagree there. Nothing is written without --force; with it the image is,
// and the exit status stays 1.
TEST(beepread_sureness, a_block_read_unsurely_is_written_only_with_force) {
  const std::string recordings = RECORDINGS_DIR;
  if (recordings.empty()) GTEST_SKIP() << "no folder of recordings (TAPETOOLS_RECORDINGS_DIR)";
  if (beepread_wav_only) GTEST_SKIP() << "the recording is FLAC";
  temp_dir dir;
  const std::string memo = recordings + "/voice-memo-aac64.flac";
  const std::string message =
      "file 1: the data block is not sure: its checksum holds, but the bytes at 639 (10.015 s) may be misread\n"
      "beepread: note: their pulses lay near the short/long threshold, or the readings of them disagree; "
      "play the tape again, or write the image anyway with --force\n";
  const program_result refused = run_program(beepread, {"-d", memo, dir.path("out.bin")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, message);
  EXPECT_FALSE(file_exists(dir.path("out.bin")));
  const program_result forced = run_program(beepread, {"-d", "--force", memo, dir.path("out.bin")});
  EXPECT_EQ(forced.status, 1);
  EXPECT_EQ(forced.err, message);
  EXPECT_EQ(read_file(dir.path("out.bin")).size(), read_file(recordings + "/voice-memo-aac64.original.bin").size());
}

// Every byte value once, with as much white noise as signal: no reading
// reads the block well, and the readings of one polarity read its first
// bytes 00 01 as 00 00, the checksum of no bytes, after which they break
// off. The other readings read on well past those two bytes, framed and
// clear of the threshold: the block is damaged, not empty.
TEST(beepread_failures, a_block_closed_early_by_misread_bytes_is_damaged_not_empty) {
  if (!tools_for_degrading()) GTEST_SKIP() << "sox or python3 with numpy is not installed";
  temp_dir dir;
  std::string every(256, '\0');
  for (std::size_t i = 0; i < every.size(); ++i) every[i] = static_cast<char>(i);
  render(dir, every, {"-q", "16", "-r", "44100", "-d"});
  degrade(dir, {"noise:0"});
  const program_result result = run_program(beepread, {"-d", dir.path("worn.wav"), dir.path("out.bin")});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "file 1: damaged data block, first doubtful byte at 5.774 s\n");
  EXPECT_FALSE(file_exists(dir.path("out.bin")));
}

// An empty file is a block of its checksum alone (two bytes of 00), and an
// empty program's data block holds two bytes of 00: both come back, from a
// clean render, a noisy one, and one with noisy silence around it, where
// the readings read noise past the block's end.
TEST(beepread_robustness, empty_and_tiny_files_come_back) {
  if (!tools_for_degrading()) GTEST_SKIP() << "sox or python3 with numpy is not installed";
  temp_dir dir;
  write_file(dir.path("empty.bas"), "");
  write_file(dir.path("tiny.bas"), "10 END\n");
  struct row {
    std::string image;
    bool data_only;
  };
  const row rows[] = {
      {"", true}, {converted(dir.path("empty.bas"), "e"), false}, {converted(dir.path("tiny.bas"), "t"), false}};
  struct wear {
    std::string rate;
    bool silence_around;
    std::vector<std::string> steps;
  };
  const wear wears[] = {{"44100", false, {}}, {"44100", false, {"noise:6"}}, {"22050", true, {"noise:8"}}};
  for (const row& r : rows) {
    for (const wear& w : wears) {
      std::vector<std::string> options{"-q", "16", "-r", w.rate};
      if (r.data_only) options.push_back("-d");
      render(dir, r.image, options);
      std::string from = "in.wav";
      if (w.silence_around) {
        ASSERT_EQ(run_program(SOX_PATH, {dir.path("in.wav"), dir.path("padded.wav"), "pad", "0.5", "1.5"}).status, 0);
        from = "padded.wav";
      }
      if (!w.steps.empty()) degrade(dir, w.steps, from);
      std::vector<std::string> args{dir.path(w.steps.empty() ? from : "worn.wav"), dir.path("out.mzt")};
      if (r.data_only) args.insert(args.begin(), "-d");
      const program_result result = run_program(beepread, args);
      const std::string where = ::testing::PrintToString(r.image.size()) + " bytes, " + w.rate + " Hz, " +
                                ::testing::PrintToString(w.steps) + (w.silence_around ? ", silence around" : "");
      EXPECT_EQ(result.status, 0) << where << result.err;
      EXPECT_EQ(result.err, "") << where;
      EXPECT_TRUE(read_file(dir.path("out.mzt")) == r.image) << where;
      std::remove(dir.path("out.mzt").c_str());
    }
  }
}

TEST(beepread_command_line, help_and_version) {
  const program_result help = run_program(beepread, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out,
            std::string("usage: beepread [options] recording... output\n") +
                (beepread_wav_only ? "  recording: WAV file (this build reads WAV only), - for standard input\n"
                                   : "  recording: WAV, FLAC, AIFF or other audio file, - for standard input\n") +
                "  several recordings: takes of one tape, read together\n"
                "  output: image of the first file found, or directory for all (NN-NAME.mzt)\n"
                "options:\n"
                "  -d                    the recording holds data blocks only (beepcast -d)\n"
                "  --channel left|right  read this channel (default: the one that decodes)\n"
                "  -v                    report each file found on standard error\n"
                "  --force               write an image even when a checksum fails\n"
                "  --report FILE         draw the tape in FILE (SVG): pulses, margins, speed\n"
                "  --strict              treat warnings as errors\n"
                "  --no-warnings         do not print warnings\n"
                "  --help                print this text\n"
                "  --version             print the version\n");
  const program_result version = run_program(beepread, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("beepread ") + TAPETOOLS_VERSION + "\n");
}

// Options may follow the operands.
TEST(beepread_command_line, options_after_the_operands) {
  temp_dir dir;
  const std::string image = hello_image();
  render(dir, image, {});
  const program_result result = run_program(beepread, {dir.path("in.wav"), dir.path("out.mzt"), "--no-warnings", "-v"});
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.err.find("name \"HELLO\""), std::string::npos) << result.err;
  EXPECT_TRUE(read_file(dir.path("out.mzt")) == image);
}

// Two renders of `image` one after the other, as one WAV file.
std::string two_files(const temp_dir& dir, const std::string& image) {
  render(dir, image, {});
  const std::string one = read_file(dir.path("in.wav"));
  constexpr std::size_t header = 44, riff_size_at = 4, data_size_at = 40;
  std::string both = one + one.substr(header);
  for (const std::size_t at : {riff_size_at, data_size_at}) {
    const std::size_t size = (at == riff_size_at ? both.size() - 8 : both.size() - header);
    for (int i = 0; i < 4; ++i) both[at + i] = static_cast<char>(size >> (8 * i) & 0xFF);
  }
  return both;
}

TEST(beepread_failures, notes_say_what_to_do) {
  temp_dir dir;
  const std::string image = hello_image();
  // Data blocks only, read without -d.
  render(dir, image, {"-d"}, "data.wav");
  write_file(dir.path("two.wav"), two_files(dir, image));
  const auto before = snapshot(dir.dir());
  const program_result data = run_program(beepread, {dir.path("data.wav"), dir.path("out.mzt")});
  EXPECT_EQ(data.status, 1);
  EXPECT_EQ(data.err,
            "file 1: a data block without its information block, at 5.531 s\nbeepread: " + dir.path("data.wav") +
                ": note: only data blocks were found, as beepcast -d writes them; try -d\n");
  // A directory that does not exist: its message and why, not the note
  // that asks for a directory.
  const program_result missing = run_program(beepread, {dir.path("two.wav"), dir.path("none/")});
  EXPECT_EQ(missing.status, 1);
  const std::string missing_folder =
      ": note: its folder does not exist; nothing was written (create the folder first)\n";
  EXPECT_EQ(missing.err, "cannot open " + dir.path("none/") + "\nbeepread: " + dir.path("none/") + missing_folder);
  const program_result deeper = run_program(beepread, {dir.path("two.wav"), dir.path("none/first.mzt")});
  EXPECT_EQ(deeper.status, 1);
  EXPECT_EQ(deeper.err,
            "cannot open " + dir.path("none/first.mzt") + "\nbeepread: " + dir.path("none/first.mzt") + missing_folder);
  EXPECT_TRUE(snapshot(dir.dir()) == before);
  // Once the first file is written, the note on the other one.
  const program_result first = run_program(beepread, {dir.path("two.wav"), dir.path("first.mzt")});
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.err,
            "beepread: note: 1 more file in the recording; name a directory as the output to get every file\n");
  EXPECT_TRUE(read_file(dir.path("first.mzt")) == image);
  // The first of two copies damaged: the other is worth a directory.
  std::string damaged = read_file(dir.path("two.wav"));
  const std::size_t first_end = damaged.size() / 2 + 22;
  std::fill(damaged.begin() + static_cast<std::ptrdiff_t>(first_end - 2400),
            damaged.begin() + static_cast<std::ptrdiff_t>(first_end - 2370), '\xFF');
  write_file(dir.path("damaged.wav"), damaged);
  const program_result copy = run_program(beepread, {dir.path("damaged.wav"), dir.path("copy.mzt")});
  EXPECT_EQ(copy.status, 1);
  EXPECT_EQ(copy.err.substr(copy.err.find('\n') + 1),
            "beepread: note: file 2 (\"HELLO\") reads well and has the same information block, so it is most likely "
            "a copy of file 1; name a directory as the output to get every file\n");
  EXPECT_FALSE(file_exists(dir.path("copy.mzt")));
}

// A name in the machine's characters is shown as text in the locale's
// encoding (UTF-8 for the C locale) and names its file in a directory.
TEST(beepread_report, names_in_machine_characters_show_as_text) {
  temp_dir dir;
  std::string image = hello_image();
  image.replace(1, 8, "\x99\xBE\x90\xB1 2  ");
  image[18] = static_cast<char>(image[18] + 1);  // for a warning that quotes the name
  render(dir, image, {});
  ASSERT_EQ(run_program("/bin/mkdir", {dir.path("images")}).status, 0);
  const program_result result =
      run_program("/usr/bin/env", {"LC_ALL=C", beepread, "-v", dir.path("in.wav"), dir.path("images")});
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.err.find(", name \"ゲーム 2\", "), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("beepread: warning: file 1 (\"ゲーム 2\"): the data block holds "), std::string::npos)
      << result.err;
  EXPECT_TRUE(read_file(dir.path("images/01-ゲーム_2.mzt")) == image);
  EXPECT_EQ(snapshot(dir.path("images")).size(), 1u);
}

}  // namespace
