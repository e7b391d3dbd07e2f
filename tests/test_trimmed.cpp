// Trimmed mean and sample standard deviation.
#include <gtest/gtest.h>

#include <cmath>

#include "internal.h"

namespace {

struct trimcase {
  int n, k;
  float mean, sd;  // NaN where the result must be NaN
  bool negzero;    // both results -0.0
};

TEST(Trimmed, MeanAndDeviation) {
  const float x[] = {1.0f, 2.0f, 3.0f, 4.0f};
  const float nan = NAN;
  const trimcase cases[] = {
      {4, 0, 2.5f, ::sqrtf(5.0f / 3.0f), false},  // whole series
      {4, 1, 2.5f, ::sqrtf(0.5f), false},         // 2 and 3 only
      {3, 1, 2.0f, nan, false},                   // one value
      {4, 2, nan, nan, false},                    // empty range
      {4, 3, -0.0f, -0.0f, true},                 // negative count
      {0, 0, nan, nan, false},
  };
  for (const trimcase& c : cases) {
    float m = est::xmean(x, c.n, c.k);
    float s = est::xstdev(x, c.n, c.k);
    if (std::isnan(c.mean)) {
      EXPECT_TRUE(std::isnan(m)) << c.n << "," << c.k;
    } else {
      EXPECT_EQ(m, c.mean) << c.n << "," << c.k;
    }
    if (std::isnan(c.sd)) {
      EXPECT_TRUE(std::isnan(s)) << c.n << "," << c.k;
    } else {
      EXPECT_FLOAT_EQ(s, c.sd) << c.n << "," << c.k;
    }
    if (c.negzero) {
      EXPECT_TRUE(std::signbit(m) && std::signbit(s)) << c.n << "," << c.k;
    }
  }
}

TEST(Trimmed, NearlyEqualValuesCancelToNaN) {
  // Three equal values: the sum of squares rounds below count times the
  // squared mean, so the variance is negative.
  const float x[] = {1.1f, 1.1f, 1.1f};
  EXPECT_EQ(est::xmean(x, 3, 0), 1.1f);
  EXPECT_TRUE(std::isnan(est::xstdev(x, 3, 0)));
}

}  // namespace
