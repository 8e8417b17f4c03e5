// Listing input: lines of bytes, decoded through iconv into UTF-16 units.
#include "text_input.h"
#include "error.h"

#include <cerrno>
#include <utility>

namespace listpack {

namespace {

// Listing characters travel through iconv as little-endian UTF-16 bytes;
// the explicit byte order keeps iconv from adding a byte-order mark.
constexpr char listing_codeset[] = "UTF-16LE";
const iconv_t no_converter = reinterpret_cast<iconv_t>(-1);
constexpr std::size_t iconv_failed = static_cast<std::size_t>(-1);

constexpr char newline_byte = '\n';
constexpr char carriage_return = '\r';
constexpr char end_of_file_mark = '\x1A';
constexpr character byte_order_mark = u'\uFEFF';
constexpr char unencodable = '?';

// No encoding takes more than three bytes for one UTF-16 unit, so this many
// bytes of a line always decode to more than max_line_units characters.
constexpr std::size_t max_line_bytes = 4 * (max_line_units + 1);

bool is_high_surrogate(character c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(character c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Runs `cd` over `in` into `out`, growing `out` as needed. Returns false
// with errno set when iconv stops at a sequence it cannot convert.
bool convert(iconv_t cd, const char*& in, std::size_t& in_left, std::string& out) {
  while (true) {
    std::size_t used = out.size();
    out.resize(used + 2 * in_left + 16);
    char* out_at = out.data() + used;
    std::size_t out_left = out.size() - used;
    char* in_at = const_cast<char*>(in);
    std::size_t result = iconv(cd, &in_at, &in_left, &out_at, &out_left);
    int error = errno;
    in = in_at;
    out.resize(out.size() - out_left);
    if (result != iconv_failed) return true;
    if (error != E2BIG) {
      errno = error;
      return false;
    }
  }
}

}  // namespace

bool can_open_codeset(const std::string& codeset) {
  iconv_t cd = iconv_open(listing_codeset, codeset.c_str());
  if (cd == no_converter) return false;
  iconv_close(cd);
  cd = iconv_open(codeset.c_str(), listing_codeset);
  if (cd == no_converter) return false;
  iconv_close(cd);
  return true;
}

text_codec::text_codec(const std::string& codeset)
    : decoder_(iconv_open(listing_codeset, codeset.c_str())),
      encoder_(iconv_open(codeset.c_str(), listing_codeset)) {
  if (decoder_ == no_converter || encoder_ == no_converter) {
    if (decoder_ != no_converter) iconv_close(decoder_);
    if (encoder_ != no_converter) iconv_close(encoder_);
    throw conversion_error{"cannot set locale\n", {}, {}};
  }
}

text_codec::~text_codec() {
  iconv_close(decoder_);
  iconv_close(encoder_);
}

bool decodes_whole(const std::string& codeset, std::string_view bytes) {
  text_codec codec(codeset);
  line_text text;
  return codec.decode(bytes, text) && text.find(u'\0') == line_text::npos;
}

bool text_codec::decode(std::string_view bytes, line_text& text, bool cut,
                        std::size_t* stopped_at) {
  iconv(decoder_, nullptr, nullptr, nullptr, nullptr);  // initial shift state
  const char* in = bytes.data();
  std::size_t in_left = bytes.size();
  std::string units;
  if (!convert(decoder_, in, in_left, units) && !(cut && errno == EINVAL)) {
    if (stopped_at) *stopped_at = static_cast<std::size_t>(in - bytes.data());
    return false;
  }
  text.resize(units.size() / 2);
  for (std::size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<character>(static_cast<unsigned char>(units[2 * i]) |
                                     static_cast<unsigned char>(units[2 * i + 1]) << 8);
  return true;
}

std::string text_codec::encode(const line_text& text) {
  std::string units;
  units.reserve(2 * text.size());
  for (character c : text) {
    units.push_back(static_cast<char>(c & 0xFF));
    units.push_back(static_cast<char>(c >> 8));
  }
  iconv(encoder_, nullptr, nullptr, nullptr, nullptr);
  std::string out;
  const char* in = units.data();
  std::size_t in_left = units.size();
  while (!convert(encoder_, in, in_left, out)) {
    // Pass over the character iconv refused: a surrogate pair or one unit.
    std::size_t at = (units.size() - in_left) / 2;
    bool pair = at + 1 < text.size() && is_high_surrogate(text[at]) &&
                is_low_surrogate(text[at + 1]);
    std::size_t skip = pair ? 4 : 2;
    out.push_back(unencodable);
    in += skip;
    in_left -= skip;
  }
  return out;
}

input_file::input_file(const std::string& name)
    : name_(name), file_(name == "-" ? stdin : std::fopen(name.c_str(), "rb")) {
  if (!file_) throw conversion_error{"cannot open " + name + "\n", {}, {}};
}

input_file::~input_file() {
  if (file_ != stdin) std::fclose(file_);
}

listing_reader::listing_reader(std::FILE* file, std::string name, text_codec& codec)
    : file_(file), name_(std::move(name)), codec_(codec) {}

bool listing_reader::read_line(line_text& line) {
  bytes_.clear();
  bool any = false;
  bool newline = false;
  bool cut = false;
  int c;
  while ((c = std::getc(file_)) != EOF) {
    any = true;
    if (c == newline_byte) {
      newline = true;
      break;
    }
    if (bytes_.size() < max_line_bytes) bytes_.push_back(static_cast<char>(c));
    else cut = true;
  }
  if (std::ferror(file_)) throw conversion_error{"cannot read " + name_ + "\n", {}, {}};
  if (!any) return false;
  ++line_number_;
  if (kept_.size() + bytes_.size() < max_kept_listing) {
    kept_ += bytes_;
    if (newline) kept_ += newline_byte;
  }

  if (!cut) {
    // A line without a newline is the last one: its last byte is the last
    // byte of the input.
    if (!newline && !bytes_.empty() && bytes_.back() == end_of_file_mark) bytes_.pop_back();
    if (!bytes_.empty() && bytes_.back() == carriage_return) bytes_.pop_back();
  }
  std::size_t stopped_at = 0;
  if (!codec_.decode(bytes_, line, cut, &stopped_at))
    fail_to_decode(stopped_at + 1, static_cast<unsigned char>(bytes_[stopped_at]));
  if (std::size_t nul = bytes_.find('\0'); nul != std::string::npos) fail_to_decode(nul + 1, 0);
  if (line.find(u'\0') != line_text::npos) fail_to_decode(1, 0);
  if (line_number_ == 1 && !line.empty() && line.front() == byte_order_mark) line.erase(0, 1);
  if (newline) line.push_back(u'\n');
  else if (line.empty()) return false;  // nothing but line-end bytes was left
  if (line.size() > max_line_units) line.resize(max_line_units);
  return true;
}

void listing_reader::fail_to_decode(std::size_t column, unsigned byte) {
  decode_error error;
  error.head = "cannot decode line " + std::to_string(line_number_) + "\n";
  error.line = line_number_;
  error.column = column;
  error.byte = byte;
  // The rest of the input as well, so that the hint can try the whole listing.
  for (int c; kept_.size() < max_kept_listing && (c = std::getc(file_)) != EOF;)
    kept_ += static_cast<char>(c);
  if (kept_.size() < max_kept_listing) error.listing = std::move(kept_);
  throw error;
}

}  // namespace listpack
