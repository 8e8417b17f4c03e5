// Properties of the software arithmetic with a 64-bit significand: on every
// value within the range of the x87 extended format it agrees with the
// native long double bit for bit. Input layout: four doubles (8 bytes each,
// little-endian; a NaN or a short input becomes a small integer), then one
// byte per step: operation (bits 0-1: +, *, /, a conversion of a 32-bit
// integer), first operand (bits 2-3), second operand (bits 4-5), result
// register (bits 6-7). After each step both backends must give the same
// double, the same bits below the double, the same comparisons and the same
// truncation to a 32-bit integer.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "beepcast/soft_extended.h"
#include "fuzz/properties.h"

namespace fuzz {

namespace {

constexpr std::size_t registers = 4;
constexpr std::size_t double_bytes = 8;
constexpr std::size_t longest_program = 64;
constexpr long double int32_limit = 2147483648.0L;

struct value {
  beepcast::soft_extended soft;
  long double native;
};

value from_double(double d) { return {beepcast::soft_extended::from_double(d), d}; }

double read_double(const std::uint8_t* bytes) {
  std::uint64_t bits = 0;
  for (std::size_t k = double_bytes; k-- > 0;) bits = bits << 8 | bytes[k];
  double d = 0;
  std::memcpy(&d, &bits, sizeof d);
  return std::isnan(d) ? static_cast<double>(bits & 0xFF) : d;
}

bool same_double(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Within the x87 range the two must agree; beyond it (overflow to
// infinity, underflow into subnormals) the software form keeps going and the
// comparison ends.
bool comparable(long double x) { return !std::isnan(x) && (x == 0 || std::isinf(x) || std::fabs(x) >= LDBL_MIN); }

std::string compare(const value& x) {
  if (!same_double(x.soft.to_double(), static_cast<double>(x.native))) return "backends round to another double";
  if (std::isfinite(x.native)) {
    // The bits below the double: exact in both, as the difference of two
    // close values of the same sign.
    const double rounded = static_cast<double>(x.native);
    const long double rest = x.native - rounded;
    const beepcast::soft_extended soft_rest = x.soft + beepcast::soft_extended::from_double(-rounded);
    if (comparable(rest) && !same_double(soft_rest.to_double(), static_cast<double>(rest)))
      return "backends differ below the double";
  }
  if (std::fabs(x.native) < int32_limit && x.soft.to_int32() != static_cast<std::int32_t>(x.native))
    return "backends truncate to another integer";
  return "";
}

}  // namespace

std::string check_extended_arithmetic(const std::uint8_t* data, std::size_t size) {
  value r[registers];
  for (std::size_t k = 0; k < registers; ++k)
    r[k] = size >= (k + 1) * double_bytes ? from_double(read_double(data + k * double_bytes))
                                          : from_double(static_cast<double>(k + 1));
  const std::size_t start = std::min(size, registers * double_bytes);
  for (std::size_t at = start; at < size && at < start + longest_program; ++at) {
    const std::uint8_t step = data[at];
    const value& a = r[(step >> 2) & 3];
    const value& b = r[(step >> 4) & 3];
    value result;
    switch (step & 3) {
      case 0: result = {a.soft + b.soft, a.native + b.native}; break;
      case 1: result = {a.soft * b.soft, a.native * b.native}; break;
      case 2: result = {a.soft / b.soft, a.native / b.native}; break;
      default: {
        // A 32-bit integer from the step's neighbours, signed or not.
        const std::uint32_t bits = static_cast<std::uint32_t>(step) * 0x01010101u ^ static_cast<std::uint32_t>(at);
        result = step & 0x80 ? value{beepcast::soft_extended::from_uint32(bits), static_cast<long double>(bits)}
                             : value{beepcast::soft_extended::from_int32(static_cast<std::int32_t>(bits)),
                                     static_cast<long double>(static_cast<std::int32_t>(bits))};
      }
    }
    // An infinity or a zero that only the narrower native range makes ends
    // the comparison, as does an invalid form.
    const bool overflowed = std::isinf(result.native) && !std::isinf(a.native) && !std::isinf(b.native) &&
                            !((step & 3) == 2 && b.native == 0);
    const bool underflowed = result.native == 0 && (step & 3) != 0 && (step & 3) != 3 && a.native != 0 &&
                             !std::isinf(b.native) && ((step & 3) == 2 || b.native != 0);
    if (!comparable(result.native) || overflowed || underflowed) return "";
    if ((a.soft < b.soft) != (a.native < b.native) || (a.soft > b.soft) != (a.native > b.native) ||
        (a.soft == b.soft) != (a.native == b.native))
      return "backends compare otherwise";
    std::string violation = compare(result);
    if (!violation.empty()) return violation;
    r[step >> 6] = result;
  }
  return "";
}

}  // namespace fuzz
