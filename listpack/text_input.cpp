// Listing input: lines of bytes, decoded by the system into UTF-16 units.
#include "listpack/text_input.h"

#include <utility>

#include "listpack/error.h"
#include "platform/files.h"

namespace listpack {

namespace {

constexpr char newline_byte = '\n';
constexpr char carriage_return = '\r';
constexpr char end_of_file_mark = '\x1A';

// No encoding takes more than three bytes for one UTF-16 unit, so this many
// bytes of a line always decode to more than max_line_units characters.
constexpr std::size_t max_line_bytes = 4 * (max_line_units + 1);

}  // namespace

// The same test the text_codec constructor makes, so a codeset accepted here can be given to one.
bool can_open_codeset(const std::string& codeset) { return platform::can_convert(codeset); }

text_codec::text_codec(const std::string& codeset) : converter_(codeset) {
  if (!platform::can_convert(codeset)) throw conversion_error{"cannot set locale\n", {}, {}};
}

// A decoded NUL counts as failure even when every byte converts, matching read_line, which rejects
// NUL too. Throws when the codeset itself cannot be opened.
bool decodes_whole(const std::string& codeset, std::string_view bytes) {
  text_codec codec(codeset);
  line_text text;
  return codec.decode(bytes, text) && text.find(u'\0') == line_text::npos;
}

bool text_codec::decode(std::string_view bytes, line_text& text, bool cut, std::size_t* stopped_at) {
  return converter_.decode(bytes, text, cut, stopped_at);
}

std::string text_codec::encode(const line_text& text) { return converter_.encode(text); }

// When this throws, the destructor does not run, so close_input is reached only for an input that
// opened.
input_file::input_file(const std::string& name) : name_(name), file_(nullptr) {
  switch (platform::open_input(name, file_)) {
    case platform::open_result::opened: return;
    case platform::open_result::cannot_open: throw conversion_error{"cannot open " + name + "\n", {}, {}};
    case platform::open_result::cannot_read: throw conversion_error{"cannot read " + name + "\n", {}, {}};
  }
}

input_file::~input_file() { platform::close_input(file_); }

// The stream stays the caller's: nothing in the reader closes it.
listing_reader::listing_reader(std::FILE* file, std::string name, text_codec& codec)
    : file_(file), name_(std::move(name)), codec_(codec) {}

// Returns false at the end of the input and throws on a read or decoding failure. A line keeps its
// newline as the last unit, unless the input ended without one or the length limit cut it off.
bool listing_reader::read_line(line_text& line) {
  bytes_.clear();
  bool any = false;
  bool newline = false;
  bool cut = false;
  // An int, so that byte 0xFF stays distinct from EOF.
  int c;
  while ((c = std::getc(file_)) != EOF) {
    any = true;
    if (c == newline_byte) {
      newline = true;
      break;
    }
    // Bytes past the cap are dropped but still read, so the next call starts at the next line.
    if (bytes_.size() < max_line_bytes) bytes_.push_back(static_cast<char>(c));
    else cut = true;
  }
  if (std::ferror(file_)) throw conversion_error{"cannot read " + name_ + "\n", {}, {}};
  if (!any) return false;
  ++line_number_;
  // The strict comparison leaves room for the newline, so kept_ never exceeds max_kept_listing.
  // Storing before decoding means a line that fails is part of the text given with the error.
  if (kept_.size() + bytes_.size() < max_kept_listing) {
    kept_ += bytes_;
    if (newline) kept_ += newline_byte;
  }

  // A cut line's last stored byte is not its real end, so nothing is stripped from it. Otherwise
  // the end mark goes first, then the carriage return: a final "10 END\r\x1A" becomes "10 END".
  if (!cut) {
    // A line without a newline is the last one: its last byte is the last
    // byte of the input.
    if (!newline && !bytes_.empty() && bytes_.back() == end_of_file_mark) bytes_.pop_back();
    if (!bytes_.empty() && bytes_.back() == carriage_return) bytes_.pop_back();
  }
  // A zero-based index into bytes_, reported as a one-based column: stopping at index 4 gives
  // column 5.
  std::size_t stopped_at = 0;
  if (!codec_.decode(bytes_, line, cut, &stopped_at))
    fail_to_decode(stopped_at + 1, static_cast<unsigned char>(bytes_[stopped_at]));
  // A zero byte can be located exactly; a NUL that appears only after decoding cannot, and is
  // reported at column 1.
  if (std::size_t nul = bytes_.find('\0'); nul != std::string::npos) fail_to_decode(nul + 1, 0);
  if (line.find(u'\0') != line_text::npos) fail_to_decode(1, 0);
  if (line_number_ == 1 && !line.empty() && line.front() == byte_order_mark) line.erase(0, 1);
  if (newline) line.push_back(u'\n');
  else if (line.empty()) return false;  // nothing but line-end bytes was left
  // The newline counts towards the limit, so a line with max_line_units characters before it loses
  // the newline.
  if (line.size() > max_line_units) line.resize(max_line_units);
  return true;
}

void listing_reader::fail_to_decode(std::size_t column, unsigned byte) {
  decode_error error;
  error.head = "cannot decode line " + std::to_string(line_number_) + "\n";
  error.line = line_number_;
  error.column = column;
  error.byte = byte;
  error.listing = whole_listing();
  throw error;
}

// Reads the rest of the input and moves kept_ out, so it is for use once, after the last
// read_line. A listing that reaches max_kept_listing gives an empty string rather than a partial
// text.
std::string listing_reader::whole_listing() {
  for (int c; kept_.size() < max_kept_listing && (c = std::getc(file_)) != EOF;) kept_ += static_cast<char>(c);
  return kept_.size() < max_kept_listing ? std::move(kept_) : std::string();
}

}  // namespace listpack
