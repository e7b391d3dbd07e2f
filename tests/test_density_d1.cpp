// Student t density with 4 degrees of freedom at unit variance.
#include "density_checks.h"

TEST(Density1, ValueAtZero) {
  // 3 * 2^-2.5
  EXPECT_EQ(bits(dnsity(0.0f)), 0x3F07C3B6u);
  EXPECT_FLOAT_EQ(dnsity(0.0f), 0.53033006f);
}

TEST(Density1, FollowsTheFormula) {
  expect_close_to([](double x) { return 3.0 * std::pow(x * x + 2.0, -2.5); },
                  1e-6);
  // The t(4) density of u = sqrt(2) x, times sqrt(2).
  expect_close_to(
      [](double x) {
        // Here u * u / 4 = x * x / 2, so the constant becomes sqrt(2) * 0.375 * 2^2.5 = 3, as in
        // the first form.
        double u = std::sqrt(2.0) * x;
        return std::sqrt(2.0) * 0.375 * std::pow(1.0 + u * u / 4.0, -2.5);
      },
      1e-6);
}

// The power must round before the factor 3 applies: at 1.1e9 it is about 6.2e-46, below half the
// smallest subnormal (1.4e-45), though three times it would not vanish.
TEST(Density1, PowerUnderflowsOnlyFarOut) {
  const struct {
    float x;
    bool zero;
  } cases[] = {{1.0e8f, false}, {1.0e9f, false}, {1.06e9f, false},
               {1.1e9f, true},  {1.0e10f, true}, {1.0e20f, true},
               {3.0e38f, true}, {INFINITY, true}};
  for (const auto& c : cases) {
    float f = dnsity(c.x);
    if (c.zero) {
      // Comparing bits also rejects -0.0f.
      EXPECT_EQ(bits(f), 0u) << c.x;
    } else {
      EXPECT_GT(f, 0.0f) << c.x;
    }
  }
}

// The evenness check never draws a NaN.
TEST(Density1, NaNPassesThrough) {
  EXPECT_TRUE(std::isnan(dnsity(NAN)));
  EXPECT_TRUE(std::isnan(dnsity(-NAN)));
}

TEST(Density1, EvenBitForBit) { expect_even_everywhere(); }
