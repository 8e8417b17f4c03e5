// Round trips: a tape image rendered by beepcast and decoded from the WAV
// comes back byte for byte, whatever the signal settings; and the WAV files
// open in a standard audio library.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "tests/run_program.h"
#include "tests/wav_decoder.h"

namespace {

// Runs the beepcast and listpack programs and checks the files they write. The table option_sets
// pairs command-line arguments with the signal format they must produce, and both the round-trip
// helper and the Python test walk all of it, so a new row is covered by each. expect_round_trip
// carries the first two tests: it writes an image, renders it, decodes the WAV and compares. The
// last test builds one expected text for all rows and compares it with what Python prints.
const std::string beepcast = BEEPCAST_PATH;
const std::string listpack = LISTPACK_PATH;

// Only args reaches beepcast. The other fields restate by hand what those arguments mean, so the
// two must be changed together.
struct signal_options {
  std::vector<std::string> args;
  // Not an expectation: decode_wav is told this number, which has to agree with -s in args.
  unsigned stop_bits;
  bool with_information_block;
  unsigned rate, bits, channels;
};

// The first row pins the defaults, and the other rows lean on them: one without -q or -c, such as
// "-r 8000 -w 300 -s 2", expects 8 bits and 1 channel.
const signal_options option_sets[] = {
    {{}, 0, true, 24000, 8, 1},
    {{"-d"}, 0, false, 24000, 8, 1},
    {{"-r", "44100", "-q", "16", "-c", "2"}, 0, true, 44100, 16, 2},
    {{"-r", "8000", "-w", "300", "-s", "2"}, 2, true, 8000, 8, 1},
    {{"-r", "96000", "-q", "16", "-s", "1", "-d"}, 1, false, 96000, 16, 1},
    {{"-r", "11025", "-c", "2", "-w", "500", "-s", "3"}, 3, true, 11025, 8, 2},
};

// A tape image as the converter writes it: the information block naming
// and sizing the file, then the line records and the end marker.
std::string sample_image(const std::string& body) {
  std::string block(128, '\0');
  block[0] = '\x02';
  // The literal must be exactly as long as the 17 bytes it replaces, or the block would no longer
  // be 128 bytes and the offsets below would shift.
  block.replace(1, 17, "HELLO            ");
  // Low byte first: a body of 256 bytes stores 0x00 here and 0x01 in the next byte. Two bytes hold
  // sizes up to 65535.
  block[18] = static_cast<char>(body.size() & 0xFF);
  block[19] = static_cast<char>(body.size() >> 8);
  return block + body;
}

void expect_round_trip(const std::string& image, const std::string& label) {
  temp_dir dir;
  write_file(dir.path("in.mzt"), image);
  for (const signal_options& o : option_sets) {
    std::vector<std::string> args = o.args;
    args.push_back(dir.path("in.mzt"));
    args.push_back(dir.path("out.wav"));
    // Each row overwrites out.wav, so the status is asserted before the file is read; otherwise a
    // failed run could be judged by the previous row's WAV.
    program_result result = run_program(beepcast, args);
    const std::string where = label + " " + ::testing::PrintToString(o.args);
    ASSERT_EQ(result.status, 0) << where << result.out;
    wav_decoder::decoded_tape tape = wav_decoder::decode_wav(read_file(dir.path("out.wav")), o.stop_bits);
    EXPECT_EQ(tape.header.sampling_rate, o.rate) << where;
    EXPECT_EQ(tape.header.bits, o.bits) << where;
    EXPECT_EQ(tape.header.channels, o.channels) << where;
    EXPECT_EQ(tape.has_information_block, o.with_information_block) << where;
    EXPECT_TRUE(tape.checksums_match()) << where;
    // Holds with -d too: the information block then comes back as part of the data.
    EXPECT_EQ(tape.image(), image) << where;
  }
}

// The first literal contains zero bytes, so its length of 13 is given; without it the string would
// end after \x0B.
TEST(beepcast_round_trip, tape_images_come_back_unchanged) {
  // 10 PRINT "HI", then the end marker
  expect_round_trip(sample_image(std::string("\x0B\x00\x0A\x00\x8F\x20\x22\x48\x49\x22\x00\x00\x00", 13)), "one line");
  std::string every_byte;
  for (int i = 0; i < 256; ++i) every_byte += static_cast<char>(i);
  expect_round_trip(sample_image(every_byte), "every byte value");
}

TEST(beepcast_round_trip, bundled_examples_through_listpack) {
  std::vector<std::filesystem::path> listings;
  std::error_code missing;
  // With an error code, a folder that cannot be opened yields an empty range instead of an
  // exception, and the test is skipped below.
  for (const auto& entry : std::filesystem::directory_iterator(EXAMPLES_DIR, missing))
    if (entry.path().extension() == ".bas") listings.push_back(entry.path());
  if (listings.empty()) GTEST_SKIP() << "no example listings";
  for (const std::filesystem::path& listing : listings) {
    temp_dir dir;
    program_result packed = run_program(listpack, {"example", listing.string(), dir.path("example.mzt")});
    ASSERT_EQ(packed.status, 0) << listing << packed.out;
    expect_round_trip(read_file(dir.path("example.mzt")), listing.filename().string());
  }
}

std::string find_in_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && file_exists(dir + "/" + program)) return dir + "/" + program;
  return "";
}

TEST(beepcast_wav, opens_in_pythons_wave_module) {
  std::string python = find_in_path("python3");
  if (python.empty()) GTEST_SKIP() << "no python3";
  temp_dir dir;
  write_file(dir.path("in.mzt"), sample_image(std::string(2, '\0')));
  // One interpreter for every file: it prints a line of format fields each.
  std::vector<std::string> check{"-c",
                                 "import sys, wave\n"
                                 "for name in sys.argv[1:]:\n"
                                 "    w = wave.open(name, 'rb')\n"
                                 "    frames = w.readframes(w.getnframes())\n"
                                 "    print(w.getnchannels(), w.getsampwidth(), w.getframerate(),\n"
                                 "          w.getnframes(), len(frames))\n"};
  std::string expected;
  for (const signal_options& o : option_sets) {
    // check starts with two entries and grows by one per row, so the names run out2.wav, out3.wav
    // and so on, and no file is overwritten before Python reads it.
    std::string wav = dir.path("out" + std::to_string(check.size()) + ".wav");
    std::vector<std::string> args = o.args;
    args.push_back(dir.path("in.mzt"));
    args.push_back(wav);
    ASSERT_EQ(run_program(beepcast, args).status, 0);
    check.push_back(wav);
    std::uint32_t data_size = wav_decoder::read_header(read_file(wav)).data_size;
    // 16 bits in stereo make 2 * 16 / 8 = 4 bytes per frame.
    std::uint32_t frame_bytes = o.channels * o.bits / 8;
    expected += std::to_string(o.channels) + " " + std::to_string(o.bits / 8) + " " + std::to_string(o.rate) + " " +
                std::to_string(data_size / frame_bytes) + " " + std::to_string(data_size) + "\n";
  }
  program_result checked = run_program(python, check);
  ASSERT_EQ(checked.status, 0) << checked.err;
  EXPECT_EQ(checked.out, expected);
}

}  // namespace
