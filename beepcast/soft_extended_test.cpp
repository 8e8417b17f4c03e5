// The software extended arithmetic: exact results worked out by hand, and a
// bit-for-bit comparison with the x87 long double wherever the machine has
// one, on edge operands, random operands and the running times of pulses.
#include "beepcast/soft_extended.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace beepcast {

namespace {

// The test oracle: the machine's long double, which on x86 is the x87
// extended format that the software arithmetic must match bit for bit.
class native_extended {
 public:
  native_extended() = default;
  static native_extended from_double(double d) { return native_extended(d); }
  static native_extended from_uint32(std::uint32_t u) { return native_extended(u); }
  static native_extended from_int32(std::int32_t i) { return native_extended(i); }

  friend native_extended operator+(native_extended a, native_extended b) { return native_extended(a.v_ + b.v_); }
  friend native_extended operator*(native_extended a, native_extended b) { return native_extended(a.v_ * b.v_); }
  friend native_extended operator/(native_extended a, native_extended b) { return native_extended(a.v_ / b.v_); }
  friend bool operator<(native_extended a, native_extended b) { return a.v_ < b.v_; }
  friend bool operator>(native_extended a, native_extended b) { return a.v_ > b.v_; }
  friend bool operator==(native_extended a, native_extended b) { return a.v_ == b.v_; }

  double to_double() const { return static_cast<double>(v_); }
  std::int32_t to_int32() const { return static_cast<std::int32_t>(v_); }

 private:
  explicit native_extended(long double v) : v_(v) {}
  long double v_ = 0;
};

constexpr bool native_long_double_is_extended = std::numeric_limits<long double>::digits == 64;

}  // namespace

// An exact value in one form for both backends.
struct exact_value {
  enum class kind { zero, finite, infinite, not_a_number };
  kind what = kind::zero;
  bool negative = false;
  std::int32_t exponent = 0;      // of the top significand bit
  std::uint64_t significand = 0;  // top bit set for finite values
  bool operator==(const exact_value&) const = default;
};

std::ostream& operator<<(std::ostream& out, const exact_value& v) {
  const char* sign = v.negative ? "-" : "+";
  switch (v.what) {
    case exact_value::kind::zero: return out << sign << "0";
    case exact_value::kind::infinite: return out << sign << "inf";
    case exact_value::kind::not_a_number: return out << "nan";
    case exact_value::kind::finite: break;
  }
  return out << sign << "0x" << std::hex << v.significand << std::dec << "p" << v.exponent;
}

struct soft_extended_probe {
  static exact_value of(soft_extended x) {
    if (x.is_zero()) return {exact_value::kind::zero, x.negative_, 0, 0};
    if (!x.is_finite_nonzero()) return {exact_value::kind::infinite, x.negative_, 0, 0};
    return {exact_value::kind::finite, x.negative_, x.exponent_, x.significand_};
  }
};

namespace {

double two_to(int k) { return std::ldexp(1.0, k); }

exact_value exact(soft_extended x) { return soft_extended_probe::of(x); }

soft_extended soft(double d) { return soft_extended::from_double(d); }

// ---------------------------------------------------------------------------
// Results worked out by hand; they hold on every machine.

TEST(soft_extended, rounds_quotients_and_sums_to_sixty_four_bits) {
  using kind = exact_value::kind;
  soft_extended one = soft_extended::from_uint32(1);
  // 1/3 = 0.0101...: 64 bits of 1010... and a rounding bit of 1 with more after it.
  EXPECT_EQ(exact(one / soft_extended::from_uint32(3)), (exact_value{kind::finite, false, -2, 0xAAAAAAAAAAAAAAABu}));
  EXPECT_EQ((one / soft_extended::from_uint32(3)).to_double(), 1.0 / 3.0);

  const std::uint64_t top = std::uint64_t{1} << 63;
  struct sum_case {
    double a, b, c;
    exact_value expected;
  };
  // clang-format off
  const sum_case sums[] = {
      {1, two_to(-64), 0, {kind::finite, false, 0, top}},                   // tie, down to even
      {1, 3 * two_to(-64), 0, {kind::finite, false, 0, top | 2}},           // tie, up to even
      {1, two_to(-63), two_to(-64), {kind::finite, false, 0, top | 2}},     // tie on an odd last bit
      {1, two_to(-64) + two_to(-90), 0, {kind::finite, false, 0, top | 1}},  // just above the tie
      {1, -two_to(-64), 0, {kind::finite, false, -1, ~std::uint64_t{0}}},   // borrow, exact
      {1, -two_to(-65), 0, {kind::finite, false, 0, top}},                  // borrow, tie to even
      {1, -two_to(-70), 0, {kind::finite, false, 0, top}},                  // borrow, rounds back up
      {1.5, two_to(-63), 0.5, {kind::finite, false, 1, top}},               // carry, then a tie
      {1.5, 3 * two_to(-63), 0.5, {kind::finite, false, 1, top | 2}},       // carry, tie, up
      {1, -(two_to(-13) + two_to(-65)), 0,
       {kind::finite, false, -1, 0xFFF8000000000000u}},                     // borrow, tie to even
      {1, -(two_to(-14) + two_to(-66)), 0,
       {kind::finite, false, -1, 0xFFFC000000000000u}},                     // borrow, rounds back up
      {-two_to(40), two_to(40), 0, {kind::zero, false, 0, 0}},              // cancels to +0
      {-0.0, -0.0, -0.0, {kind::zero, true, 0, 0}},
  };
  // clang-format on
  for (const auto& c : sums) {
    EXPECT_EQ(exact(soft(c.a) + soft(c.b) + soft(c.c)), c.expected) << c.a << " + " << c.b << " + " << c.c;
  }
  // The carry out of a full significand moves the exponent up.
  soft_extended full = one + soft(-two_to(-64));  // 0.111...1, 64 ones
  EXPECT_EQ(exact(full + soft(two_to(-65))), (exact_value{kind::finite, false, 0, top}));
  EXPECT_EQ(exact(full * full), (exact_value{kind::finite, false, -1, ~std::uint64_t{0} - 1}));
}

TEST(soft_extended, rounds_twice_on_the_way_to_double) {
  // 1 + 2^-53 + 2^-80 keeps only 1 + 2^-53 in 64 bits, a tie for 53 bits
  // that goes down to 1; rounded straight to a double it would go up.
  EXPECT_EQ((soft(1) + soft(two_to(-53)) + soft(two_to(-80))).to_double(), 1.0);
  EXPECT_EQ((soft(1) + soft(two_to(-53)) + soft(two_to(-63))).to_double(), 1 + two_to(-52));
  EXPECT_EQ((soft(1) + soft(3 * two_to(-53))).to_double(), 1 + two_to(-51));

  // At the top of the double range a carry gives an infinity.
  const double max = std::numeric_limits<double>::max();
  EXPECT_EQ((soft(max) + soft(two_to(1023 - 53))).to_double(), HUGE_VAL);
  EXPECT_EQ((soft(max) + soft(two_to(1023 - 54))).to_double(), max);
  EXPECT_EQ((soft(-max) * soft(2)).to_double(), -HUGE_VAL);

  // Below it, on the subnormal grid of 2^-1074.
  const double least = std::numeric_limits<double>::denorm_min();
  soft_extended tiny = soft(two_to(-600)) * soft(two_to(-475));  // 2^-1075, half the least
  EXPECT_EQ(tiny.to_double(), 0.0);
  EXPECT_EQ((tiny * soft(3)).to_double(), 2 * least);
  EXPECT_EQ((tiny + soft(two_to(-600)) * soft(two_to(-500))).to_double(), least);
  EXPECT_TRUE(std::signbit((tiny * soft(-1)).to_double()));
  soft_extended below_normal = soft(std::numeric_limits<double>::min()) + soft(-two_to(-1075));
  EXPECT_EQ(below_normal.to_double(), std::numeric_limits<double>::min());
  EXPECT_EQ(soft(5 * least).to_double(), 5 * least);
}

TEST(soft_extended, widths_and_the_rate_check) {
  soft_extended micro = soft(1e-6);
  EXPECT_EQ((soft_extended::from_int32(250) * micro).to_double(), 0.00025);
  EXPECT_EQ((soft(0.00025) * soft(1000000)).to_double(), 250.0);
  soft_extended per_second = soft_extended::from_uint32(1) / soft(0.00025);
  EXPECT_FALSE(per_second > soft_extended::from_uint32(4000));
  EXPECT_TRUE(per_second > soft_extended::from_uint32(3999));
  // A width of 0 gives an infinite quotient, above every rate.
  soft_extended infinite = soft_extended::from_uint32(1) / soft(0);
  EXPECT_TRUE(infinite > soft_extended::from_uint32(0xFFFFFFFFu));
  EXPECT_EQ(infinite, soft(HUGE_VAL));
  EXPECT_EQ(infinite.to_double(), HUGE_VAL);
  EXPECT_TRUE(soft_extended::from_int32(-1) / soft(0) < soft(-std::numeric_limits<double>::max()));
  EXPECT_TRUE(soft_extended::from_uint32(1) / soft(-0.0) < soft_extended::from_int32(INT32_MIN));
  // A negative width passes, since its reciprocal is negative.
  EXPECT_FALSE(soft_extended::from_uint32(1) / soft(-0.00025) > soft_extended::from_uint32(1));
}

TEST(soft_extended, compares_zeros_and_signs) {
  soft_extended zero = soft(0.0), negative_zero = soft(-0.0);
  EXPECT_EQ(zero, negative_zero);
  EXPECT_FALSE(negative_zero < zero);
  EXPECT_FALSE(zero < negative_zero);
  EXPECT_EQ(soft_extended(), zero);
  EXPECT_TRUE(soft(-1) < zero);
  EXPECT_TRUE(soft(-2) < soft(-1));
  EXPECT_FALSE(soft(-1) < soft(-2));
  EXPECT_TRUE(soft(1) < soft(1 + two_to(-52)));
  EXPECT_TRUE(soft(1) + soft(two_to(-60)) > soft(1));
  EXPECT_FALSE(soft(1) == soft(-1));
}

TEST(soft_extended, truncates_to_thirty_two_bits) {
  struct truncation_case {
    soft_extended value;
    std::int32_t expected;
  };
  const truncation_case cases[] = {
      {soft(2.9), 2},
      {soft(-2.9), -2},
      {soft(0.999), 0},
      {soft(-0.5), 0},
      {soft(-0.0), 0},
      {soft(2147483647.75), INT32_MAX},
      {soft_extended::from_int32(INT32_MIN), INT32_MIN},
      {soft(2147483648.0), INT32_MAX},  // beyond the range: saturated
      {soft(-2147483649.0), INT32_MIN},
      {soft(1e300), INT32_MAX},
      {soft_extended::from_uint32(1) / soft(0), INT32_MAX},
      {soft_extended::from_uint32(24000) * soft(1000.5), 24012000},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.to_int32(), c.expected) << c.value.to_double();
}

// ---------------------------------------------------------------------------
// Against the x87 long double: both backends side by side.

exact_value exact(native_extended x) {
  static_assert(std::is_trivially_copyable_v<native_extended>);
  unsigned char bytes[sizeof x];
  std::memcpy(bytes, &x, sizeof x);
  // Little-endian: 64 significand bits with an explicit top bit, then the
  // sign and the 15-bit exponent.
  std::uint64_t significand = 0;
  for (int i = 7; i >= 0; --i) significand = significand << 8 | bytes[i];
  unsigned top = bytes[8] | unsigned{bytes[9]} << 8;
  bool negative = (top & 0x8000) != 0;
  int field = static_cast<int>(top & 0x7FFF);
  constexpr int bias = 16383;
  if (field == 0x7FFF) {
    return {significand << 1 == 0 ? exact_value::kind::infinite : exact_value::kind::not_a_number, negative, 0, 0};
  }
  if (significand == 0) return {exact_value::kind::zero, negative, 0, 0};
  int exponent = field == 0 ? 1 - bias : field - bias;  // a denormal has no implicit shift
  int shift = std::countl_zero(significand);
  return {exact_value::kind::finite, negative, exponent - shift, significand << shift};
}

struct both {
  soft_extended soft;
  native_extended native;
  static both of_double(double d) { return {soft_extended::from_double(d), native_extended::from_double(d)}; }
  static both of_uint32(std::uint32_t u) { return {soft_extended::from_uint32(u), native_extended::from_uint32(u)}; }
  static both of_int32(std::int32_t i) { return {soft_extended::from_int32(i), native_extended::from_int32(i)}; }
  friend both operator+(both a, both b) { return {a.soft + b.soft, a.native + b.native}; }
  friend both operator*(both a, both b) { return {a.soft * b.soft, a.native * b.native}; }
  friend both operator/(both a, both b) { return {a.soft / b.soft, a.native / b.native}; }
};

// Counts mismatches and reports the first few, so that millions of cases
// cost no more than the arithmetic.
class soft_extended_against_native : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!native_long_double_is_extended) GTEST_SKIP() << "long double is not the x87 format";
  }

  void fail(const std::string& what) {
    if (++failures_ <= max_reported) ADD_FAILURE() << what;
  }

  static std::string describe(const char* op, both a, both b, both r) {
    std::ostringstream out;
    out << exact(a.native) << ' ' << op << ' ' << exact(b.native) << ": soft " << exact(r.soft) << ", native "
        << exact(r.native);
    return out.str();
  }

  // The value itself, and its rounding to double. The invalid forms that
  // give a NaN on the x87 (0 / 0, inf - inf) have no counterpart here.
  bool same(both x) {
    if (exact(x.native).what == exact_value::kind::not_a_number) return true;
    return exact(x.soft) == exact(x.native) &&
           std::bit_cast<std::uint64_t>(x.soft.to_double()) == std::bit_cast<std::uint64_t>(x.native.to_double());
  }

  void check_operand(both a) {
    if (!same(a)) fail("operand differs: " + describe("", a, a, a));
  }

  void check_all(both a, both b) {
    if (both r = a + b; !same(r)) fail(describe("+", a, b, r));
    if (both r = a * b; !same(r)) fail(describe("*", a, b, r));
    if (both r = a / b; !same(r)) fail(describe("/", a, b, r));
    if ((a.soft < b.soft) != (a.native < b.native) || (a.soft > b.soft) != (a.native > b.native) ||
        (a.soft == b.soft) != (a.native == b.native))
      fail(describe("<=>", a, b, a));
  }

  // Only values that truncate into the 32-bit range; beyond it the native
  // conversion is undefined.
  void check_truncation(both a) {
    exact_value v = exact(a.native);
    bool in_range = v.what == exact_value::kind::zero ||
                    (v.what == exact_value::kind::finite &&
                     (v.exponent < 31 || (v.negative && v.exponent == 31 && v.significand == std::uint64_t{1} << 63)));
    if (in_range && a.soft.to_int32() != a.native.to_int32()) fail(describe("to_int32", a, a, a));
  }

  static constexpr int max_reported = 10;
  long failures_ = 0;
};

// Doubles at the edges of rounding: powers of two and their neighbours over
// the range where sums interact, the extremes of the double range, and the
// constants of pulse timing.
std::vector<both> edge_operands() {
  std::vector<double> magnitudes = {0.0, std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                                    std::numeric_limits<double>::denorm_min(), 1.0 / 3};
  for (int k = -70; k <= 70; ++k) {
    double p = two_to(k);
    magnitudes.insert(magnitudes.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, HUGE_VAL)});
  }
  for (int k : {-1074, -1060, -1023, -1022, -600, 600, 1000, 1023}) magnitudes.push_back(two_to(k));
  const std::uint32_t rates[] = {24000, 44100, 48000, 11025, 22050, 8000, 96000, 4000, 3999};
  for (std::uint32_t rate : rates) {
    magnitudes.push_back(1.0 / rate);
    magnitudes.push_back(two_to(31) / rate);
    magnitudes.push_back(rate);
  }
  for (int micros : {1, 100, 250, 333, 500, 1000, 1000000}) magnitudes.push_back(micros * 1e-6);
  magnitudes.insert(magnitudes.end(), {1e-6, 0.00025, 0.0005, 4294967295.0, 2147483648.0});

  std::vector<both> operands;
  for (double m : magnitudes) {
    operands.push_back(both::of_double(m));
    operands.push_back(both::of_double(-m));
  }
  // Quotients that are not doubles: the sample periods in 64 bits.
  for (std::uint32_t rate : rates) operands.push_back(both::of_uint32(1) / both::of_uint32(rate));
  // Full 64-bit significands with a bit at each end, a little under and
  // over the halfway point of 1: the lowest bit falls off when aligned.
  const both last_bit = both::of_double(two_to(-63));
  for (int k = -68; k <= -62; ++k) {
    both p = both::of_double(two_to(k));
    operands.push_back(p + p * last_bit);
    operands.push_back(both::of_int32(-1) * (p + p * last_bit));
    operands.push_back(p + both::of_int32(-1) * p * last_bit);
  }
  operands.push_back(both::of_int32(INT32_MIN));
  operands.push_back(both::of_uint32(0xFFFFFFFFu));
  return operands;
}

TEST_F(soft_extended_against_native, edge_operands_pairwise) {
  std::vector<both> operands = edge_operands();
  for (both a : operands) {
    check_operand(a);
    check_truncation(a);
    for (both b : operands) check_all(a, b);
  }
  EXPECT_EQ(failures_, 0);
}

// Values one 64-bit ulp around the 53-bit halfway points and around the
// subnormal and overflow edges of the double range, rounded to double.
TEST_F(soft_extended_against_native, rounding_to_double_near_halfway) {
  const both ulp64 = both::of_double(two_to(-63));
  const both half53 = both::of_double(two_to(-53));
  std::vector<both> significands;
  for (double base : {1.0, 1 + two_to(-52), 1.5, 2 - two_to(-52)}) {
    for (int steps = -2; steps <= 2; ++steps) {
      both x = both::of_double(base) + half53 + both::of_double(steps) * ulp64;
      significands.push_back(x);
      significands.push_back(both::of_double(base) + both::of_double(steps) * ulp64);
    }
  }
  for (int k = -1140; k <= 1030; ++k) {
    if (k > -1000 && k < 1000 && k % 97 != 0) continue;
    both scale = both::of_double(two_to(k / 2)) * both::of_double(two_to(k - k / 2));
    for (both s : significands) {
      both x = s * scale;
      check_operand(x);
      check_operand(both::of_int32(-1) * x);
    }
  }
  EXPECT_EQ(failures_, 0);
}

class operand_source {
 public:
  both next() {
    switch (pick_(rng_)) {
      case 0: return both::of_double(any_double());
      case 1: return both::of_double(near_one());
      case 2: return both::of_uint32(static_cast<std::uint32_t>(rng_()));
      case 3: return both::of_int32(static_cast<std::int32_t>(rng_()) >> (rng_() % 32));
      case 4: return both::of_double(near_one()) * both::of_double(near_one());
      case 5: return both::of_double(near_one()) / both::of_double(near_one());
      default: return sparse();
    }
  }

  // Three signed powers of two within 64 bits of each other: sums of such
  // values meet halfway cases and long borrows far more often than random
  // significands do.
  both sparse() {
    int top = static_cast<int>(rng_() % 81) - 40;
    both sum = both::of_double(two_to(top));
    for (int term = 0; term < 2; ++term) {
      double power = two_to(top - 1 - static_cast<int>(rng_() % 63));
      sum = sum + both::of_double(coin() ? power : -power);
    }
    return coin() ? sum : both::of_int32(-1) * sum;
  }

  // A second operand close to the first, or close to its negation, so that
  // sums carry far or cancel most of their bits.
  both near(both a) {
    both sign = both::of_int32(rng_() % 2 == 0 ? 1 : -1);
    double offset = std::ldexp(static_cast<double>(rng_() >> 11), -static_cast<int>(rng_() % 140));
    return sign * a + both::of_double(offset) * a;
  }

  bool coin() { return rng_() % 2 == 0; }

  // Any finite double, subnormals included.
  double any_double() {
    for (;;) {
      double d = std::bit_cast<double>(rng_());
      if (std::isfinite(d)) return d;
    }
  }

  // A random significand and sign with an exponent of -40 to 40.
  double near_one() {
    double d = std::ldexp(static_cast<double>(rng_() >> 11), -52 + static_cast<int>(rng_() % 81) - 40);
    return coin() ? d : -d;
  }

  // A value that truncates into the 32-bit range.
  both in_int32_range() {
    double magnitude = std::ldexp(static_cast<double>(rng_() >> 11), -53 + static_cast<int>(rng_() % 32));
    return both::of_double(coin() ? magnitude : -magnitude) * both::of_double(1 + near_one() * 1e-13);
  }

 private:
  std::mt19937_64 rng_{0x5eed'cafe'f00d'1234};
  std::uniform_int_distribution<int> pick_{0, 6};
};

TEST_F(soft_extended_against_native, random_operands) {
  constexpr int pairs = 1'500'000;
  operand_source source;
  for (int i = 0; i < pairs; ++i) {
    both a = source.next();
    both b = source.coin() ? source.next() : source.near(a);
    check_operand(b);
    check_all(a, b);
    check_truncation(source.in_int32_range());
  }
  EXPECT_EQ(failures_, 0);
}

// The arithmetic of the pulse writer, frame by frame: grid index, grid
// start, the two halves and the running time, at many rates and widths,
// from time 0 and from close to the end of the 32-bit frame count.
template <class number>
std::vector<std::int32_t> pulse_frames(std::uint32_t rate, double width, double start, int pulses) {
  std::vector<std::int32_t> frames;
  number r = number::from_uint32(rate), w = number::from_double(width);
  number period = number::from_uint32(1) / r;
  double t = start;
  for (int p = 0; p < pulses; ++p) {
    number pulse_width = p % 3 == 0 ? w + w : w;
    std::int32_t n = (r * number::from_double(t)).to_int32();
    number s = number::from_double((number::from_int32(n) / r).to_double());
    std::int32_t count = 0;
    while (s + pulse_width > number::from_double(t)) {
      t = (number::from_double(t) + period).to_double();
      ++count;
    }
    while ((pulse_width + pulse_width) + s > number::from_double(t)) {
      t = (number::from_double(t) + period).to_double();
      ++count;
    }
    frames.push_back(n);
    frames.push_back(count);
  }
  return frames;
}

TEST_F(soft_extended_against_native, pulse_timing) {
  constexpr int pulses = 600;
  const std::uint32_t rates[] = {24000, 44100, 48000, 11025, 22050, 8000, 4000, 96000, 32000};
  const int widths[] = {250, 333, 500, 1000};
  for (std::uint32_t rate : rates) {
    for (int micros : widths) {
      double width = (native_extended::from_int32(micros) * native_extended::from_double(1e-6)).to_double();
      double late = (two_to(31) - 1e6) / rate;
      for (double start : {0.0, 1234.5678, late}) {
        EXPECT_EQ(pulse_frames<soft_extended>(rate, width, start, pulses),
                  pulse_frames<native_extended>(rate, width, start, pulses))
            << rate << " Hz, " << micros << " us, from " << start;
      }
    }
  }
}

}  // namespace
}  // namespace beepcast
