// Truncated series of the reciprocal of a polynomial, causal and reversed.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "internal.h"

namespace {

// Comparing bit patterns tells +0.0 from -0.0 and lets a NaN equal itself, which == on floats does
// not.
std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

const float qnan = std::numeric_limits<float>::quiet_NaN();

// The NaN fill and the -1 are sentinels: an element or count that polyiv leaves unwritten fails
// the zero-tail or count checks.
struct Out {
  std::vector<float> ser = std::vector<float>(100, qnan);
  int ncoef = -1;
};

// f is a mutable reference because mode 2 works on it in place. It needs at least one coefficient,
// since the degree passed is its size less one.
Out run(int mode, std::vector<float>& f, int ncmxin = 100) {
  Out o;
  est::polyiv(mode, f.data(), static_cast<int>(f.size()) - 1,
              static_cast<int>(f.size()), o.ser.data(), ncmxin, 100,
              est::sertol, o.ncoef);
  return o;
}

// Every element after the last coefficient is +0.0, up to the array's end.
void expectZeroTail(const Out& o) {
  // A failed ASSERT leaves only this helper, so the calling test carries on.
  for (int k = o.ncoef + 1; k < 100; ++k)
    ASSERT_EQ(bits(o.ser[k]), bits(0.0f)) << "lag " << k;
}

}  // namespace

TEST(Polyiv, GeometricSeriesStopsAfterFirstNegligibleCoefficient) {
  // 0.5^24 is the first coefficient below 1e-7; 0.5^25 after it is kept.
  std::vector<float> f = {1.0f, -0.5f};
  Out o = run(1, f);
  EXPECT_EQ(o.ncoef, 25);
  for (int k = 0; k <= 25; ++k)
    EXPECT_EQ(bits(o.ser[k]), bits(std::ldexp(1.0f, -k))) << k;
  expectZeroTail(o);
}

TEST(Polyiv, DivergentSeriesRunsToTheCap) {
  std::vector<float> f = {1.0f, -2.0f};
  Out o = run(1, f);
  EXPECT_EQ(o.ncoef, 98);
  for (int k = 0; k <= 98; ++k)
    EXPECT_EQ(bits(o.ser[k]), bits(std::ldexp(1.0f, k))) << k;
  EXPECT_EQ(bits(o.ser[99]), bits(0.0f));

  std::vector<float> slow = {1.0f, -0.9f};
  // 0.9^98 is still about 3e-5, above the 1e-7 limit, so a convergent series can reach the cap
  // too.
  EXPECT_EQ(run(1, slow).ncoef, 98);
  // a NaN coefficient never counts as negligible
  std::vector<float> bad = {1.0f, qnan};
  Out n = run(1, bad);
  EXPECT_EQ(n.ncoef, 98);
  EXPECT_TRUE(std::isnan(n.ser[98]));
}

TEST(Polyiv, ZeroCoefficientsEndAfterDegreeNegligibleTerms) {
  struct Case {
    std::vector<float> f;
    int ncoef;
  };
  // Degree 1 needs one negligible lag and degree 2 needs two in a row; one further lag is kept,
  // giving 1 + 1 = 2 and 2 + 1 = 3.
  const Case cases[] = {{{1.0f, 0.0f}, 2}, {{1.0f, 0.0f, 0.0f}, 3}};
  for (Case k : cases) {
    Out o = run(1, k.f);
    EXPECT_EQ(o.ncoef, k.ncoef);
    EXPECT_EQ(o.ser[0], 1.0f);
    expectZeroTail(o);
  }
}

TEST(Polyiv, ReversedSeriesAndInPlaceRestore) {
  // root 0.5: the series of 1/(-2 + w) is -0.5^(k+1)
  std::vector<float> f = {1.0f, -2.0f};
  Out o = run(2, f);
  EXPECT_EQ(o.ncoef, 24);
  for (int k = 0; k <= 24; ++k)
    EXPECT_EQ(bits(o.ser[k]), bits(-std::ldexp(1.0f, -(k + 1)))) << k;
  expectZeroTail(o);
  EXPECT_EQ(bits(f[0]), bits(1.0f));
  EXPECT_EQ(bits(f[1]), bits(-2.0f));
}

TEST(Polyiv, RestoreCanMoveTheLastBitButNotTheLeadingCoefficient) {
  std::vector<float> f = {1.0f, 0.37f, 41.0f};
  run(2, f);
  // 1/41 has no exact float, and (1/41) * 41 rounds to the float just below 1, so f may not come
  // back bit for bit.
  EXPECT_EQ(bits(f[0]), bits(0.99999994f));
  EXPECT_EQ(bits(f[0]), bits(std::nextafter(1.0f, 0.0f)));
  EXPECT_EQ(bits(f[2]), bits(41.0f));
  EXPECT_NEAR(f[1], 0.37f, 1e-7f);
}

TEST(Polyiv, SingleCoefficientLimit) {
  struct Case {
    int mode;
    std::vector<float> f;
    float ser0;
  };
  // A cap of 1 leaves only lag 0: the reciprocal of the first coefficient in mode 1 and of the
  // last in mode 2, so -2 gives -0.5.
  const Case cases[] = {
      {1, {1.0f, -2.0f}, 1.0f},
      {2, {1.0f, -2.0f}, -0.5f},
      {1, {1.0f, 0.37f, 41.0f}, 1.0f},
      {2, {1.0f, 0.37f, 41.0f}, 1.0f / 41.0f},
  };
  for (Case k : cases) {
    Out o = run(k.mode, k.f, 1);
    EXPECT_EQ(o.ncoef, 0) << k.mode;
    EXPECT_EQ(bits(o.ser[0]), bits(k.ser0)) << k.mode;
    expectZeroTail(o);
  }
}

TEST(Polyiv, DegreeZeroCopiesTheConstant) {
  for (int mode : {1, 2}) {
    for (float c : {1.0f, 3.0f}) {
      std::vector<float> f = {c};
      Out o = run(mode, f);
      EXPECT_EQ(o.ncoef, 0);
      // The constant itself is stored, not its reciprocal: 3 gives 3, not 1/3.
      EXPECT_EQ(o.ser[0], c);
      expectZeroTail(o);
      EXPECT_EQ(f[0], c);
    }
  }
}
