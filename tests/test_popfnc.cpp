// The objective on short series, where each step can be followed by hand,
// and on a longer one for the failure and repeatability cases.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "internal.h"
#include "objfix.h"
#include "searchwork.h"

using est::sequen;
using est::tomax;

namespace {

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

}  // namespace

TEST(Popfnc, OneTrimmedResidual) {
  // nx = 3 and 5 leave one residual, z(2) and z(3), and tot = 1.0.  Each
  // case: the point, the middle residual from the filters by hand, and the
  // two logarithm terms.
  const std::vector<float> x3 = {0.7f, -1.2f, 0.4f};
  const std::vector<float> x5 = {0.3f, 1.1f, -0.8f, 0.5f, -0.2f};
  const float l2 = ::logf(2.0f);
  const struct {
    int p, q;
    std::vector<float> point;
    std::vector<float> x;
    float zmid, xtp, xtl;
  } cases[] = {
      // AR root 2.0 outside: z(t) = x(t) - 0.5 x(t-1)
      {1, 0, {-0.5f}, x3, -1.2f - 0.5f * 0.7f, 0.0f, 0.0f},
      {1, 0, {-0.5f}, x5, -0.8f - 0.5f * 1.1f, 0.0f, 0.0f},
      // AR root 0.5 inside: z(t) = x(t) - 2 x(t-1), leading coefficient -2
      {1, 0, {-2.0f}, x3, -1.2f - 2.0f * 0.7f, l2, 0.0f},
      // MA root 0.5 inside: z(t) = -(0.5 x(t+1) + 0.25 x(t+2) + ...)
      {0, 1, {-2.0f}, x3, 0.0f + -0.5f * 0.4f, 0.0f, l2},
      {0, 1, {-2.0f}, x5, (0.0f + -0.5f * 0.5f) + -0.25f * -0.2f, 0.0f, l2},
      // both: z(t) = -(0.5 u(t+1) + 0.25 u(t+2)), u(t) = x(t) - 2 x(t-1)
      {1, 1, {-2.0f, -2.0f}, x5,
       (0.0f + -0.5f * (0.5f - 2.0f * -0.8f)) + -0.25f * (-0.2f - 2.0f * 0.5f),
       l2, l2},
  };
  for (const auto& c : cases) {
    objfix f(c.x, c.p, c.q, 0.5f, 2.0f);
    const int nx = static_cast<int>(c.x.size()), iq = nx == 3 ? 1 : 2;
    ASSERT_EQ(f.c.iq, iq);
    const float got = f(c.point);
    ASSERT_EQ(bits(f.z[iq]), bits(c.zmid)) << c.p << c.q << nx;
    std::vector<float> zref(nx, 0.0f);
    zref[iq] = c.zmid;
    const float sigma = sequen(2.0f, 0.5f, zref.data(), nx, iq);
    const float want = ((tomax(zref.data(), nx, iq, sigma) / 1.0f) + c.xtp) - c.xtl;
    EXPECT_EQ(bits(got), bits(want)) << c.p << c.q << nx;
  }
}

TEST(Popfnc, AllRootsOutsideGiveThePlainMean) {
  objfix f(arma11(800), 1, 1, 0.5f, 2.0f);
  const float got = f({-0.5183f, 0.45f});
  EXPECT_EQ(f.c.npi, 0);
  EXPECT_EQ(f.c.nti, 0);
  const int nz = f.c.nz, iq = f.c.iq;
  const float sigma = sequen(2.0f, 0.5f, f.z.data(), nz, iq);
  const float mean = tomax(f.z.data(), nz, iq, sigma) / static_cast<float>(nz - 2 * iq);
  EXPECT_EQ(bits(got), bits(mean));
  EXPECT_TRUE(std::isfinite(got));
}

TEST(Popfnc, LeadingCoefficientTermsOfTheInsideFactors) {
  // Roots inside on both sides: AR root 1/1.6, MA root 1/2.6.
  objfix f(arma11(800), 1, 1, 0.5f, 2.0f);
  const float got = f({-1.6f, -2.6f});
  ASSERT_EQ(f.c.npi, 1);
  ASSERT_EQ(f.c.nti, 1);
  const int nz = f.c.nz, iq = f.c.iq;
  const float sigma = sequen(2.0f, 0.5f, f.z.data(), nz, iq);
  const float mean = tomax(f.z.data(), nz, iq, sigma) / static_cast<float>(nz - 2 * iq);
  const float xtp = ::logf(::fabsf(f.c.coefpi[1]));
  const float xtl = ::logf(::fabsf(f.c.coefti[1]));
  EXPECT_EQ(bits(got), bits((mean + xtp) - xtl));
  EXPECT_NE(bits(got), bits(mean + (xtp - xtl)));
}

TEST(Popfnc, FailedRootFindingGivesMinusInfinityAndNoFiltering) {
  objfix f(arma11(200), 2, 2, 0.5f, 2.0f);
  const std::vector<float> good = {-0.5f, 0.1f, 0.3f, -0.2f};
  const float first = f(good);
  ASSERT_TRUE(std::isfinite(first));
  const std::vector<std::vector<float>> bad = {
      {-0.5f, 0.0f, 0.3f, -0.2f},   // last AR coefficient zero
      {-0.5f, 0.1f, 0.3f, 0.0f},    // last MA coefficient zero
      {-0.5f, -0.0f, 0.3f, -0.0f},  // both, negative zeros
  };
  for (const auto& pt : bad) {
    std::fill(f.z.begin(), f.z.end(), 7.0f);
    EXPECT_EQ(f(pt), -INFINITY);
    for (float v : f.z) ASSERT_EQ(v, 7.0f);  // the filter did not run
  }
  EXPECT_EQ(bits(f(good)), bits(first));
}

TEST(Popfnc, SamePointSameBits) {
  objfix f(arma11(800), 1, 1, 0.5f, 2.0f);
  const std::vector<std::vector<float>> points = {
      {-0.5183f, -2.0166f}, {-1.6f, 0.45f}, {-0.2f, -0.9f}, {-2.5f, -2.5f}};
  std::vector<float> first;
  for (const auto& pt : points) first.push_back(f(pt));
  for (int round = 0; round < 2; ++round)
    for (size_t k = 0; k < points.size(); ++k)
      EXPECT_EQ(bits(f(points[k])), bits(first[k])) << k;
}

TEST(Popfnc, ShortSeriesWithoutATrimmedMean) {
  // nx = 1: tot = -1, the mean is -0.0 and the result the logarithm terms;
  // nx = 0, 2, 4: tot = 0 and the result NaN.
  objfix one({0.8f}, 1, 0, 0.5f, 2.0f);
  EXPECT_EQ(bits(one({-2.0f})), bits((-0.0f + ::logf(2.0f)) - 0.0f));
  objfix plain({0.8f}, 0, 0, 0.5f, 2.0f);
  EXPECT_EQ(bits(plain({})), bits(0.0f));
  for (int n : {0, 2, 4}) {
    objfix f(std::vector<float>(n, 0.5f), 1, 0, 0.5f, 2.0f);
    EXPECT_TRUE(std::isnan(f({-0.5f}))) << n;
  }
}
