// Code page 932 to and from UTF-16LE, behind the iconv interface.
#include "web/cp932.h"

#include <cerrno>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "web/cp932_table.h"

// The web build sends the libraries' iconv calls here; this file alone
// calls the C library's own.
#undef iconv_open
#undef iconv
#undef iconv_close

namespace tapetools {

namespace {

// The two converters are stateless, so each is one fixed handle.
char decoder_tag;
// Only the addresses of the two tags matter. They differ from each other, so a handle tells the
// direction of the conversion by itself.
char encoder_tag;
const iconv_t cp932_decoder = &decoder_tag;
const iconv_t cp932_encoder = &encoder_tag;
constexpr std::size_t failed = static_cast<std::size_t>(-1);

// Ignores case for ASCII letters alone, whatever the locale: "cp932" matches "CP932". A name with
// a suffix differs in length and does not match.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Lead bytes come in two runs, one row of cp932_pairs each.
constexpr int low_leads_first = 0x81;
constexpr int low_leads_last = 0x9F;
constexpr int high_leads_first = 0xE0;
constexpr int high_leads_last = 0xFC;
// 0x9F - 0x81 + 1 = 31 rows, so lead 0xE0 is row 31 and 0xFC is row 59.
constexpr int low_lead_rows = low_leads_last - low_leads_first + 1;
constexpr int pair_rows = sizeof cp932_pairs / sizeof cp932_pairs[0];

// The row of `lead` in cp932_pairs, or -1 when it is not a lead byte.
int lead_row(std::uint8_t lead) {
  if (lead >= low_leads_first && lead <= low_leads_last) return lead - low_leads_first;
  if (lead >= high_leads_first && lead <= high_leads_last) return lead - high_leads_first + low_lead_rows;
  return -1;
}

// The inverse of lead_row: row 30 gives 0x9F, row 31 gives 0xE0.
std::uint8_t lead_of_row(int row) {
  return static_cast<std::uint8_t>(row < low_lead_rows ? low_leads_first + row
                                                       : high_leads_first + row - low_lead_rows);
}

// Reports an error as iconv does, through errno and a result of -1, so callers treat both
// converters alike.
std::size_t fail(int error) {
  errno = error;
  return failed;
}

// The pointers and counts move once a whole character is written. On failure they stand at the
// character that stopped the run, and what came before it is already in the output.
std::size_t decode(char** in, std::size_t* in_left, char** out, std::size_t* out_left) {
  while (*in_left > 0) {
    const auto* at = reinterpret_cast<const std::uint8_t*>(*in);
    std::uint16_t unit = cp932_single[at[0]];
    std::size_t taken = 1;
    // No character for the byte alone: it is either a lead byte or invalid. For 0x83 the row is
    // 0x83 - 0x81 = 2.
    if (unit == cp932_none) {
      const int row = lead_row(at[0]);
      if (row < 0) return fail(EILSEQ);
      // A lead byte at the end of the input is incomplete, not wrong, so the caller may come back
      // with the rest. This has to precede the reads of at[1].
      if (*in_left < 2) return fail(EINVAL);
      if (at[1] < cp932_trail_first || at[1] > cp932_trail_last) return fail(EILSEQ);
      unit = cp932_pairs[row][at[1] - cp932_trail_first];
      if (unit == cp932_none) return fail(EILSEQ);
      taken = 2;
    }
    // Tested after decoding, so a bad byte gives EILSEQ even when the output is full.
    if (*out_left < 2) return fail(E2BIG);
    (*out)[0] = static_cast<char>(unit & 0xFF);
    (*out)[1] = static_cast<char>(unit >> 8);
    *out += 2;
    *out_left -= 2;
    *in += taken;
    *in_left -= taken;
  }
  return 0;
}

// The bytes of `unit` in CP932, the first form the tables give; 0 bytes
// when it has none.
std::size_t encode_unit(std::uint16_t unit, std::uint8_t bytes[2]) {
  // cp932_none fills the tables' empty places, so a search for it would match one of them.
  if (unit == cp932_none) return 0;
  // Single bytes are searched before pairs, and pairs by lead and then trail byte. A unit with
  // several forms thus gets the shortest, then the lowest.
  for (int b = 0; b < static_cast<int>(std::size(cp932_single)); ++b)
    if (cp932_single[b] == unit) {
      bytes[0] = static_cast<std::uint8_t>(b);
      return 1;
    }
  for (int row = 0; row < pair_rows; ++row)
    for (int column = 0; column < cp932_trail_count; ++column)
      if (cp932_pairs[row][column] == unit) {
        bytes[0] = lead_of_row(row);
        bytes[1] = static_cast<std::uint8_t>(cp932_trail_first + column);
        return 2;
      }
  return 0;
}

// Each 16-bit unit is looked up alone; surrogates are not joined into one character.
std::size_t encode(char** in, std::size_t* in_left, char** out, std::size_t* out_left) {
  while (*in_left > 0) {
    if (*in_left < 2) return fail(EINVAL);
    const auto* at = reinterpret_cast<const std::uint8_t*>(*in);
    std::uint8_t bytes[2];
    // Low byte first: 0x42 0x30 is the unit 0x3042.
    const std::size_t size = encode_unit(static_cast<std::uint16_t>(at[0] | at[1] << 8), bytes);
    if (size == 0) return fail(EILSEQ);
    // The size is known before anything is written, so a pair is not split between two output
    // buffers.
    if (*out_left < size) return fail(E2BIG);
    for (std::size_t i = 0; i < size; ++i) (*out)[i] = static_cast<char>(bytes[i]);
    *out += size;
    *out_left -= size;
    *in += 2;
    *in_left -= 2;
  }
  return 0;
}

}  // namespace

}  // namespace tapetools

extern "C" {

iconv_t tapetools_iconv_open(const char* to_code, const char* from_code) {
  using tapetools::same_name;
  // Both names must match. CP932 to UTF-8, for instance, goes to the C library.
  if (same_name(from_code, "CP932") && same_name(to_code, "UTF-16LE")) return tapetools::cp932_decoder;
  if (same_name(from_code, "UTF-16LE") && same_name(to_code, "CP932")) return tapetools::cp932_encoder;
  return iconv_open(to_code, from_code);
}

std::size_t tapetools_iconv(iconv_t cd, char** in, std::size_t* in_left, char** out, std::size_t* out_left) {
  const bool ours = cd == tapetools::cp932_decoder || cd == tapetools::cp932_encoder;
  if (!ours) return iconv(cd, in, in_left, out, out_left);
  if (!in || !*in) return 0;  // no shift state to reset
  return cd == tapetools::cp932_decoder ? tapetools::decode(in, in_left, out, out_left)
                                        : tapetools::encode(in, in_left, out, out_left);
}

int tapetools_iconv_close(iconv_t cd) {
  // The fixed handles own nothing and did not come from iconv_open, so they must not reach
  // iconv_close.
  if (cd == tapetools::cp932_decoder || cd == tapetools::cp932_encoder) return 0;
  return iconv_close(cd);
}

}  // extern "C"
