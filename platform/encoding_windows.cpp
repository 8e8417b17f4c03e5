// The listing's encodings through the Windows code-page functions, the
// system codeset from the console's code page.
#include "platform/encoding.h"

#include <windows.h>

#include <cstdlib>

#include "platform/euc_jp_check.h"

namespace platform {

namespace {

constexpr UINT no_code_page = 0;
constexpr UINT utf8_code_page = 65001;
constexpr UINT ascii_code_page = 20127;
constexpr UINT euc_jp_code_page = 20932;
constexpr char code_page_prefix[] = "CP";
constexpr char unencodable = '?';
constexpr std::size_t max_trailing_cut = 3;  // bytes of a character cut off at the end

// The codeset names the programs use, and the code pages that hold them.
// Code page 20932 is EUC-JP on Windows; 51932 is only an alias for it.
struct named_code_page {
  const char* name;
  UINT code_page;
};

// clang-format off
constexpr named_code_page named_code_pages[] = {
    {"UTF-8", utf8_code_page},
    {"CP932", 932},
    {"SHIFT_JIS", 932},
    {"EUC-JP", euc_jp_code_page},
    {"US-ASCII", ascii_code_page},
};
// clang-format on

// The code page of a name above or of "CPnnn"; none when Windows lacks it.
UINT code_page_of(const std::string& codeset) {
  UINT code_page = no_code_page;
  for (const named_code_page& named : named_code_pages)
    if (codeset == named.name) code_page = named.code_page;
  if (code_page == no_code_page && codeset.rfind(code_page_prefix, 0) == 0 &&
      codeset.size() > sizeof code_page_prefix - 1) {
    char* end = nullptr;
    unsigned long number = std::strtoul(codeset.c_str() + sizeof code_page_prefix - 1, &end, 10);
    if (*end == '\0') code_page = static_cast<UINT>(number);
  }
  if (code_page == 51932) code_page = euc_jp_code_page;
  return code_page != no_code_page && IsValidCodePage(code_page) ? code_page : no_code_page;
}

bool decode_whole(UINT code_page, std::string_view bytes, std::u16string& text) {
  text.clear();
  if (bytes.empty()) return true;
  const int length = static_cast<int>(bytes.size());
  const int units = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
  if (units <= 0) return false;
  text.resize(static_cast<std::size_t>(units));
  return MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), length,
                             reinterpret_cast<wchar_t*>(text.data()), units) == units;
}

// One character (one unit or a surrogate pair) in the code page; '?' when
// the code page lacks it. No best fit: a character never turns into another.
std::string encode_character(UINT code_page, std::u16string_view c) {
  const bool utf8 = code_page == utf8_code_page;
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  char bytes[8];
  BOOL used_default = FALSE;
  const int size =
      WideCharToMultiByte(code_page, flags, reinterpret_cast<const wchar_t*>(c.data()), static_cast<int>(c.size()),
                          bytes, sizeof bytes, utf8 ? nullptr : "?", utf8 ? nullptr : &used_default);
  if (size <= 0 || used_default) return std::string(1, unencodable);
  // Some code pages write a character they lack as bytes that read back as
  // another one: only bytes that give the character back will do.
  std::string encoded(bytes, static_cast<std::size_t>(size));
  // Nor do codes that iconv would refuse to read on the other systems.
  if (code_page == euc_jp_code_page && euc_jp_refused_at(encoded, false)) return std::string(1, unencodable);
  std::u16string back;
  if (!decode_whole(code_page, encoded, back) || back != c) return std::string(1, unencodable);
  return encoded;
}

}  // namespace

struct text_converter::state {
  UINT code_page;
};

std::string system_codeset() {
  // Without a console (output redirected from a service, say) the ANSI code
  // page is what the user's text is in.
  UINT code_page = GetConsoleCP();
  if (code_page == no_code_page) code_page = GetACP();
  for (const named_code_page& named : named_code_pages)
    if (named.code_page == code_page) return named.name;
  return code_page_prefix + std::to_string(code_page);
}

bool can_convert(const std::string& codeset) { return code_page_of(codeset) != no_code_page; }

text_converter::text_converter(const std::string& codeset) : state_(new state{code_page_of(codeset)}) {}

text_converter::~text_converter() = default;

bool text_converter::decode(std::string_view bytes, std::u16string& text, bool cut, std::size_t* stopped_at) {
  if (stopped_at) *stopped_at = 0;
  const UINT code_page = state_->code_page;
  if (code_page == no_code_page) return false;
  // Code page 20932 reads unassigned and user-defined codes, and pairs
  // with a wrong second byte, that iconv refuses on the other systems.
  if (code_page == euc_jp_code_page) {
    if (const std::optional<std::size_t> refused = euc_jp_refused_at(bytes, cut)) {
      if (stopped_at) *stopped_at = *refused;
      return false;
    }
  }
  if (decode_whole(code_page, bytes, text)) return true;
  // The head of a longer text may end inside a character: drop its bytes.
  for (std::size_t drop = 1; cut && drop <= max_trailing_cut && drop <= bytes.size(); ++drop)
    if (decode_whole(code_page, bytes.substr(0, bytes.size() - drop), text)) return true;
  // The converter does not say where it stopped: the longest head that
  // decodes ends there.
  if (stopped_at) {
    std::u16string head;
    std::size_t length = bytes.size();
    while (length > 0 && !decode_whole(code_page, bytes.substr(0, --length), head)) {
    }
    *stopped_at = length;
  }
  return false;
}

std::string text_converter::encode(std::u16string_view text) {
  const UINT code_page = state_->code_page;
  if (code_page == no_code_page) return {};
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const bool pair = i + 1 < text.size() && is_high_surrogate(text[i]) && is_low_surrogate(text[i + 1]);
    const std::size_t length = pair ? 2 : 1;
    if (!pair && (is_high_surrogate(text[i]) || is_low_surrogate(text[i]))) out.push_back(unencodable);
    else out += encode_character(code_page, text.substr(i, length));
    i += length;
  }
  return out;
}

}  // namespace platform
