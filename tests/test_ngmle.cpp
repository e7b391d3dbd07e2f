// The library entry: workspace sizes and layout, trimming, results, and a
// statistical check on a simulated non-invertible ARMA(1,1) with Student t(4)
// innovations (this program links the unit-variance t(4) density).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "internal.h"

namespace {

static_assert(ngmle_irw(6, 2000) == 6214 && ngmle_irw(15, 347) == 5914 &&
              ngmle_irw(3, 800) == 3172);
static_assert(ngmle_icw(6) == 24 && ngmle_icw(15) == 60 && ngmle_icw(3) == 12);
static_assert(ngmle_iw(6) == 224 && ngmle_iw(15) == 260 && ngmle_iw(3) == 212);

constexpr int kCanary = 16;
constexpr float kFloatCanary = -12345.5f;
constexpr int kIntCanary = 0x5a5a5a5a;

// Everything one call needs, each workspace followed by a canary region.
struct Call {
  int nx, p, q, nparm;
  std::vector<float> x, etalim;
  float c1 = 10.0f / 7.0f, c2 = 15.0f / 7.0f;
  int ndiv = 2, nrep = 1, supsag = 0;
  std::vector<float> rspc;
  std::vector<std::complex<float>> cspc;
  std::vector<int> ispc;
  std::vector<float> z, eta, covvec, stdev;
  int nz = -7, nnzc = -7;
  float xmle = -7.0f;

  Call(std::vector<float> series, int p_, int q_, std::vector<float> lim)
      : nx(static_cast<int>(series.size())), p(p_), q(q_), nparm(p_ + q_ + 1),
        x(std::move(series)), etalim(std::move(lim)) {
    rspc.assign(ngmle_irw(nparm, nx) + kCanary, kFloatCanary);
    cspc.assign(ngmle_icw(nparm) + kCanary, {kFloatCanary, kFloatCanary});
    ispc.assign(ngmle_iw(nparm) + kCanary, kIntCanary);
    z.assign(std::max(nx, 1), kFloatCanary);
    eta.assign(nparm, kFloatCanary);
    stdev.assign(nparm, kFloatCanary);
    covvec.assign(nparm * (nparm + 1) / 2, kFloatCanary);
  }
  void run() {
    ngmle(nx, x.data(), p, q, etalim.data(), c1, c2, ndiv, nrep, supsag,
          rspc.data(), cspc.data(), ispc.data(), z.data(), nz, xmle,
          eta.data(), covvec.data(), stdev.data(), nnzc);
  }
  bool canariesIntact() const {
    for (int i = 0; i < kCanary; ++i) {
      if (rspc[ngmle_irw(nparm, nx) + i] != kFloatCanary) return false;
      if (cspc[ngmle_icw(nparm) + i] != std::complex<float>(kFloatCanary, kFloatCanary))
        return false;
      if (ispc[ngmle_iw(nparm) + i] != kIntCanary) return false;
    }
    return true;
  }
};

std::vector<float> ramp(int n) {
  std::vector<float> v(n);
  for (int i = 0; i < n; ++i) v[i] = std::sin(0.7f * static_cast<float>(i + 1));
  return v;
}

TEST(Ngmle, TrimCountFollowsTheSquareRootOfNx) {
  // p = q = 0: no coefficient to search; the residuals are the series.
  struct Case { int nx, nz; } cases[] = {{1, 0},    {2, 0},     {3, 1},  {4, 0},
                                          {2000, 1912}, {347, 311}, {800, 744}};
  for (const Case& k : cases) {
    Call c(ramp(k.nx), 0, 0, {0.5f, 2.0f});
    c.run();
    EXPECT_EQ(c.nz, k.nz) << k.nx;
    const int iq = static_cast<int>(std::sqrt(static_cast<float>(k.nx)));
    for (int i = 0; i < c.nz; ++i) ASSERT_EQ(c.z[i], c.x[iq + i]) << k.nx;
    EXPECT_TRUE(c.canariesIntact()) << k.nx;
  }
}

TEST(Ngmle, NoCoefficientsGivesTheScaleAlone) {
  Call c(ramp(200), 0, 0, {0.5f, 2.0f});
  c.run();
  EXPECT_EQ(c.supsag, 1);  // numcof = 0 chooses the grid
  EXPECT_EQ(c.nnzc, 1);
  EXPECT_EQ(c.eta[0], c.rspc[0]);
  EXPECT_GE(c.rspc[0], 0.5f);
  EXPECT_LE(c.rspc[0], 2.0f);
  EXPECT_EQ(c.stdev[0], std::sqrt(c.covvec[0]));
  EXPECT_TRUE(std::isfinite(c.xmle));
}

TEST(Ngmle, HeldZeroCoefficientDropsOutAndCovarianceIsPackedRowByRow) {
  // ARMA(2,1) with the first AR coefficient held at 0.0.
  Call c(ramp(300), 2, 1,
         {0.0f, 0.0f, -0.6f, -0.1f, 0.1f, 0.5f, 0.5f, 2.0f});
  c.ndiv = 4;
  c.run();
  EXPECT_EQ(c.supsag, 1);
  EXPECT_EQ(c.rspc[0], 0.0f);
  ASSERT_EQ(c.nnzc, 3);
  EXPECT_EQ(c.eta[0], c.rspc[1]);
  EXPECT_EQ(c.eta[1], c.rspc[2]);
  EXPECT_EQ(c.eta[2], c.rspc[3]);
  EXPECT_EQ(c.eta[3], kFloatCanary);
  EXPECT_EQ(c.stdev[3], kFloatCanary);

  // covest lies at i6 of the real workspace, leading dimension nparm.
  const int np = c.nparm, np2 = np * np;
  const int i6 = (114 * np + 101 + 2 * c.nx + 2 * np + 200 + 400 + 8 * np + np2) +
                 4 * 101 + 8 * np2;
  const float* covest = c.rspc.data() + (i6 - 1);
  int k = 0;
  for (int i = 1; i <= c.nnzc; ++i)
    for (int j = i; j <= c.nnzc; ++j)
      EXPECT_EQ(c.covvec[k++], covest[(i - 1) + (j - 1) * np]) << i << "," << j;
  for (; k < static_cast<int>(c.covvec.size()); ++k) EXPECT_EQ(c.covvec[k], kFloatCanary);
  for (int i = 0; i < c.nnzc; ++i)
    EXPECT_EQ(c.stdev[i], std::sqrt(c.covvec[i == 0 ? 0 : (i == 1 ? 3 : 5)]));
  EXPECT_TRUE(c.canariesIntact());
}

TEST(Ngmle, SupsagOneOnEntryForcesTheGrid) {
  // 200^2 = 40000 grid points would choose the grid anyway; 400^2 would not.
  Call c(ramp(60), 1, 1, {-0.5f, 0.5f, -0.5f, 0.5f, 0.5f, 2.0f});
  c.ndiv = 400;
  c.supsag = 1;
  c.run();
  EXPECT_EQ(c.supsag, 1);
  EXPECT_EQ(c.nnzc, 3);
  EXPECT_TRUE(c.canariesIntact());
}

TEST(Ngmle, FailedRootFindingAtTheEstimateGivesNaNResults) {
  // ARMA(1,2) with the last moving-average coefficient held at 0.0: no root
  // finding of that polynomial succeeds, every point is minus infinity.
  Call c(ramp(120), 1, 2,
         {-0.5f, 0.5f, -0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 2.0f});
  c.run();
  EXPECT_EQ(c.xmle, -INFINITY);
  EXPECT_EQ(c.rspc[2], 0.0f);
  EXPECT_TRUE(std::isnan(c.rspc[3]));  // the scale
  EXPECT_EQ(c.nz, 120 - 2 * 10);
  for (int i = 0; i < c.nz; ++i) EXPECT_TRUE(std::isnan(c.z[i])) << i;
  ASSERT_EQ(c.nnzc, 3);  // the held 0.0 drops out, the NaN scale stays
  EXPECT_TRUE(std::isnan(c.eta[2]));
  for (int k = 0; k < c.nnzc * (c.nnzc + 1) / 2; ++k)
    EXPECT_TRUE(std::isnan(c.covvec[k])) << k;
  EXPECT_EQ(c.covvec[6], kFloatCanary);
  for (int i = 0; i < c.nnzc; ++i) EXPECT_TRUE(std::isnan(c.stdev[i])) << i;
  EXPECT_TRUE(c.canariesIntact());
}

// x_t - 0.5 x_{t-1} = e_t - 2 e_{t-1}: the moving-average root 0.5 lies
// inside the unit circle, so the model is not invertible.  The innovations
// are Student t(4) scaled to unit variance.
std::vector<float> simulateArma11(int n, std::uint64_t seed) {
  std::mt19937_64 gen(seed);
  auto unif = [&gen]() {
    return (static_cast<double>(gen() >> 11) + 0.5) * (1.0 / 9007199254740992.0);
  };
  auto t4 = [&]() {
    double n1 = std::sqrt(-2.0 * std::log(unif())) * std::cos(2.0 * M_PI * unif());
    double chi2 = -2.0 * std::log(unif() * unif());
    return n1 / std::sqrt(chi2 / 4.0) / std::sqrt(2.0);
  };
  const int burn = 500;
  std::vector<float> x(n);
  double xprev = 0.0, eprev = 0.0;
  for (int t = 0; t < n + burn; ++t) {
    double e = t4();
    double xt = 0.5 * xprev + e - 2.0 * eprev;
    if (t >= burn) x[t - burn] = static_cast<float>(xt);
    xprev = xt;
    eprev = e;
  }
  return x;
}

TEST(Ngmle, RecoversANonInvertibleArma11WithStudentInnovations) {
  Call c(simulateArma11(800, 20261221), 1, 1,
         {-0.9f, -0.1f, -3.0f, -1.2f, 0.5f, 2.0f});
  c.ndiv = 40;
  c.nrep = 3;
  c.c1 = 1.428571f;
  c.c2 = 2.142857f;
  c.run();
  EXPECT_EQ(c.supsag, 1);
  ASSERT_EQ(c.nnzc, 3);
  const double truth[] = {-0.5, -2.0, 1.0};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(std::isfinite(c.stdev[i]) && c.stdev[i] > 0.0f) << i;
    EXPECT_LT(std::fabs(c.eta[i] - truth[i]), 4.0 * c.stdev[i])
        << "parameter " << i << ": " << c.eta[i] << " +- " << c.stdev[i];
  }
  EXPECT_TRUE(c.canariesIntact());
}

}  // namespace
