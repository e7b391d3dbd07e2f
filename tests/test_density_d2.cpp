// Laplace density at unit variance.
#include "density_checks.h"

// Checks dnsity at zero, against its formula, where it underflows, on NaN and for symmetry, by
// exact bits where rounding matters and within a tolerance elsewhere.
TEST(Density2, ValueAtZeroIsTheReciprocalRootOfTwo) {
  EXPECT_EQ(bits(dnsity(0.0f)), 0x3F3504F3u);  // 1/sqrtf(2) = 0.70710677
  EXPECT_EQ(bits(1.0f / ::sqrtf(2.0f)), 0x3F3504F3u);
  EXPECT_EQ(bits(::sqrtf(2.0f)), 0x3FB504F3u);
}

TEST(Density2, FollowsTheFormula) {
  expect_close_to(
      [](double x) {
        return std::exp(-std::sqrt(2.0) * std::fabs(x)) / std::sqrt(2.0);
      },
      2e-6);
}

TEST(Density2, ExponentialUnderflowsBeyondAbout73) {
  const struct {
    float x;
    bool zero;
  } cases[] = {{50.0f, false}, {73.0f, false}, {73.4f, false},
               {73.7f, true},  {80.0f, true},  {1.0e30f, true},
               {INFINITY, true}};
  // The exponent -sqrt(2)*|x| is about -103.80 at 73.4 and -104.23 at 73.7. Half the smallest
  // subnormal float, 2^-150, is about exp(-103.97), so the first rounds up to a nonzero value and
  // the second to zero.
  for (const auto& c : cases) {
    for (float x : {c.x, -c.x}) {
      float f = dnsity(x);
      if (c.zero) {
        EXPECT_EQ(bits(f), 0u) << x;
        EXPECT_EQ(::logf(f), -INFINITY) << x;
      } else {
        EXPECT_GT(f, 0.0f) << x;
      }
    }
  }
}

TEST(Density2, NaNPassesThrough) {
  EXPECT_TRUE(std::isnan(dnsity(NAN)));
  EXPECT_TRUE(std::isnan(dnsity(-NAN)));
}

TEST(Density2, EvenBitForBit) { expect_even_everywhere(); }
