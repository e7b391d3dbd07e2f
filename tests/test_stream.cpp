// The uniform stream and the integer draws.
#include <gtest/gtest.h>

#include <cmath>

#include "internal.h"

using est::ixrand;
using est::sunif;

TEST(Stream, FirstStatesFromTheSystemSeed) {
  // States in units of 2^-28; from the third on the double product is no
  // longer exact, which the table's third entry shows.
  const double units[] = {2411705, 241096317, 244827856, 98986000, 108062288,
                          256972176};
  int seed = 861765;
  float first = sunif(seed);
  EXPECT_EQ(seed, -1);
  EXPECT_EQ(first, static_cast<float>(units[0] / 268435456.0));
  for (int k = 1; k < 6; ++k) {
    float u = sunif(seed);
    EXPECT_EQ(u, static_cast<float>(units[k] / 268435456.0)) << k;
  }
}

TEST(Stream, FirstTwoValues) {
  int seed = 861765;
  EXPECT_NEAR(sunif(seed), 0.0089843, 1e-7);
  EXPECT_NEAR(sunif(seed), 0.8981538, 1e-7);
}

TEST(Stream, SeedAboveTwoTo24LosesLowBits) {
  int a = 16777217, b = 16777216;
  float ua[3], ub[3];
  for (float& u : ua) u = sunif(a);
  for (float& u : ub) u = sunif(b);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(ua[k], ub[k]);
}

TEST(Stream, UnseededStreamReturnsZero) {
  int cont = -1;
  for (int k = 0; k < 5; ++k) EXPECT_EQ(sunif(cont), 0.0f);
  int zero = 0;
  EXPECT_EQ(sunif(zero), 0.0f);
  EXPECT_EQ(sunif(zero), 0.0f);
}

TEST(Ixrand, RangesOnTheSystemStream) {
  int seed = 861765;
  sunif(seed);
  // 1..1 always 1 and consumes one value of the stream.
  EXPECT_EQ(ixrand(1, 1), 1);
  int counts[31] = {};
  bool lo0 = false, hi0 = false;
  for (int k = 0; k < 400000; ++k) {
    int v = ixrand(-15, 15);
    ASSERT_GE(v, -15);
    ASSERT_LE(v, 15);
    counts[v + 15]++;
    int w = ixrand(0, 32768);
    ASSERT_GE(w, 0);
    ASSERT_LE(w, 32768);
    lo0 = lo0 || w == 0;
    hi0 = hi0 || w == 32768;
  }
  EXPECT_EQ(counts[0], 0);  // -15 needs u = 0.0 exactly
  double ratio = static_cast<double>(counts[15]) / counts[15 + 7];
  EXPECT_NEAR(ratio, 2.0, 0.1);
  EXPECT_TRUE(lo0);
  EXPECT_TRUE(hi0);
}

TEST(Ixrand, StaysWithinTheRangeForTheTopUniformValues) {
  // Seeds whose second value (the first one that a draw after the seeding
  // call takes) is 1.0 and 1 - 2^-24; the stream of the system never yields
  // either.
  const int seed_one = 8228503;
  const int seed_below = 131656048;
  for (int seed : {seed_one, seed_below}) {
    int s = seed, cont = -1;
    sunif(s);
    ASSERT_EQ(sunif(cont), seed == seed_one ? 1.0f : 1.0f - 0x1p-24f);
  }
  struct Case {
    int seed, lo, hi, want;
  } const cases[] = {
      {seed_one, 1, 1, 1},           {seed_one, 1, 2, 2},
      {seed_one, -15, 15, 15},       {seed_one, 0, 32768, 32768},
      {seed_one, 1, 32000, 32000},   {seed_below, 1, 2, 2},
      {seed_below, 0, 32768, 32768}, {seed_below, -15, 15, 15},
      {seed_below, 1, 15, 15},       {seed_below, 1, 1, 1},
  };
  for (const Case& c : cases) {
    int s = c.seed;
    sunif(s);
    EXPECT_EQ(ixrand(c.lo, c.hi), c.want) << c.seed << " " << c.lo << ".." << c.hi;
  }
}
