/*
 * Checks the 128-bit arithmetic in two ways: against results written out for values at the edges,
 * and, where the compiler has a 128-bit integer type, against that type on 200000 rounds of
 * generated operands. In both, multiply and divide get operands that fill one half or spill into
 * the other. The products of the fixed rows are fed back into divide, so each of the two functions
 * also checks the other.
 */
#include "beepcast/uint128.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace beepcast {
namespace {

constexpr std::uint64_t all_ones = ~std::uint64_t{0};

TEST(uint128, products_and_quotients_at_the_edges) {
  struct row {
    std::uint64_t a, b;
    uint128 product;
  };
  const row rows[] = {
      {0, all_ones, {0, 0}},
      {all_ones, all_ones, {all_ones - 1, 1}},
      {std::uint64_t{1} << 63, 2, {1, 0}},
      {0xFFFFFFFF, 0xFFFFFFFF, {0, 0xFFFFFFFE00000001}},
      {0x1'0000'0001, 0xFFFF'FFFF'0000'0000, {0xFFFFFFFF, 0xFFFFFFFF00000000}},  // middle column carries
      {0x8000000000000001, 0x8000000000000001, {0x4000000000000001, 1}},
  };
  for (const row& r : rows) {
    EXPECT_EQ(multiply(r.a, r.b), r.product) << r.a << " x " << r.b;
    if (r.b > r.product.high) {  // a quotient below 2^64 gives back a, remainder 0
      const auto [quotient, remainder] = divide(r.product, r.b);
      EXPECT_EQ(quotient, r.a);
      EXPECT_EQ(remainder, 0u);
    }
    // Adding b - 1 stays below (a + 1) x b, so the quotient is still a: {1, 0} + 1 over 2 gives
    // 2^63, remainder 1. With b = 1 the only remainder is 0, checked above.
    if (r.b > 1 && r.b > r.product.high) {  // and the largest remainder
      const auto [quotient, remainder] = divide(r.product + uint128::from(r.b - 1), r.b);
      EXPECT_EQ(quotient, r.a);
      EXPECT_EQ(remainder, r.b - 1);
    }
  }
}

TEST(uint128, shifts_compare_and_count_across_the_halves) {
  const uint128 one = uint128::from(1);
  EXPECT_EQ(one << 64, (uint128{1, 0}));
  EXPECT_EQ(one << 127, (uint128{std::uint64_t{1} << 63, 0}));
  EXPECT_EQ((uint128{1, 0}) >> 1, (uint128{0, std::uint64_t{1} << 63}));
  // 100 places drop the low half and 36 bits of the high one, leaving 28 ones.
  EXPECT_EQ((uint128{all_ones, 0}) >> 100, uint128::from(0xFFFFFFF));
  EXPECT_EQ((uint128{0, all_ones}) + one, (uint128{1, 0}));
  EXPECT_EQ((uint128{1, 0}) - one, (uint128{0, all_ones}));
  EXPECT_LT((uint128{0, all_ones}), (uint128{1, 0}));
  EXPECT_EQ((uint128{0, 1}).countl_zero(), 127);
  EXPECT_EQ((uint128{1, 0}).countl_zero(), 63);
}

#ifdef __SIZEOF_INT128__
// Against the compiler's own 128-bit type where it has one.
TEST(uint128, agrees_with_the_native_type_on_random_operands) {
  __extension__ typedef unsigned __int128 native;
  auto as_native = [](uint128 v) { return native{v.high} << 64 | v.low; };
  std::uint64_t state = 0x9E3779B97F4A7C15;
  // The fixed seed repeats the same operands on each run, so a failure can be reproduced.
  auto next = [&] { return state = state * 6364136223846793005 + 1442695040888963407; };
  for (int i = 0; i < 200000; ++i) {
    // The second shift varies the width of the operands, so that short products are tried as well
    // as long ones.
    const std::uint64_t a = next() >> (next() % 64), b = next() >> (next() % 64);
    const uint128 product = multiply(a, b);
    ASSERT_EQ(as_native(product), native{a} * b) << a << " x " << b;
    const int shift = static_cast<int>(next() % 128);
    ASSERT_EQ(as_native(product << shift), as_native(product) << shift);
    ASSERT_EQ(as_native(product >> shift), as_native(product) >> shift);
    // An odd divisor is never zero, and the remainder taken below keeps dividend.high under it, as
    // divide requires.
    const std::uint64_t divisor = next() | 1;
    const uint128 dividend{next() % divisor, next()};
    const auto [quotient, remainder] = divide(dividend, divisor);
    ASSERT_EQ(quotient, static_cast<std::uint64_t>(as_native(dividend) / divisor));
    ASSERT_EQ(remainder, static_cast<std::uint64_t>(as_native(dividend) % divisor));
  }
}
#endif

}  // namespace
}  // namespace beepcast
