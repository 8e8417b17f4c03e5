// The WAV reader gives libsndfile's samples, bit for bit: on beepcast's
// renders in every width and channel setting, and on files libsndfile
// writes in every WAV sample format.
#include <sndfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "beepread/audio_input.h"
#include "beepcast/render.h"
#include "tests/run_program.h"
#include "beepread/wav_reader.h"

namespace beepread {
namespace {

// Reads the whole recording in one call, through the libsndfile build of audio_input. The length
// must be known: a frames() of -1 would become an enormous vector size.
std::vector<float> through_sndfile(const std::string& file) {
  audio_input audio("in.wav", reinterpret_cast<const unsigned char*>(file.data()), file.size());
  std::vector<float> samples(static_cast<std::size_t>(audio.frames()) * audio.channels());
  EXPECT_EQ(audio.read(samples.data(), static_cast<std::size_t>(audio.frames())),
            static_cast<std::size_t>(audio.frames()));
  return samples;
}

// Reads in blocks of 1000 frames, so that longer recordings also test the joins between calls. The
// last block may be short, hence only got x channels samples are kept. The length the reader
// announces is checked against what it delivered.
std::vector<float> through_wav_reader(const std::string& file) {
  wav_reader reader("in.wav", byte_source(reinterpret_cast<const unsigned char*>(file.data()), file.size()));
  const std::size_t channels = reader.format().channels;
  std::vector<float> samples, buffer(1000 * channels);
  while (const std::size_t got = reader.read(buffer.data(), 1000))
    samples.insert(samples.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got * channels));
  EXPECT_EQ(static_cast<std::int64_t>(samples.size() / channels), reader.frames());
  return samples;
}

TEST(wav_reader_against_sndfile, same_samples_for_every_beepcast_setting) {
  temp_dir dir;
  // A small tape image: the information block and a few bytes.
  std::string image(128, '\0');
  image[0] = 1;
  image[1] = 'H';
  image += "HELLO WORLD";
  // Set after the text is appended: 139 - 128 gives 11, the length of "HELLO WORLD".
  image[18] = static_cast<char>(image.size() - 128);
  write_file(dir.path("in.mzt"), image);
  for (std::uint8_t bits : {8, 16}) {
    for (std::uint8_t channels : {1, 2}) {
      beepcast::settings s;
      s.sampling_rate = 11025;
      s.quantization_bits = bits;
      s.channels = channels;
      diagnostics::warning_list warnings;
      beepcast::tape_render(dir.path("in.mzt"), s, warnings).write(dir.path("out.wav"));
      const std::string file = read_file(dir.path("out.wav"));
      const std::vector<float> expected = through_sndfile(file);
      // Two empty results would compare equal and prove nothing.
      EXPECT_FALSE(expected.empty());
      // Compared without a tolerance: both readers must scale integers to the very same floats.
      EXPECT_EQ(through_wav_reader(file), expected) << int{bits} << " bits, " << int{channels} << " channels";
    }
  }
}

TEST(wav_reader_against_sndfile, same_samples_for_every_sample_format_libsndfile_writes) {
  temp_dir dir;
  // Three channels of a sweep over the whole scale, past it at the ends.
  constexpr int channels = 3, frames = 500;
  std::vector<double> sweep(channels * frames);
  // The channels take successive points of one sine, so samples put in the wrong channel would
  // show up. The peak of 1.1 goes beyond full scale, and 1500 steps of 0.037 cover nearly nine
  // periods.
  for (std::size_t i = 0; i < sweep.size(); ++i) sweep[i] = 1.1 * std::sin(static_cast<double>(i) * 0.037);
  for (int container : {SF_FORMAT_WAV, SF_FORMAT_WAVEX}) {
    for (int subtype :
         {SF_FORMAT_PCM_U8, SF_FORMAT_PCM_16, SF_FORMAT_PCM_24, SF_FORMAT_PCM_32, SF_FORMAT_FLOAT, SF_FORMAT_DOUBLE}) {
      SF_INFO info{};
      info.samplerate = 96000;
      info.channels = channels;
      info.format = container | subtype;
      SNDFILE* out = sf_open(dir.path("out.wav").c_str(), SFM_WRITE, &info);
      ASSERT_NE(out, nullptr) << sf_strerror(nullptr);
      // Makes values past full scale stop at the limit in the integer formats instead of wrapping
      // round.
      sf_command(out, SFC_SET_CLIPPING, nullptr, SF_TRUE);
      sf_writef_double(out, sweep.data(), frames);
      // Closing completes the header and the data, so it must come before the file is read back.
      sf_close(out);
      const std::string file = read_file(dir.path("out.wav"));
      // The format is printed in hexadecimal, where container and sample format are separate
      // digits.
      EXPECT_EQ(through_wav_reader(file), through_sndfile(file)) << std::hex << info.format;
    }
  }
}

}  // namespace
}  // namespace beepread
