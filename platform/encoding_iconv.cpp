// The listing's encodings through iconv, the system codeset from the locale.
#include "platform/encoding.h"

#include <iconv.h>
#include <langinfo.h>

#include <cctype>
#include <cerrno>
#include <utility>

namespace platform {

namespace {

// UTF-16 units travel through iconv as little-endian bytes; the explicit
// byte order keeps iconv from adding a byte-order mark.
constexpr char unit_codeset[] = "UTF-16LE";
const iconv_t no_converter = reinterpret_cast<iconv_t>(-1);
constexpr std::size_t iconv_failed = static_cast<std::size_t>(-1);
constexpr char unencodable = '?';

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

bool names_utf8(std::string codeset) {
  for (char& c : codeset) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return codeset == "UTF-8" || codeset == "UTF8";
}

// UTF-8 written directly, as iconv writes it but without the round of
// UTF-16 bytes: listings are mostly written in it.
std::string encode_utf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  const auto put = [&out](unsigned value) { out.push_back(static_cast<char>(value)); };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (c < 0x80) {
      put(c);
    } else if (c < 0x800) {
      put(0xC0 | c >> 6);
      put(0x80 | (c & 0x3F));
    } else if (is_high_surrogate(text[i]) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
      const char32_t code = code_point_of(text[i], text[i + 1]);
      ++i;
      put(0xF0 | code >> 18);
      put(0x80 | (code >> 12 & 0x3F));
      put(0x80 | (code >> 6 & 0x3F));
      put(0x80 | (code & 0x3F));
    } else if (is_high_surrogate(text[i]) || is_low_surrogate(text[i])) {
      out.push_back(unencodable);
    } else {
      put(0xE0 | c >> 12);
      put(0x80 | (c >> 6 & 0x3F));
      put(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

struct text_converter::state {
  iconv_t decoder;
  iconv_t encoder;
  bool utf8;
};

std::string system_codeset() { return nl_langinfo(CODESET); }

bool can_convert(const std::string& codeset) {
  for (const auto& [to, from] : {std::pair{unit_codeset, codeset.c_str()}, std::pair{codeset.c_str(), unit_codeset}}) {
    iconv_t cd = iconv_open(to, from);
    if (cd == no_converter) return false;
    iconv_close(cd);
  }
  return true;
}

text_converter::text_converter(const std::string& codeset)
    : state_(new state{iconv_open(unit_codeset, codeset.c_str()), iconv_open(codeset.c_str(), unit_codeset),
                       names_utf8(codeset)}) {}

text_converter::~text_converter() {
  if (state_->decoder != no_converter) iconv_close(state_->decoder);
  if (state_->encoder != no_converter) iconv_close(state_->encoder);
}

bool text_converter::decode(std::string_view bytes, std::u16string& text, bool cut, std::size_t* stopped_at) {
  if (stopped_at) *stopped_at = 0;
  if (state_->decoder == no_converter) return false;
  iconv(state_->decoder, nullptr, nullptr, nullptr, nullptr);  // initial shift state
  const char* in = bytes.data();
  std::size_t in_left = bytes.size();
  std::string units;
  if (!convert(state_->decoder, in, in_left, units) && !(cut && errno == EINVAL)) {
    if (stopped_at) *stopped_at = static_cast<std::size_t>(in - bytes.data());
    return false;
  }
  text.resize(units.size() / 2);
  for (std::size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(static_cast<unsigned char>(units[2 * i]) |
                                    static_cast<unsigned char>(units[2 * i + 1]) << 8);
  return true;
}

std::string text_converter::encode(std::u16string_view text) {
  if (state_->encoder == no_converter) return {};
  if (state_->utf8) return encode_utf8(text);
  std::string units;
  units.reserve(2 * text.size());
  for (char16_t c : text) {
    units.push_back(static_cast<char>(c & 0xFF));
    units.push_back(static_cast<char>(c >> 8));
  }
  iconv(state_->encoder, nullptr, nullptr, nullptr, nullptr);
  std::string out;
  const char* in = units.data();
  std::size_t in_left = units.size();
  while (!convert(state_->encoder, in, in_left, out)) {
    // Pass over the character iconv refused: a surrogate pair or one unit.
    std::size_t at = (units.size() - in_left) / 2;
    bool pair = at + 1 < text.size() && is_high_surrogate(text[at]) && is_low_surrogate(text[at + 1]);
    std::size_t skip = pair ? 4 : 2;
    out.push_back(unencodable);
    in += skip;
    in_left -= skip;
  }
  return out;
}

}  // namespace platform
