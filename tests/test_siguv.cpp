// Elements of the information matrix of the factored parameters.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "internal.h"

namespace {

// Block bounds and series of one model; the series arrays start at lag 0.
struct layout {
  int r, rp, s, sp;
  float inva[101], invap[101], invb[101], invbp[101];
  int na, nap, nb, nbp;
  int p() const { return r + s; }
  int pp() const { return rp + sp; }
  float at(float c1, float c2, int i, int j, float sigma, int& ipath) const {
    return est::siguv(c1, c2, i, j, r, rp, s, sp, p(), pp(), inva, na, invap,
                      nap, invb, nb, invbp, nbp, 100, sigma, ipath);
  }
};

// One factor of each kind, all of degree 1: positions 1 outside AR, 2 inside
// AR (its leading coefficient), 3 outside MA, 4 inside MA (leading), 5 the
// scale.  Dyadic values keep every expected sum exact.
layout small() {
  layout m{};
  m.r = m.rp = m.s = m.sp = 1;
  m.inva[0] = 1.0f, m.inva[1] = 0.5f, m.inva[2] = 0.25f, m.na = 2;
  m.invap[0] = 1.0f, m.invap[1] = -0.5f, m.nap = 1;
  m.invb[1] = 0.5f, m.invb[2] = 0.25f, m.invb[3] = 0.125f, m.nb = 3;
  m.invbp[1] = -0.5f, m.invbp[2] = 0.25f, m.nbp = 2;
  return m;
}

struct valcase {
  int u, v;
  float c2;
  float want;
  int ipath;
};

TEST(Siguv, ValuesOfTheCasesOnASmallModel) {
  // c1 = 2, sigma = 4; c2 = 3 gives c2 - 1 = 2.
  const valcase cases[] = {
      {1, 1, 3.0f, 2.625f, 1},     // 2 * (1 + 1/4 + 1/16)
      {1, 2, 3.0f, 0.3125f, 4},    // 1*invb(2) + 0.5*invb(3)
      {1, 3, 3.0f, -1.5f, 9},      // -2 * (1*1 + 0.5*(-0.5))
      {1, 4, 3.0f, -0.25f, 12},    // -(1*invbp(2))
      {2, 3, 3.0f, -0.1875f, 13},  // -(1*invb(2) - 0.5*invb(3))
      {3, 3, 3.0f, 2.5f, 5},
      {3, 4, 3.0f, 0.25f, 8},
      {2, 2, 3.0f, 0.65625f, 3},   // 0.25*2 + 2*(1/16 + 1/64)
      {4, 4, 3.0f, 0.625f, 7},     // 0.25*2 + 2*(1/16)
      {2, 4, 3.0f, 0.375f, 11},    // -(-0.25*2) - 2*(1/16)
      {2, 5, 3.0f, -0.25f, 14},    // -((0.5*2)/4)
      {4, 5, 3.0f, -0.25f, 15},    // (-0.5*2)/4
      {5, 5, 3.0f, 0.125f, 16},    // (2/4)/4
      {1, 5, 3.0f, 0.0f, 17},
      {3, 5, 3.0f, 0.0f, 17},
      // c2 = 1: the terms in c2 - 1 vanish, signs of the zeros kept.
      {2, 2, 1.0f, 0.15625f, 3},
      {4, 4, 1.0f, 0.125f, 7},
      {2, 4, 1.0f, -0.125f, 11},
      {2, 5, 1.0f, -0.0f, 14},
      {4, 5, 1.0f, -0.0f, 15},
      {5, 5, 1.0f, 0.0f, 16},
  };
  const layout m = small();
  for (const valcase& c : cases) {
    for (int swap = 0; swap < 2; ++swap) {
      int ipath = -1;
      float got = swap ? m.at(2.0f, c.c2, c.v, c.u, 4.0f, ipath)
                       : m.at(2.0f, c.c2, c.u, c.v, 4.0f, ipath);
      EXPECT_EQ(got, c.want) << c.u << "," << c.v << " c2=" << c.c2;
      EXPECT_EQ(std::signbit(got), std::signbit(c.want))
          << c.u << "," << c.v << " c2=" << c.c2;
      EXPECT_EQ(ipath, c.ipath) << c.u << "," << c.v << " c2=" << c.c2;
    }
  }
}

TEST(Siguv, InsideSeriesOfOneCoefficientGivesAnEmptySum) {
  layout m = small();
  m.nb = 1;  // invb(2), invb(3) stay set: they lie past the last index
  int ipath = 0;
  EXPECT_EQ(m.at(2.0f, 3.0f, 2, 2, 4.0f, ipath), 0.5f);  // 0.5^2 * 2
  EXPECT_EQ(ipath, 3);
  m.nbp = 1;
  EXPECT_EQ(m.at(2.0f, 3.0f, 4, 4, 4.0f, ipath), 0.5f);
  EXPECT_EQ(ipath, 7);
}

TEST(Siguv, MissingInsideFactorsAreCaughtByTheScaleCases) {
  // Outside factors only: positions 1 (AR), 2 (MA), 3 the scale; the inside
  // series are all 0.0.
  layout m{};
  m.r = m.rp = 1;
  m.inva[0] = 1.0f, m.inva[1] = 0.5f, m.na = 1;
  m.invap[0] = 1.0f, m.invap[1] = 0.25f, m.nap = 1;
  int ipath = 0;
  float a = m.at(1.4286f, 2.1426f, 1, 3, 1.7f, ipath);
  EXPECT_EQ(a, 0.0f);
  EXPECT_TRUE(std::signbit(a));
  EXPECT_EQ(ipath, 14);
  float b = m.at(1.4286f, 2.1426f, 3, 2, 1.7f, ipath);
  EXPECT_EQ(b, 0.0f);
  EXPECT_FALSE(std::signbit(b));
  EXPECT_EQ(ipath, 15);
}

TEST(Siguv, CaseOfEveryPairAndSymmetry) {
  // r = 2, s = 2, rp = 1, sp = 2: positions 1-2 outside AR, 3-4 inside AR
  // (4 leading), 5 outside MA, 6-7 inside MA (7 leading), 8 the scale.
  const int want[8][8] = {
      {1, 1, 4, 4, 9, 12, 12, 17},    {1, 1, 4, 4, 9, 12, 12, 17},
      {4, 4, 2, 2, 13, 10, 10, 17},   {4, 4, 2, 3, 13, 10, 11, 14},
      {9, 9, 13, 13, 5, 8, 8, 17},    {12, 12, 10, 10, 8, 6, 6, 17},
      {12, 12, 10, 11, 8, 6, 7, 15},  {17, 17, 17, 14, 17, 17, 15, 16}};
  layout m{};
  m.r = 2, m.s = 2, m.rp = 1, m.sp = 2;
  m.na = 6, m.nb = 7, m.nap = 5, m.nbp = 6;
  for (int k = 0; k <= m.na; ++k) m.inva[k] = 1.0f / (1.0f + 1.3f * k);
  for (int k = m.s; k <= m.nb; ++k) m.invb[k] = -0.7f / (0.5f + k);
  for (int k = 0; k <= m.nap; ++k) m.invap[k] = 0.9f - 0.31f * k;
  for (int k = m.sp; k <= m.nbp; ++k) m.invbp[k] = 0.3f + 0.17f * k;
  for (int u = 1; u <= 8; ++u) {
    for (int v = 1; v <= 8; ++v) {
      int iuv = 0, ivu = 0;
      float a = m.at(1.4286f, 2.1426f, u, v, 0.8f, iuv);
      float b = m.at(1.4286f, 2.1426f, v, u, 0.8f, ivu);
      EXPECT_EQ(iuv, want[u - 1][v - 1]) << u << "," << v;
      EXPECT_EQ(ivu, iuv) << u << "," << v;
      EXPECT_EQ(std::bit_cast<unsigned>(a), std::bit_cast<unsigned>(b))
          << u << "," << v;
      if (iuv != 17) {
        EXPECT_NE(a, 0.0f) << u << "," << v;
      }
    }
  }
}

struct ordcase {
  int u, v;
  float want;
  int ipath;
};

TEST(Siguv, SumsRunInIncreasingIndexOrder) {
  // Every series starts with a large term followed by tiny ones: in
  // increasing order each tiny square, 2^-24, is lost against the running
  // 1.0 (a tie rounds to even), while in the other order they add up to
  // 2^-23 first and survive.  c1 = 1, c2 = 2, sigma = 0.5.
  const float e = 0x1p-12f;
  // r = s = rp = sp = 2: positions 1-2 outside AR, 3-4 inside AR (4
  // leading), 5-6 outside MA, 7-8 inside MA (8 leading), 9 the scale;
  // every series is (1, e, e) from its first index.
  layout a{};
  a.r = a.s = a.rp = a.sp = 2;
  a.inva[0] = a.invap[0] = a.invb[2] = a.invbp[2] = 1.0f;
  for (int k = 1; k <= 2; ++k)
    a.inva[k] = a.invap[k] = a.invb[2 + k] = a.invbp[2 + k] = e;
  a.na = a.nap = 2, a.nb = a.nbp = 4;
  const ordcase blocks[] = {
      {1, 1, 1.0f, 1},          {1, 2, 0x1p-12f + 0x1p-24f, 1},
      {3, 3, 1.0f, 2},          {1, 3, 1.0f, 4},
      {5, 5, 1.0f, 5},          {7, 7, 1.0f, 6},
      {5, 7, 1.0f, 8},          {1, 5, -1.0f, 9},
      {3, 7, -1.0f, 10},        {1, 7, -1.0f, 12},
      {3, 5, -1.0f, 13},        {4, 9, -2.0f, 14},
      {8, 9, 2.0f, 15},         {9, 9, 4.0f, 16},
      {4, 4, 1.0f + 0x1p-23f, 3},  // 1*(c2 - 1) + (e^2 + e^2)
  };
  for (const ordcase& c : blocks) {
    int ipath = 0;
    EXPECT_EQ(a.at(1.0f, 2.0f, c.u, c.v, 0.5f, ipath), c.want)
        << c.u << "," << c.v;
    EXPECT_EQ(ipath, c.ipath) << c.u << "," << c.v;
  }
  // The sums of the leading coefficients start one index up: inside series
  // (1, 1, e, e) from s = sp = 1, and c2 = 1 so that only the sum is left.
  layout b = small();
  b.invb[1] = b.invb[2] = b.invbp[1] = b.invbp[2] = 1.0f;
  b.invb[3] = b.invb[4] = b.invbp[3] = b.invbp[4] = e;
  b.nb = b.nbp = 4;
  const ordcase leading[] = {
      {2, 2, 1.0f, 3}, {4, 4, 1.0f, 7}, {2, 4, -1.0f, 11}};
  for (const ordcase& c : leading) {
    int ipath = 0;
    EXPECT_EQ(b.at(1.0f, 1.0f, c.u, c.v, 0.5f, ipath), c.want)
        << c.u << "," << c.v;
    EXPECT_EQ(ipath, c.ipath) << c.u << "," << c.v;
  }
}

}  // namespace
