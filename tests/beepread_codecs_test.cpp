// beepread on recordings sent through real lossy codecs: music codecs at
// 32 kbit/s and more read back, G.722's delay may cut the checksum's last
// bit off, and a voice codec ends with a note naming the likely cause.
// Each chain needs its tool (sox, ffmpeg, lame, opus-tools) and is skipped
// without it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/run_program.h"

namespace {

const std::string beepcast = BEEPCAST_PATH;
const std::string beepread = BEEPREAD_PATH;
const std::string sox = SOX_PATH;
const std::string ffmpeg = FFMPEG_PATH;
const std::string lame = LAME_PATH;
const std::string opusenc = OPUSENC_PATH;
const std::string opusdec = OPUSDEC_PATH;

// One step of a chain: a program and its arguments (sox without dither,
// which is random), where "IN" and "OUT"
// stand for the step's input and output files.
struct step {
  const std::string& program;
  std::vector<std::string> args;
  std::string out;  // file name, its extension the format
};

struct chain {
  const char* name;
  std::vector<step> steps;  // the last one writes a WAV file
};

const std::vector<std::string> ffmpeg_quiet{"-y", "-v", "error"};

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Runs `c` on dir/in.wav; the name of the WAV file it made, or "" with the
// missing tool in `missing` when one of its programs is not installed.
std::string run_chain(const temp_dir& dir, const chain& c, std::string& missing) {
  std::string in = dir.path("in.wav");
  for (const step& s : c.steps) {
    if (s.program.empty()) {
      missing = c.name;
      return "";
    }
    const std::string out = dir.path(s.out);
    std::vector<std::string> args;
    for (const std::string& a : s.args) args.push_back(a == "IN" ? in : a == "OUT" ? out : a);
    const program_result result = run_program(s.program, args);
    EXPECT_EQ(result.status, 0) << c.name << ": " << result.err;
    in = out;
  }
  return in;
}

// 256 bytes, every value once: 1024 one bits, so the checksum ends in short
// pulses, which G.722's delay cuts off.
std::string every_byte() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

void render(const temp_dir& dir) {
  write_file(dir.path("in.bin"), every_byte());
  ASSERT_EQ(run_program(beepcast, {"-d", dir.path("in.bin"), dir.path("in.wav")}).status, 0);
}

TEST(beepread_codecs, music_codecs_from_32_kbits_and_g722_read_back) {
  temp_dir dir;
  render(dir);
  const std::vector<chain> chains{
      {"MP3 32 kbit/s (lame)",
       {{lame, {"--quiet", "-b", "32", "IN", "OUT"}, "a.mp3"},
        {ffmpeg, concat(ffmpeg_quiet, {"-i", "IN", "OUT"}), "a.wav"}}},
      {"MP3 VBR -V 9 (lame)",
       {{lame, {"--quiet", "-V", "9", "IN", "OUT"}, "b.mp3"},
        {ffmpeg, concat(ffmpeg_quiet, {"-i", "IN", "OUT"}), "b.wav"}}},
      {"AAC 48 kbit/s (ffmpeg)",
       {{ffmpeg, concat(ffmpeg_quiet, {"-i", "IN", "-c:a", "aac", "-b:a", "48k", "OUT"}), "c.m4a"},
        {ffmpeg, concat(ffmpeg_quiet, {"-i", "IN", "OUT"}), "c.wav"}}},
      {"Opus 32 kbit/s (opus-tools)",
       {{opusenc, {"--quiet", "--bitrate", "32", "IN", "OUT"}, "d.opus"},
        {opusdec, {"--quiet", "IN", "OUT"}, "d.wav"}}},
      // Delayed by a millisecond and cut to the same length: the closing
      // pulse and most of the checksum's last bit are lost.
      {"G.722 (ffmpeg)",
       {{ffmpeg, concat(ffmpeg_quiet, {"-i", "IN", "-ar", "16000", "-c:a", "g722", "-f", "g722", "OUT"}), "e.g722"},
        {ffmpeg, concat(ffmpeg_quiet, {"-f", "g722", "-i", "IN", "OUT"}), "e.wav"}}},
  };
  std::string missing;
  for (const chain& c : chains) {
    std::string lacking;
    const std::string wav = run_chain(dir, c, lacking);
    if (wav.empty()) {
      missing += (missing.empty() ? "" : ", ") + lacking;
      continue;
    }
    const program_result result = run_program(beepread, {"-d", wav, dir.path("out.bin")});
    EXPECT_EQ(result.status, 0) << c.name;
    EXPECT_EQ(result.err, "") << c.name;
    EXPECT_TRUE(read_file(dir.path("out.bin")) == every_byte()) << c.name;
    std::remove(dir.path("out.bin").c_str());
  }
  if (!missing.empty()) GTEST_SKIP() << "not installed, so not tested: " << missing;
}

// 2000 bytes through Opus: the codec leaves the low half of a short pulse
// between two short ones so faint that the filtered readings keep it above
// the middle and read the two as one long pulse; the one reading with a
// lighter low-pass sees it, but misreads other bytes. At 40 kbit/s (at
// 9.363 s) the quarters of the pulse still show two short pulses, faintly;
// at 32 kbit/s (at 18.139 s) the low-pass smoothed the half to the wrong
// side, and only the samples as they came show it. Read so, weakly, the
// block reads whole and surely.
TEST(beepread_codecs, a_short_pulse_that_a_codec_left_faint_reads_back) {
  if (opusenc.empty() || opusdec.empty()) GTEST_SKIP() << "opus-tools is not installed";
  struct faint_case {
    const char* bitrate;
    unsigned seed;  // of the bytes
  };
  constexpr faint_case cases[] = {
      {"40", 12},
      {"32", 11},
  };
  for (const faint_case& k : cases) {
    temp_dir dir;
    std::minstd_rand numbers(k.seed);
    std::string bytes;
    for (int i = 0; i < 2000; ++i) bytes += static_cast<char>(numbers() >> 16 & 0xFF);
    write_file(dir.path("in.bin"), bytes);
    ASSERT_EQ(run_program(beepcast, {"-d", dir.path("in.bin"), dir.path("in.wav")}).status, 0);
    std::string missing;
    const std::string name = std::string("Opus ") + k.bitrate + " kbit/s (opus-tools)";
    const std::string wav = run_chain(dir,
                                      {name.c_str(),
                                       {{opusenc, {"--quiet", "--bitrate", k.bitrate, "IN", "OUT"}, "a.opus"},
                                        {opusdec, {"--quiet", "IN", "OUT"}, "a.wav"}}},
                                      missing);
    const program_result result = run_program(beepread, {"-d", wav, dir.path("out.bin")});
    EXPECT_EQ(result.status, 0) << name;
    EXPECT_EQ(result.err, "") << name;
    EXPECT_TRUE(read_file(dir.path("out.bin")) == bytes) << name;
  }
}

TEST(beepread_codecs, a_voice_codec_ends_with_a_note_on_the_likely_cause) {
  if (sox.empty()) GTEST_SKIP() << "sox is not installed";
  temp_dir dir;
  render(dir);
  std::string missing;
  const std::string wav = run_chain(
      dir,
      {"GSM 06.10 (sox)",
       {{sox, {"-D", "IN", "-r", "8000", "-c", "1", "OUT"}, "a.gsm"}, {sox, {"-D", "IN", "-b", "16", "OUT"}, "a.wav"}}},
      missing);
  const program_result result = run_program(beepread, {"-d", wav, dir.path("out.bin")});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "file 1: damaged data block, first doubtful byte at 5.540 s\nbeepread: " + wav +
                            ": note: the pulses are too distorted to read; a lossy voice codec? Record the tape "
                            "again as WAV or FLAC, or through a music codec at 64 kbit/s or more\n");
  EXPECT_FALSE(file_exists(dir.path("out.bin")));
}

constexpr char codec_cause[] =
    "a lossy voice codec? Record the tape again as WAV or FLAC, or through a music codec at 64 kbit/s or more\n";

// Whether this sox writes AMR-NB (a build without its library lacks it).
bool sox_writes_amr() {
  if (sox.empty()) return false;
  const program_result help = run_program(sox, {"-h"});
  return help.out.find(" amr-nb ") != std::string::npos;
}

// The chain through AMR-NB in mode `mode` (0 is 4.75 kbit/s, 7 is 12.2),
// its files named `file` and the format's extension.
chain amr(const char* name, const char* mode, const std::string& file) {
  return {name,
          {{sox, {"-D", "IN", "-r", "8000", "-c", "1", "-t", "amr-nb", "-C", mode, "OUT"}, file + ".amr"},
           {sox, {"-D", "-t", "amr-nb", "IN", "-b", "16", "OUT"}, file + ".wav"}}};
}

// Voice codecs that used to end in a plain "no tape signal found", or a
// damaged block without the note: their lead-in comes through steady, the
// tape mark or the bytes after it do not.
TEST(beepread_codecs, a_voice_codec_that_breaks_the_tape_mark_or_the_bytes_gets_the_note) {
  if (sox.empty()) GTEST_SKIP() << "sox is not installed";
  temp_dir dir;
  render(dir);
  struct codec_case {
    chain c;
    std::string first_line;  // "W" stands for the recording's name
    const char* note;
    bool needs_amr;
  };
  const std::vector<codec_case> cases{
      {amr("AMR-NB 4.75 kbit/s (sox)", "0", "a"), "no tape signal found in W\n",
       "a lead-in was found, but its tape mark is too distorted to read; ", true},
      {amr("AMR-NB 7.95 kbit/s (sox)", "5", "b"), "file 1: damaged data block, first doubtful byte at 5.552 s\n",
       "the pulses are too distorted to read; ", true},
      {{"GSM 06.10 of a 16 kHz recording (sox)",
        {{sox, {"-D", "IN", "-r", "16000", "OUT"}, "c16.wav"},
         {sox, {"-D", "IN", "-r", "8000", "-c", "1", "OUT"}, "c.gsm"},
         {sox, {"-D", "IN", "-b", "16", "OUT"}, "c.wav"}}},
       "file 1: damaged data block, first doubtful byte at 5.540 s\n",
       "the pulses are too distorted to read; ",
       false},
  };
  const bool amr_written = sox_writes_amr();
  std::string missing;
  for (const codec_case& k : cases) {
    if (k.needs_amr && !amr_written) {
      missing += (missing.empty() ? "" : ", ") + std::string(k.c.name);
      continue;
    }
    std::string lacking;
    const std::string wav = run_chain(dir, k.c, lacking);
    const program_result result = run_program(beepread, {"-d", wav, dir.path("out.bin")});
    std::string first = k.first_line;
    if (const std::size_t w = first.find(" W\n"); w != std::string::npos) first.replace(w + 1, 1, wav);
    EXPECT_EQ(result.status, 1) << k.c.name;
    EXPECT_EQ(result.err, first + "beepread: " + wav + ": note: " + k.note + codec_cause) << k.c.name;
    EXPECT_FALSE(file_exists(dir.path("out.bin"))) << k.c.name;
  }
  if (!missing.empty()) GTEST_SKIP() << "this sox writes no AMR-NB, so not tested: " << missing;
}

// Failures that no voice codec caused get no note that names one: no
// signal, a tone at a lead-in's pitch with no tape mark, a recording cut
// short inside its lead-in, noise, and a tape under noise (its lead-in is
// unsteady, however many bytes lost their frame).
TEST(beepread_codecs, failures_that_no_voice_codec_caused_get_no_such_note) {
  if (sox.empty()) GTEST_SKIP() << "sox is not installed";
  temp_dir dir;
  render(dir);
  const std::vector<std::string> mono{"-r", "24000", "-b", "16", "-c", "1"};
  // sox -R: the same noise every time.
  ASSERT_EQ(
      run_program(sox, concat({"-R", "-n"}, concat(mono, {dir.path("hiss.wav"), "synth", "6.5", "whitenoise"}))).status,
      0);
  // White noise 5 dB below a render at 8 kHz, as tests/degrade.py adds it
  // (the same every time): a third of the block's bytes lose their frame.
  ASSERT_EQ(run_program(beepcast, {"-d", "-r", "8000", "-q", "16", dir.path("in.bin"), dir.path("in8.wav")}).status, 0);
  ASSERT_EQ(run_program(DEGRADE_PYTHON, {std::string(TESTS_DIR) + "/degrade.py", dir.path("in8.wav"),
                                         dir.path("noisy8.wav"), "noise:5"})
                .status,
            0);
  struct quiet_case {
    const char* name;
    std::vector<std::string> sox_args;  // making OUT
    std::string err;                    // "W" stands for the recording's name
  };
  const std::vector<quiet_case> cases{
      {"silence", concat(concat({"-n"}, mono), {"OUT", "trim", "0", "5"}), "no tape signal found in W\n"},
      {"a 2 kHz square wave", concat(concat({"-n"}, mono), {"OUT", "synth", "5", "square", "2000", "vol", "0.5"}),
       "no tape signal found in W\n"},
      {"a recording cut inside its lead-in",
       {dir.path("in.wav"), "OUT", "trim", "0", "2"},
       "no tape signal found in W\n"},
      {"white noise", {"-v", "0.5", dir.path("hiss.wav"), "-b", "16", "OUT"}, "no tape signal found in W\n"},
      {"a tape under noise",
       {"-m", "-v", "0.2", dir.path("in.wav"), "-v", "0.5", dir.path("hiss.wav"), "-b", "16", "OUT"},
       "file 1: damaged data block, first doubtful byte at 6.169 s\n"},
      {"a tape under noise at 8 kHz",
       {dir.path("noisy8.wav"), "OUT"},
       "file 1: damaged data block, first doubtful byte at 5.552 s\n"},
  };
  for (const quiet_case& k : cases) {
    const std::string wav = dir.path("quiet.wav");
    std::vector<std::string> args{"-D"};
    for (const std::string& a : k.sox_args) args.push_back(a == "OUT" ? wav : a);
    ASSERT_EQ(run_program(sox, args).status, 0) << k.name;
    const program_result result = run_program(beepread, {"-d", wav, dir.path("out.bin")});
    std::string err = k.err;
    if (const std::size_t w = err.find(" W\n"); w != std::string::npos) err.replace(w + 1, 1, wav);
    EXPECT_EQ(result.status, 1) << k.name;
    EXPECT_EQ(result.err, err) << k.name;
  }
}

}  // namespace
