// The WAV reader on small hand-made files: every sample format in both
// header forms, the chunk layouts writers leave, and headers that lie.
#include "beepread/wav_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "beepread/error.h"

namespace beepread {
namespace {

// Lowest byte first: le(0x8000, 2) gives 00 80. Bits above `bytes` are dropped, which lets a wider
// value stand for a wrapped sample. `bytes` must not exceed 4, as a shift by 32 or more is
// undefined for a 32-bit value.
std::string le(std::uint32_t value, unsigned bytes) {
  std::string out;
  for (unsigned i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
  return out;
}

// The size field counts the body without its pad byte: "abc" is written with size 3 but takes four
// bytes. The reader has to step over that pad byte, or it would take the next header one byte too
// early.
std::string chunk(const std::string& id, const std::string& body) {
  return id + le(static_cast<std::uint32_t>(body.size()), 4) + body + (body.size() % 2 ? std::string(1, '\0') : "");
}

// Tests fill this by position, as in {3, 1, 44100, 16, false}, so the order of the fields matters.
// Left alone, it describes plain 16-bit mono PCM.
struct format_fields {
  std::uint16_t tag = 1;
  unsigned channels = 1;
  std::uint32_t rate = 44100;
  unsigned bits = 16;
  bool extensible = false;
};

std::string format_chunk(const format_fields& f) {
  // Bits round up to whole bytes, so 24 bits in two channels make a frame of 6. The reader
  // compares this field with its own product of channels and sample bytes.
  const unsigned block = f.channels * ((f.bits + 7) / 8);
  std::string body = le(f.extensible ? 0xFFFE : f.tag, 2) + le(f.channels, 2) + le(f.rate, 4) + le(f.rate * block, 4) +
                     le(block, 2) + le(f.bits, 2);
  // These 24 bytes bring the body from 16 to 40, the least the reader takes for an extensible
  // header. Writing the tag in 4 bytes also supplies the two zero bytes checked after it. The
  // explicit length 12 keeps the zero bytes of the literal, which would otherwise end the string
  // at once.
  if (f.extensible)
    body += le(22, 2) + le(f.bits, 2) + le(0, 4) + le(f.tag, 4) +
            std::string("\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 12);
  return chunk("fmt ", body);
}

// The size covers "WAVE" and the chunks, hence the 4. The reader compares only the two names
// around it, so no result here depends on this number.
std::string riff(const std::string& chunks) {
  return "RIFF" + le(static_cast<std::uint32_t>(4 + chunks.size()), 4) + "WAVE" + chunks;
}

std::string wav(const format_fields& f, const std::string& samples) {
  return riff(format_chunk(f) + chunk("data", samples));
}

// `frames` is what the reader announces before any sample is read, `samples` what it then
// delivers; keeping both lets a test check one against the other.
struct read_result {
  wav_format format;
  std::int64_t frames = 0;
  std::vector<float> samples;
};

// The small default makes four mono samples take a read of 3 and a read of 1, so the bookkeeping
// between calls is exercised too. `file` must outlive the reader, since the byte source keeps only
// a pointer into it.
read_result read_all(const std::string& file, std::size_t frames_at_a_time = 3) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
  wav_reader reader("in.wav", byte_source(bytes, file.size()));
  read_result r{reader.format(), reader.frames(), {}};
  std::vector<float> buffer(frames_at_a_time * r.format.channels);
  // Only the frames just read are appended; after a short read the rest of the buffer still holds
  // samples of the read before.
  while (const std::size_t got = reader.read(buffer.data(), frames_at_a_time))
    r.samples.insert(r.samples.end(), buffer.begin(),
                     buffer.begin() + static_cast<std::ptrdiff_t>(got * r.format.channels));
  return r;
}

// Reads the samples as well as the header, so an error from either is caught. A file that is
// accepted gives an empty string, which matches no expected message.
std::string message_for(const std::string& file) {
  try {
    read_all(file);
  } catch (const error& e) {
    return e.what();
  }
  return "";
}

std::string float_bytes(float value) { return le(std::bit_cast<std::uint32_t>(value), 4); }
// The low half goes first, so the eight bytes are little-endian as a whole, the order in which the
// reader joins its two 32-bit halves.
std::string double_bytes(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  return le(static_cast<std::uint32_t>(bits), 4) + le(static_cast<std::uint32_t>(bits >> 32), 4);
}

// The same four samples in every format: the most negative, zero, half
// the scale and the most positive each can hold.
TEST(wav_reader, scales_every_sample_format_in_both_header_forms) {
  struct row {
    std::uint16_t tag;
    unsigned bits;
    std::string samples;
    // Compared exactly, which works because the integer scales are powers of two: 0xC0 in 8 bits
    // gives (192 - 128) / 128 = 0.5. The largest 32-bit value does not fit a float's precision and
    // rounds to 1 on both sides.
    std::vector<float> expected;
  };
  // clang-format off
  const row rows[] = {
      {1, 8, std::string("\x00\x80\xC0\xFF", 4), {-1, 0, 0.5f, 127.0f / 128}},
      {1, 16, le(0x8000, 2) + le(0, 2) + le(0x4000, 2) + le(0x7FFF, 2), {-1, 0, 0.5f, 32767.0f / 32768}},
      {1, 24, le(0x800000, 3) + le(0, 3) + le(0x400000, 3) + le(0x7FFFFF, 3),
       {-1, 0, 0.5f, 8388607.0f / 8388608}},
      {1, 32, le(0x80000000, 4) + le(0, 4) + le(0x40000000, 4) + le(0x7FFFFFFF, 4),
       {-1, 0, 0.5f, static_cast<float>(2147483647.0 / 2147483648.0)}},
      {3, 32, float_bytes(-1) + float_bytes(0) + float_bytes(0.5f) + float_bytes(0.25f), {-1, 0, 0.5f, 0.25f}},
      {3, 64, double_bytes(-1) + double_bytes(0) + double_bytes(0.5) + double_bytes(1.0 / 3),
       {-1, 0, 0.5f, static_cast<float>(1.0 / 3)}},
  };
  // clang-format on
  for (const row& r : rows) {
    for (bool extensible : {false, true}) {
      for (unsigned channels : {1u, 2u}) {
        const std::string where = std::to_string(r.tag) + "/" + std::to_string(r.bits) +
                                  (extensible ? " extensible " : " plain ") + std::to_string(channels);
        // Two channels: the samples as two frames of two.
        const read_result got = read_all(wav({r.tag, channels, 22050, r.bits, extensible}, r.samples));
        EXPECT_EQ(got.format.channels, channels) << where;
        EXPECT_EQ(got.format.rate, 22050u) << where;
        // Known from the data size before reading: four samples are 4 mono frames or 2 stereo
        // ones.
        EXPECT_EQ(got.frames, static_cast<std::int64_t>(4 / channels)) << where;
        EXPECT_EQ(got.samples, r.expected) << where;
      }
    }
  }
}

TEST(wav_reader, passes_over_other_chunks_and_reads_to_the_end_when_the_size_is_unknown) {
  const format_fields mono16;
  const std::string samples = le(1000, 2) + le(2000, 2) + le(3000, 2);
  const std::vector<float> expected = {1000.0f / 32768, 2000.0f / 32768, 3000.0f / 32768};
  const std::string data_header = "data" + le(6, 4);
  struct row {
    const char* what;
    std::string file;
    // The source is memory of known length, so the count is exact even where the header's size is
    // 0, 0xFFFFFFFF or too large: the 6 bytes left make 3 frames. With 7 bytes the division drops
    // the odd one and still gives 3.
    std::int64_t frames;
    std::vector<float> samples;
  };
  // clang-format off
  const row rows[] = {
      {"odd chunks padded before and after the format",
       riff(chunk("LIST", "abc") + format_chunk(mono16) + chunk("fact", "x") + chunk("data", samples)), 3, expected},
      {"a chunk after the samples",
       riff(format_chunk(mono16) + chunk("data", samples) + chunk("LIST", "not samples")), 3, expected},
      {"data size 0", riff(format_chunk(mono16) + "data" + le(0, 4) + samples), 3, expected},
      {"data size 0xFFFFFFFF", riff(format_chunk(mono16) + "data" + le(0xFFFFFFFF, 4) + samples), 3, expected},
      {"data size past the end", riff(format_chunk(mono16) + "data" + le(1000, 4) + samples), 3, expected},
      {"half a frame at the end", riff(format_chunk(mono16) + "data" + le(7, 4) + samples + "\x01"), 3, expected},
      {"no samples", riff(format_chunk(mono16) + chunk("data", "")), 0, {}},
      {"a longer format chunk", riff(chunk("fmt ", format_chunk(mono16).substr(8) + "extra!") + chunk("data", samples)), 3,
       expected},
  };
  // clang-format on
  for (const row& r : rows) {
    const read_result got = read_all(r.file);
    EXPECT_EQ(got.frames, r.frames) << r.what;
    EXPECT_EQ(got.samples, r.samples) << r.what;
  }
}

// A stream is read as it comes: the same samples as from memory, in any
// buffer size, and a length only when the header or the file tells it.
TEST(wav_reader, reads_a_stream_a_buffer_at_a_time) {
  std::string samples;
  // From i = 886 on the value passes 32767 and reads back as negative: 999 * 37 = 36963 becomes
  // -28573. Both signs therefore go through the stream.
  for (int i = 0; i < 1000; ++i) samples += le(static_cast<std::uint32_t>(i * 37), 2);
  const format_fields stereo{1, 2, 8000, 16, false};
  const std::string sized = wav(stereo, samples);
  const std::string streamed = riff(format_chunk(stereo) + "data" + le(0xFFFFFFFF, 4) + samples);
  // The reference comes from memory in a single read, as 4096 frames exceed the 500 in the file.
  const read_result whole = read_all(sized, 4096);
  for (const std::string* file : {&sized, &streamed}) {
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    std::fwrite(file->data(), 1, file->size(), stream);
    // Needed between writing and reading the same stream, and it puts the reader at the RIFF
    // header.
    std::rewind(stream);
    // The length is withheld, so only the header can tell it: 2000 bytes of data make 500 frames
    // in the sized file, while the streamed one gives -1.
    wav_reader reader("-", byte_source(stream, std::nullopt));
    EXPECT_EQ(reader.frames(), file == &sized ? 500 : -1);
    std::vector<float> got;
    // Seven frames do not divide 500, so the last read that yields anything returns 3. In the
    // sized file the byte count limits that read; in the streamed one the end of the file cuts it
    // short.
    std::vector<float> buffer(2 * 7);
    while (const std::size_t n = reader.read(buffer.data(), 7))
      got.insert(got.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(2 * n));
    EXPECT_EQ(got, whole.samples);
    // The byte source does not close the stream, so the test does, once the reader has finished
    // with it.
    std::fclose(stream);
  }
}

// Headers that lie about their sizes or hold nothing sensible: a message,
// never a crash or a huge buffer.
TEST(wav_reader, refuses_hostile_and_foreign_headers_with_a_message) {
  const std::string samples = le(1, 2) + le(2, 2);
  auto with_format = [&](const std::string& fmt_body) {
    return riff(chunk("fmt ", fmt_body) + chunk("data", samples));
  };
  // Without the 8 bytes of chunk name and size, so that `with_format` can wrap a changed body with
  // a size that fits it.
  const std::string good_format = format_chunk({}).substr(8);
  // Offsets count within the format body: 0 tag, 2 channels, 4 rate, 12 block align, 14 bits.
  // Other fields keep their values, so a patched file may break several rules at once and the
  // reader's order of checks decides the message: 60000 channels also contradict the block align
  // of 2, but the channel limit is tested first.
  auto patched = [&](std::size_t offset, const std::string& bytes) {
    std::string body = good_format;
    body.replace(offset, bytes.size(), bytes);
    return with_format(body);
  };
  std::string bad_guid = format_chunk({1, 1, 44100, 16, true}).substr(8);
  // The sub-format starts at byte 24, so this changes its seventh byte, in the fixed part after
  // the tag; the tag itself still says PCM.
  bad_guid[30] = 'X';
  struct row {
    const char* what;
    std::string file;
    // Only the middle of the message; the comparison adds the file name before it and the newline
    // after it.
    std::string reason;
  };
  // clang-format off
  const row rows[] = {
      {"empty", "", "not a WAV file (this build reads WAV only)"},
      {"text", "not a recording\n", "not a WAV file (this build reads WAV only)"},
      {"another RIFF form", "RIFF" + le(4, 4) + "AVI ", "not a WAV file (this build reads WAV only)"},
      {"no chunks", riff(""), "the WAV header ends early"},
      {"format chunk cut short", riff("fmt " + le(16, 4) + "\x01\x00"), "the WAV header ends early"},
      {"format chunk of 8 bytes", with_format(good_format.substr(0, 8)), "the WAV header ends early"},
      {"chunk size past the end", riff(format_chunk({}) + "LIST" + le(0xFFFFFFFF, 4) + "xx"),
       "no samples in the WAV file"},
      {"format chunk size 0xFFFFFFFF", riff("fmt " + le(0xFFFFFFFF, 4) + good_format), "the WAV header ends early"},
      {"samples before the format", riff(chunk("data", samples) + format_chunk({})),
       "the WAV file has no format before its samples"},
      {"zero channels", patched(2, le(0, 2)), "no sampling rate or channels"},
      {"zero rate", patched(4, le(0, 4)), "no sampling rate or channels"},
      {"too many channels", patched(2, le(60000, 2)) , "more than 1024 channels"},
      {"block align 0", patched(12, le(0, 2)), "the WAV header's frame size does not match its samples"},
      {"block align 65535", patched(12, le(65535, 2)), "the WAV header's frame size does not match its samples"},
      {"0 bits", patched(14, le(0, 2)), "unsupported WAV format"},
      {"40 bits", patched(14, le(40, 2)), "unsupported WAV format"},
      {"16-bit float", with_format(format_chunk({3, 1, 44100, 16, false}).substr(8)), "unsupported WAV format"},
      {"A-law", with_format(format_chunk({6, 1, 8000, 8, false}).substr(8)), "unsupported WAV format"},
      {"ADPCM", with_format(format_chunk({2, 1, 8000, 4, false}).substr(8)), "unsupported WAV format"},
      {"extensible without its sub-format", patched(0, le(0xFFFE, 2)), "unsupported WAV format"},
      {"extensible of an unknown sub-format", with_format(bad_guid), "unsupported WAV format"},
  };
  // clang-format on
  for (const row& r : rows) EXPECT_EQ(message_for(r.file), "cannot read in.wav: " + r.reason + "\n") << r.what;
}

}  // namespace
}  // namespace beepread
