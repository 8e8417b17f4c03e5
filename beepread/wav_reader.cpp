// WAV files by hand: the RIFF chunks up to the samples, then the samples a
// buffer at a time.
#include "beepread/wav_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "beepread/error.h"

namespace beepread {

namespace {

constexpr std::size_t riff_header_bytes = 12;
constexpr std::size_t chunk_header_bytes = 8;
constexpr std::size_t format_bytes = 16;             // up to the bits per sample
constexpr std::size_t extensible_format_bytes = 40;  // with the sub-format
constexpr std::size_t subformat_offset = 24;
// Streaming writers leave the data size at one of these until they finish.
constexpr std::uint32_t unknown_size_zero = 0;
constexpr std::uint32_t unknown_size_full = 0xFFFFFFFF;
// More channels than any recorder has; the read buffers grow with them.
constexpr unsigned most_channels = 1024;
constexpr std::size_t skip_buffer_bytes = 4096;

enum format_tag : std::uint16_t { tag_pcm = 1, tag_ieee_float = 3, tag_extensible = 0xFFFE };

// The sub-format of an extensible header is a GUID whose first two bytes
// are the plain format tag; these are the twelve bytes after the first four.
constexpr std::array<unsigned char, 12> subformat_tail = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                                          0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

constexpr char not_wav[] = "not a WAV file (this build reads WAV only)";
constexpr char unsupported[] = "unsupported WAV format";
constexpr char truncated[] = "the WAV header ends early";

std::uint32_t little_endian(const unsigned char* p, unsigned bytes) {
  std::uint32_t value = 0;
  for (unsigned i = bytes; i-- > 0;) value = value << 8 | p[i];
  return value;
}

std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>(little_endian(p, 2)); }
std::uint32_t u32(const unsigned char* p) { return little_endian(p, 4); }

// One sample scaled to -1..1 by its full width, as the common audio
// libraries do, so that every reader gives the same floats.
float sample_value(const unsigned char* p, const wav_format& f) {
  constexpr float unsigned_scale = 1.0f / 128;
  constexpr float signed_scale = 1.0f / 2147483648.0f;
  switch (f.coding) {
    case sample_coding::unsigned_integer: return static_cast<float>(static_cast<int>(*p) - 128) * unsigned_scale;
    case sample_coding::signed_integer: {
      // Up to the top of 32 bits, so that the sign lands in place.
      const unsigned shift = 8 * (4 - f.sample_bytes);
      const auto value = static_cast<std::int32_t>(little_endian(p, f.sample_bytes) << shift);
      if (f.sample_bytes == 2) return static_cast<float>(value >> 16) * (1.0f / 32768);
      return static_cast<float>(value) * signed_scale;
    }
    case sample_coding::ieee_float:
      if (f.sample_bytes == 4) return std::bit_cast<float>(u32(p));
      return static_cast<float>(std::bit_cast<double>(static_cast<std::uint64_t>(u32(p + 4)) << 32 | u32(p)));
  }
  return 0;
}

}  // namespace

std::size_t byte_source::read(unsigned char* to, std::size_t count) {
  std::size_t got = 0;
  if (stream_) {
    got = std::fread(to, 1, count, stream_);
  } else {
    got = static_cast<std::size_t>(std::min<std::uint64_t>(count, *size_ - position_));
    if (got) std::memcpy(to, data_ + position_, got);
  }
  position_ += got;
  return got;
}

bool byte_source::skip(std::uint64_t count) {
  if (!stream_) {
    if (count > *size_ - position_) return false;
    position_ += count;
    return true;
  }
  // Read through, not seek: standard input may be a pipe.
  unsigned char buffer[skip_buffer_bytes];
  while (count > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof buffer));
    const std::size_t got = read(buffer, want);
    if (got != want) return false;
    count -= got;
  }
  return true;
}

std::optional<std::uint64_t> byte_source::left() const {
  if (!size_) return std::nullopt;
  return *size_ - std::min(position_, *size_);
}

wav_reader::wav_reader(const std::string& name, byte_source source) : name_(name), source_(source) {
  unsigned char riff[riff_header_bytes];
  if (source_.read(riff, sizeof riff) != sizeof riff || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0) {
    if (source_.failed()) fail("read error");
    fail(not_wav);
  }
  bool have_format = false;
  for (;;) {
    unsigned char header[chunk_header_bytes];
    read_exactly(header, sizeof header, have_format ? "no samples in the WAV file" : truncated);
    const std::uint32_t size = u32(header + 4);
    if (std::memcmp(header, "data", 4) == 0) {
      if (!have_format) fail("the WAV file has no format before its samples");
      take_data_size(size);
      break;
    }
    if (std::memcmp(header, "fmt ", 4) == 0 && !have_format) {
      // Only the fields up to the sub-format count; the rest is passed over.
      std::vector<unsigned char> chunk(std::min<std::uint32_t>(size, extensible_format_bytes));
      read_exactly(chunk.data(), chunk.size(), truncated);
      take_format(chunk);
      have_format = true;
      if (!source_.skip(size - chunk.size() + (size & 1))) fail(truncated);
      continue;
    }
    // A chunk of odd size is followed by a pad byte.
    if (!source_.skip(static_cast<std::uint64_t>(size) + (size & 1)))
      fail(have_format ? "no samples in the WAV file" : truncated);
  }
}

void wav_reader::fail(const std::string& reason) const { throw error("cannot read " + name_ + ": " + reason + "\n"); }

void wav_reader::read_exactly(unsigned char* to, std::size_t count, const char* reason) {
  if (source_.read(to, count) == count) return;
  fail(source_.failed() ? "read error" : reason);
}

void wav_reader::take_format(const std::vector<unsigned char>& chunk) {
  if (chunk.size() < format_bytes) fail(truncated);
  std::uint16_t tag = u16(&chunk[0]);
  const unsigned channels = u16(&chunk[2]);
  const std::uint32_t rate = u32(&chunk[4]);
  const unsigned block_align = u16(&chunk[12]);
  const unsigned bits = u16(&chunk[14]);
  if (tag == tag_extensible) {
    if (chunk.size() < extensible_format_bytes) fail(unsupported);
    const unsigned char* guid = &chunk[subformat_offset];
    if (u16(guid + 2) != 0 || !std::equal(subformat_tail.begin(), subformat_tail.end(), guid + 4)) fail(unsupported);
    tag = u16(guid);
  }
  wav_format& f = format_;
  f.sample_bytes = (bits + 7) / 8;
  if (tag == tag_pcm && bits >= 8 && bits <= 32)
    f.coding = bits <= 8 ? sample_coding::unsigned_integer : sample_coding::signed_integer;
  else if (tag == tag_ieee_float && (bits == 32 || bits == 64)) f.coding = sample_coding::ieee_float;
  else fail(unsupported);
  if (channels == 0 || rate == 0) fail("no sampling rate or channels");
  if (channels > most_channels) fail("more than 1024 channels");
  if (block_align != channels * f.sample_bytes) fail("the WAV header's frame size does not match its samples");
  f.channels = channels;
  f.rate = rate;
}

void wav_reader::take_data_size(std::uint32_t size) {
  // A size left unknown, or one past the end of the file, reads to the end.
  if (size != unknown_size_zero && size != unknown_size_full) data_left_ = size;
  const std::optional<std::uint64_t> file_left = source_.left();
  if (file_left && (!data_left_ || *file_left < *data_left_)) data_left_ = file_left;
  if (data_left_) frames_ = static_cast<std::int64_t>(*data_left_ / format_.frame_bytes());
}

std::size_t wav_reader::read(float* buffer, std::size_t frames) {
  const std::size_t frame_bytes = format_.frame_bytes();
  if (data_left_) frames = static_cast<std::size_t>(std::min<std::uint64_t>(frames, *data_left_ / frame_bytes));
  if (frames == 0) return 0;
  bytes_.resize(std::max(bytes_.size(), frames * frame_bytes));
  const std::size_t got = source_.read(bytes_.data(), frames * frame_bytes);
  if (source_.failed()) fail("read error");
  // A short read is the end of the file; a partial last frame is dropped.
  data_left_ = got < frames * frame_bytes ? 0 : data_left_ ? *data_left_ - got : data_left_;
  const std::size_t whole = got / frame_bytes;
  const std::size_t samples = whole * format_.channels;
  for (std::size_t i = 0; i < samples; ++i) buffer[i] = sample_value(&bytes_[i * format_.sample_bytes], format_);
  return whole;
}

}  // namespace beepread
