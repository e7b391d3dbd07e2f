// Scale search on Laplace residuals.  For the Laplace density the trimmed
// log-likelihood is -n log(s) - sqrt(2) sum|z| / s + const, maximal at
// s = sqrt(2) * mean|z|, which places the best scale where a case needs it.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "internal.h"

using est::bisect;
using est::fsig;
using est::sequen;
using est::tomax;

namespace {

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// n residuals +c, -c, +c, ... whose best Laplace scale is sqrt(2)*c, with
// iq residuals of 1e30 at each end that would make any sum minus infinity.
struct series {
  std::vector<float> z;
  int nz, iq;
  series(int n, float c, int trim = 0) : nz(n + 2 * trim), iq(trim) {
    z.assign(nz, 1.0e30f);
    for (int i = 0; i < n; ++i) z[trim + i] = i % 2 ? -c : c;
  }
  float tmax(float s) const { return tomax(z.data(), nz, iq, s); }
  float seq(float smax, float smin) const {
    return sequen(smax, smin, z.data(), nz, iq);
  }
  float bis(float lo, float hi) const { return bisect(lo, hi, z.data(), nz, iq); }
};

}  // namespace

TEST(Fsig, MultipliesTheDensityByTheReciprocal) {
  // At these arguments a division of the density value by sigma rounds
  // differently.
  const float args[][2] = {{0x1.526b2p+0f, 0x1.e61a1ep+0f},
                           {-0x1.da7p-1f, 0x1.812eb8p+0f},
                           {-0x1.3d216p-1f, 0x1.e73f3cp+0f},
                           {0.25f, 3.0f},
                           {-7.5f, 0.1f}};
  int differ = 0;
  for (const auto& a : args) {
    float d = dnsity(a[0] / a[1]);
    EXPECT_EQ(bits(fsig(a[0], a[1])), bits((1.0f / a[1]) * d)) << a[0];
    differ += bits(d / a[1]) != bits(fsig(a[0], a[1]));
  }
  EXPECT_GE(differ, 3);
}

TEST(Tomax, OneTermIsTheLogarithmOfFsig) {
  const float z[3] = {5.0f, 0x1.526b2p+0f, -5.0f};
  for (float s : {0x1.e61a1ep+0f, 0.3f, 1.0f, 1.7f, 95.0f})
    EXPECT_EQ(bits(tomax(z, 3, 1, s)), bits(::logf(fsig(z[1], s)))) << s;
}

TEST(Tomax, EmptyTrimmedRangeIsZero) {
  const float z[5] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
  const int cases[][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}};
  for (const auto& c : cases)
    EXPECT_EQ(bits(tomax(z, c[0], c[1], 1.3f)), 0u) << c[0] << " " << c[1];
}

TEST(Tomax, TrimsIqResidualsAtEachEnd) {
  series trimmed(7, 0.8f, 3), plain(7, 0.8f, 0);
  for (float s : {0.5f, 1.0f, 2.0f}) {
    EXPECT_TRUE(std::isfinite(trimmed.tmax(s)));
    EXPECT_EQ(bits(trimmed.tmax(s)), bits(plain.tmax(s)));
  }
}

TEST(Tomax, SumsInIndexOrder) {
  std::vector<float> z;
  unsigned u = 12345u;
  for (int i = 0; i < 50; ++i) {
    u = u * 1103515245u + 12345u;
    z.push_back(static_cast<float>(u >> 8) * 0x1p-22f - 2.0f);
  }
  const float s = 1.1f;
  float forward = 0.0f, backward = 0.0f;
  for (int i = 0; i < 50; ++i) forward = forward + ::logf(fsig(z[i], s));
  for (int i = 49; i >= 0; --i) backward = backward + ::logf(fsig(z[i], s));
  ASSERT_NE(bits(forward), bits(backward));  // the order shows in the bits
  EXPECT_EQ(bits(tomax(z.data(), 50, 0, s)), bits(forward));
}

TEST(Sequen, EqualLimitsReturnThatScale) {
  series r(9, 0.7f, 2);
  for (float s : {0.37f, 1.0f, 0.998f, 89.5f}) EXPECT_EQ(bits(r.seq(s, s)), bits(s));
}

TEST(Sequen, EmptyRangeHalvesTheFirstStepOnce) {
  const float z[4] = {1.0f, 2.0f, 3.0f, 4.0f};
  const float lims[][2] = {{0.5f, 2.0f}, {50.0f, 150.0f}, {0.998f, 0.999f}};
  for (const auto& l : lims) {
    float step = (l[1] - l[0]) / 10.0f;
    float want = ((l[0] + step) + l[0]) / 2.0f;
    EXPECT_EQ(bits(sequen(l[1], l[0], z, 4, 2)), bits(want)) << l[0];
  }
  // A lower end of zero or less is replaced by 1.0E-6 in the halving.
  EXPECT_EQ(bits(sequen(1.0f, 0.0f, z, 4, 2)), bits((0.1f + 1.0e-6f) / 2.0f));
  EXPECT_EQ(bits(bisect(-3.0f, 1.0f, z, 2, 1)), bits((1.0f + 1.0e-6f) / 2.0f));
}

TEST(Sequen, FindsTheBestLaplaceScale) {
  const struct {
    float smin, smax, best;
  } cases[] = {{0.5f, 2.0f, 1.2f}, {0.5f, 2.0f, 0.93f},
               {50.0f, 150.0f, 89.5f}, {0.5f, 2.0f, 1.97f}};
  for (const auto& c : cases) {
    // The halving stops when the two end values are equal in single
    // precision, which can happen some way from the peak.
    series r(200, c.best / std::sqrt(2.0f), 14);
    float tolerance = c.best * 0.01f;
    EXPECT_NEAR(r.seq(c.smax, c.smin), c.best, tolerance) << c.best;
  }
}

TEST(Sequen, BracketAtEitherEndOfTheScan) {
  const float smin = 0.3f, smax = 0x1.6b8514p+1f;  // about 2.84
  const float step = (smax - smin) / 10.0f;
  ASSERT_NE(bits(smax - step), bits(smin + step * 9.0f));
  ASSERT_NE(bits(smax), bits(smin + step * 10.0f));

  // Best scale above sigmax: the bracket is [sigmax - step, sigmax].
  series high(40, smax * 1.05f / std::sqrt(2.0f), 3);
  EXPECT_EQ(bits(high.seq(smax, smin)), bits(high.bis(smax - step, smax)));
  {
    // The same with the best scale inside the last step, at limits where
    // sigmax - step and sigmin + step*9 lead to different halvings.
    const float lo = 0.3f, hi = 1.53f, st = (hi - lo) / 10.0f;
    const float z[3] = {0.0f, 0x1.0a479ep+0f, 0.0f};
    ASSERT_NE(bits(hi - st), bits(lo + st * 9.0f));
    EXPECT_EQ(bits(sequen(hi, lo, z, 3, 1)), bits(bisect(hi - st, hi, z, 3, 1)));
    EXPECT_NE(bits(sequen(hi, lo, z, 3, 1)),
              bits(bisect(lo + st * 9.0f, hi, z, 3, 1)));
  }

  // Best scale below sigmin: [sigmin, sigmin + step].
  series low(40, 0.05f, 3);
  EXPECT_EQ(bits(low.seq(smax, smin)), bits(low.bis(smin, smin + step)));

  // Best scan point 1: [sigmin + step*0, sigmin + step*2].
  series one(40, (smin + step) / std::sqrt(2.0f), 3);
  EXPECT_EQ(bits(one.seq(smax, smin)), bits(one.bis(smin, smin + step * 2.0f)));
  EXPECT_NE(bits(one.seq(smax, smin)), bits(one.bis(smin, smin + step)));

  // Best scan point 6: two steps around it.
  series six(40, (smin + step * 6.0f) / std::sqrt(2.0f), 3);
  EXPECT_EQ(bits(six.seq(smax, smin)),
            bits(six.bis(smin + step * 5.0f, smin + step * 7.0f)));
}

TEST(Sequen, EqualScanValuesKeepTheSmallestScale) {
  // Near the best scale of one residual the scan values are flat to within
  // a unit in the last place, so the maximum is reached more than once.
  const float z[3] = {0.0f, 1.0f, 0.0f};
  const float smin = 1.4141f, smax = smin + 1.0e-4f;
  const float step = (smax - smin) / 10.0f;
  float val[11];
  for (int i = 0; i <= 10; ++i) val[i] = tomax(z, 3, 1, smin + step * static_cast<float>(i));
  int first = 0, last = 0;
  for (int i = 1; i <= 10; ++i) {
    if (val[i] > val[first]) first = last = i;
    else if (val[i] == val[first]) last = i;
  }
  ASSERT_GT(first, 0);
  ASSERT_LT(last, 10);
  ASSERT_LT(first, last);
  auto bracketed = [&](int k) {
    return bisect(smin + step * static_cast<float>(k - 1),
                  smin + step * static_cast<float>(k + 1), z, 3, 1);
  };
  EXPECT_EQ(bits(sequen(smax, smin, z, 3, 1)), bits(bracketed(first)));
  EXPECT_NE(bits(sequen(smax, smin, z, 3, 1)), bits(bracketed(last)));
}

TEST(Sequen, MinusInfinityNeverBeatsMinusInfinity) {
  // Every density value underflows: all scan values are minus infinity, the
  // first step is the bracket, and the halving ends on a NaN difference.
  series far(10, 1000.0f, 1);
  ASSERT_EQ(far.tmax(2.0f), -INFINITY);
  EXPECT_EQ(bits(far.seq(2.0f, 1.0f)), bits((1.1f + 1.0f) / 2.0f));
}

TEST(Sequen, NaNAtSigminIsNeverBeaten) {
  // At a scale of 0.0 the scaled density is infinity times 0.0.
  series r(30, 1.0f / std::sqrt(2.0f), 2);
  ASSERT_TRUE(std::isnan(r.tmax(0.0f)));
  float s = r.seq(2.0f, 0.0f);
  EXPECT_GT(s, 0.0f);
  EXPECT_LT(s, 0.2f);  // within the first step, not near the best scale 1.0
  EXPECT_NEAR(r.seq(2.0f, 0.1f), 1.0f, 1.0e-3f);
}

TEST(Bisect, ExactlyTwentyHalvings) {
  // Rising on [1, 2] with end values far apart: the lower end moves every
  // time, so the k-th midpoint is 2 - 2^-k.
  series r(1, 20.0f, 1);
  EXPECT_EQ(bits(r.bis(1.0f, 2.0f)), bits(2.0f - 0x1p-20f));
}

TEST(Bisect, StopsAtADifferenceOfOneMillionthOrLess) {
  // Gently rising on [1, 2]: the lower end moves to 2 - 2^-k until the end
  // values differ by 1.0E-6 or less, well before 20 halvings.
  const struct {
    float c;
  } cases[] = {{1.5f}, {1.45f}, {1.55f}, {1.6f}};
  for (const auto& c : cases) {
    series r(1, c.c, 1);
    float top = r.tmax(2.0f), h = 1.0f;
    int k = 0;
    float d = 0.0f;
    do {
      ++k;
      h = (2.0f + h) / 2.0f;
      d = ::fabsf(top - r.tmax(h));
    } while (d > 1.0e-6f);
    ASSERT_LT(k, 20) << c.c;
    ASSERT_GT(k, 3) << c.c;
    EXPECT_EQ(bits(r.bis(1.0f, 2.0f)), bits(h)) << c.c << " after " << k;
  }
}

TEST(Bisect, EqualEndValuesMoveTheUpperEnd) {
  // Two scales on either side of the best one, with equal log-likelihoods:
  // the first halving replaces the upper end, and what follows is the
  // halving of [s1, midpoint].
  const float z[3] = {0.0f, 1.0f, 0.0f};
  const float s1 = 0x1.6986d4p+0f, s2 = 0x1.6a8622p+0f, h = (s2 + s1) / 2.0f;
  ASSERT_EQ(bits(tomax(z, 3, 1, s1)), bits(tomax(z, 3, 1, s2)));
  ASSERT_GT(::fabsf(tomax(z, 3, 1, h) - tomax(z, 3, 1, s1)), 1.0e-6f);
  EXPECT_EQ(bits(bisect(s1, s2, z, 3, 1)), bits(bisect(s1, h, z, 3, 1)));
  EXPECT_NE(bits(bisect(s1, s2, z, 3, 1)), bits(bisect(h, s2, z, 3, 1)));
}

TEST(Sequen, BothFormsAgreeAndTsigIsTheSumAtTheScale) {
  // Cases where the scan's winner is known: the bracket is then fixed, and
  // the search must equal the halving of that bracket with both end values
  // computed afresh.  The second form must return the same scale and, in
  // tsig, the trimmed sum at it.
  const float nanz[5] = {1.0f, NAN, 0.5f, -0.3f, 1.0f};
  const float four[4] = {1.0f, 2.0f, 3.0f, 4.0f};
  series wide(40, 0.05f, 3), top(40, 3.0f, 3);
  const struct {
    const float* z;
    int nz, iq;
    float smin, smax;
    int istep;  // 0 or 10
  } cases[] = {
      {four, 4, 2, 0.5f, 2.0f, 0},             // empty range
      {four, 3, 2, 0.5f, 2.0f, 0},             // nz - 2*iq negative
      {four, 4, 2, 0.0f, 1.0f, 0},             // lower end replaced
      {four, 4, 2, -0.5f, 1.0f, 0},            // lower end replaced
      {wide.z.data(), wide.nz, 3, -0.2f, 2.0f, 0},   // NaN at sigmin
      {wide.z.data(), wide.nz, 3, 0.3f, 2.0f, 0},    // best below sigmin
      {wide.z.data(), wide.nz, 3, 0.7f, 0.7f, 0},    // equal limits
      {nanz, 5, 1, 0.5f, 2.0f, 0},             // NaN residual
      {top.z.data(), top.nz, 3, 0.3f, 0x1.6b8514p+1f, 10},  // best above sigmax
      {top.z.data(), top.nz, 3, 0.5f, 2.0f, 10},  // sigmax is the tenth scale
  };
  for (const auto& c : cases) {
    const float step = (c.smax - c.smin) / 10.0f;
    const float lo = c.istep == 0 ? c.smin : c.smax - step;
    const float hi = c.istep == 0 ? c.smin + step : c.smax;
    const float want = bisect(lo, hi, c.z, c.nz, c.iq);
    float tsig = -7.0f;
    const float got = sequen(c.smax, c.smin, c.z, c.nz, c.iq, tsig);
    EXPECT_EQ(bits(got), bits(want)) << c.smin << " " << c.smax;
    EXPECT_EQ(bits(sequen(c.smax, c.smin, c.z, c.nz, c.iq)), bits(got));
    EXPECT_EQ(bits(tsig), bits(tomax(c.z, c.nz, c.iq, got))) << c.smin;
  }
}
