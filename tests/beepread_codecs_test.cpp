// beepread on recordings sent through real lossy codecs: music codecs at
// 32 kbit/s and more read back, G.722's delay may cut the checksum's last
// bit off, and a voice codec ends with a note naming the likely cause.
// Each chain needs its tool (sox, ffmpeg, lame, opus-tools) and is skipped
// without it.
#include <gtest/gtest.h>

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
  const char* out;  // file name, its extension the format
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

}  // namespace
