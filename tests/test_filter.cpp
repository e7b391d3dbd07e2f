// Residuals of a series at given factor polynomials.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "internal.h"

namespace {

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// The filter's arrays, sized as the workspace gives them, with the four
// factors (constant term first) and their degrees.
struct Filter {
  int nx;
  int ndim;
  std::vector<float> x, z, cfilt, afilt, phiprd, toser, xpad, xfilt;
  std::vector<float> pi, po, ti, to;

  Filter(int n, std::vector<float> cpi, std::vector<float> cpo,
         std::vector<float> cti, std::vector<float> cto)
      : nx(n),
        ndim(static_cast<int>(cpi.size() + cpo.size() + cti.size() +
                              cto.size()) - 3),
        x(n), z(n, -7.0f), cfilt(100), afilt(100), phiprd(100), toser(100),
        xpad(n + ndim + 100, -7.0f), xfilt(n + ndim + 100, -7.0f),
        pi(std::move(cpi)), po(std::move(cpo)), ti(std::move(cti)),
        to(std::move(cto)) {
    // distinct values with few significant bits, none zero
    for (int i = 0; i < n; ++i)
      x[i] = static_cast<float>((i * 37) % 23 - 11) + 0.5f;
    pi.resize(ndim, 0.0f);
    po.resize(ndim, 0.0f);
    ti.resize(ndim, 0.0f);
    to.resize(ndim, 0.0f);
  }
  void run(int npi, int npo, int nti, int nto) {
    est::psiopi(ti.data(), nti, to.data(), nto, pi.data(), npi, po.data(),
                npo, ndim, x.data(), nx, z.data(), nx, est::maxlag,
                est::sertol, cfilt.data(), afilt.data(), phiprd.data(),
                toser.data(), xpad.data(), xfilt.data());
  }
  // number of zeros before x(1) in the padded series
  int lngthx() const {
    int k = 0;
    while (xpad[k] == 0.0f) ++k;
    return k;
  }
  // x(t), 1-based, 0.0 outside 1..nx
  float xt(int t) const { return t >= 1 && t <= nx ? x[t - 1] : 0.0f; }
};

}  // namespace

TEST(Psiopi, IdentityWithoutFactors) {
  for (int nx : {1, 3, 61}) {
    Filter f(nx, {1.0f}, {1.0f}, {1.0f}, {1.0f});
    f.run(0, 0, 0, 0);
    EXPECT_EQ(f.cfilt[0], 1.0f);
    EXPECT_EQ(f.afilt[0], 1.0f);
    EXPECT_EQ(f.lngthx(), 1);
    for (int t = 0; t < nx; ++t) EXPECT_EQ(bits(f.z[t]), bits(f.x[t])) << t;
  }
}

TEST(Psiopi, AutoregressiveFactorOnly) {
  Filter f(61, {1.0f}, {1.0f, -0.5f}, {1.0f}, {1.0f});
  f.run(0, 1, 0, 0);
  EXPECT_EQ(f.lngthx(), 2);
  EXPECT_EQ(f.cfilt[0], 1.0f);
  EXPECT_EQ(f.cfilt[1], -0.5f);
  EXPECT_EQ(bits(f.z[0]), bits(f.x[0]));
  for (int t = 2; t <= f.nx; ++t) {
    const float want = f.xt(t) + -0.5f * f.xt(t - 1);
    EXPECT_EQ(bits(f.z[t - 1]), bits(want)) << t;
  }
}

TEST(Psiopi, OutsideMovingAverageRootIsInvertedCausally) {
  // root 2.0: the series 0.5^k, lags 0..25
  for (int nx : {3, 61, 100}) {
    Filter f(nx, {1.0f}, {1.0f}, {1.0f}, {1.0f, -0.5f});
    f.run(0, 0, 0, 1);
    EXPECT_EQ(f.lngthx(), 26);
    for (int k = 0; k <= 25; ++k) {
      EXPECT_EQ(bits(f.toser[k]), bits(std::ldexp(1.0f, -k))) << k;
      EXPECT_EQ(bits(f.cfilt[k]), bits(std::ldexp(1.0f, -k))) << k;
    }
    EXPECT_EQ(f.toser[26], 0.0f);
    for (int t = 1; t <= nx; ++t) {
      float want = 0.0f;
      for (int k = 0; k <= 25; ++k)
        want = want + std::ldexp(1.0f, -k) * f.xt(t - k);
      EXPECT_EQ(bits(f.z[t - 1]), bits(want)) << nx << " " << t;
    }
  }
}

TEST(Psiopi, SeriesIsCutByTheAutoregressiveDegree) {
  // phi = 1 - 0.25z - 0.125z^2 = (1 + 0.25z)(1 - 0.5z): with the series
  // cut to lags 0..23 the product is 1 + 0.25z - 2^-24 z^24 - 2^-26 z^25
  Filter f(61, {1.0f}, {1.0f, -0.25f, -0.125f}, {1.0f}, {1.0f, -0.5f});
  f.run(0, 2, 0, 1);
  EXPECT_EQ(f.lngthx(), 26);
  std::vector<float> want(26, 0.0f);
  want[0] = 1.0f;
  want[1] = 0.25f;
  want[24] = -std::ldexp(1.0f, -24);
  want[25] = -std::ldexp(1.0f, -26);
  for (int k = 0; k < 26; ++k)
    EXPECT_EQ(bits(f.cfilt[k]), bits(want[k])) << k;
  EXPECT_EQ(f.phiprd[2], -0.125f);
}

TEST(Psiopi, WithoutOutsideMovingAverageFactorFilterIsPhi) {
  Filter f(20, {1.0f, -2.0f}, {1.0f, 0.3f}, {1.0f}, {1.0f});
  f.run(1, 1, 0, 0);
  EXPECT_EQ(f.lngthx(), 3);
  EXPECT_EQ(f.toser[0], 1.0f);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(bits(f.cfilt[k]), bits(f.phiprd[k])) << k;
  EXPECT_EQ(f.phiprd[1], -2.0f + 0.3f);
}

TEST(Psiopi, InsideMovingAverageRootIsInvertedAnticausally) {
  // root 0.5: afilt(k+1) = -0.5^(k+1), 25 coefficients,
  // z(t) = -sum_{k=1..25} 0.5^k x(t+k)
  for (int nx : {3, 61, 100}) {
    Filter f(nx, {1.0f}, {1.0f}, {1.0f, -2.0f}, {1.0f});
    f.run(0, 0, 1, 0);
    for (int k = 0; k <= 24; ++k)
      EXPECT_EQ(bits(f.afilt[k]), bits(-std::ldexp(1.0f, -(k + 1)))) << k;
    EXPECT_EQ(f.afilt[25], 0.0f);
    EXPECT_EQ(bits(f.ti[0]), bits(1.0f));
    EXPECT_EQ(bits(f.ti[1]), bits(-2.0f));
    for (int t = 1; t <= nx; ++t) {
      float want = 0.0f;
      for (int k = 1; k <= 25; ++k)
        want = want + -std::ldexp(1.0f, -k) * f.xt(t + k);
      EXPECT_EQ(bits(f.z[t - 1]), bits(want)) << nx << " " << t;
    }
  }
}

TEST(Psiopi, LastInsideDegreeResidualsArePositiveZero) {
  // inside factor (1 - 2z)(1 + 2z) = 1 - 4z^2 with an AR and an outside MA
  // factor as well
  Filter f(61, {1.0f, -1.25f}, {1.0f, 0.5f}, {1.0f, 0.0f, -4.0f},
           {1.0f, 0.4f});
  f.run(1, 1, 2, 1);
  EXPECT_NE(f.z[f.nx - 3], 0.0f);
  EXPECT_EQ(bits(f.z[f.nx - 2]), bits(0.0f));
  EXPECT_EQ(bits(f.z[f.nx - 1]), bits(0.0f));
}

TEST(Psiopi, PaddingTermsAreAdded) {
  // an infinite coefficient meets the zeros before the first observation:
  // inf * 0 makes the first residual NaN; later residuals meet only data
  Filter f(8, {1.0f}, {1.0f, std::numeric_limits<float>::infinity()},
           {1.0f}, {1.0f});
  f.run(0, 1, 0, 0);
  EXPECT_TRUE(std::isnan(f.z[0]));
  EXPECT_TRUE(std::isinf(f.z[1]));
}

TEST(Psiopi, ResidualsMatchTheTwoSumsForAllFactors) {
  // all four factors at once over a series long enough for every block
  // width: the residuals of the two sums, each in ascending order of lag
  for (int nx : {5, 52, 97, 203}) {
    Filter f(nx, {1.0f, -1.25f}, {1.0f, 0.5f, 0.0625f}, {1.0f, 0.25f, -2.5f},
             {1.0f, -0.6f});
    f.run(1, 2, 2, 1);
    const int lx = f.lngthx();
    int lc = 0;
    while (lc < 100 && f.afilt[lc] != 0.0f) ++lc;
    std::vector<float> u(nx + 200, 0.0f);
    for (int i = 1; i <= nx; ++i) {
      float s = 0.0f;
      for (int j = 1; j <= lx; ++j) s = s + f.cfilt[j - 1] * f.xt(i - j + 1);
      u[i] = s;
      EXPECT_EQ(bits(f.xfilt[i - 1]), bits(s)) << nx << " " << i;
    }
    for (int i = 1; i <= nx; ++i) {
      float s = 0.0f;
      for (int j = 1; j <= lc; ++j) s = s + f.afilt[j - 1] * u[i + 2 + j - 1];
      EXPECT_EQ(bits(f.z[i - 1]), bits(s)) << nx << " " << i;
    }
  }
}
