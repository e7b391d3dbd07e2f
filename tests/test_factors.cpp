// Polynomial products and the split of a root list into inside and outside
// factors.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "internal.h"

using est::cfloat;

namespace {

// Comparing bits separates 0.0 from -0.0, which EXPECT_EQ on floats treats as equal.
std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

const float qnan = std::numeric_limits<float>::quiet_NaN();

}  // namespace

// Coefficients are stored constant term first, and each result sums the products whose indices add
// up to its own. For {1,2} times {3,4,5} that gives 3, 4+6 = 10, 5+8 = 13 and 2*5 = 10.
TEST(Pmult, ProductAndDegrees) {
  struct Case {
    std::vector<float> a, b, c;
  };
  const Case cases[] = {
      {{1.0f, 2.0f}, {3.0f, 4.0f, 5.0f}, {3.0f, 10.0f, 13.0f, 10.0f}},
      {{2.0f}, {3.0f, -1.0f}, {6.0f, -2.0f}},
      {{1.0f, -0.5f}, {1.0f}, {1.0f, -0.5f}},
      {{-1.5f}, {4.0f}, {-6.0f}},
  };
  for (const Case& k : cases) {
    // pmult takes degrees, not lengths, so a lone constant has degree 0.
    const int na = static_cast<int>(k.a.size()) - 1;
    const int nb = static_cast<int>(k.b.size()) - 1;
    std::vector<float> c(k.c.size() + 2, 99.0f);
    est::pmult(k.a.data(), na, k.b.data(), nb, c.data(), 8);
    for (std::size_t i = 0; i < k.c.size(); ++i) EXPECT_EQ(c[i], k.c[i]) << i;
    // nothing past the product's degree is written
    EXPECT_EQ(c[k.c.size()], 99.0f);
  }
}

TEST(Pmult, TermsAddInAscendingOrderOfTheSecondFactor) {
  // coefficient of z^2: 0.0 + 1*1 + 1e4*1e4 + 1*(-1e8) = 0 in this order;
  // any other order that starts from the last term would give 1.0
  const float a[] = {1.0f, 1.0e4f, 1.0f};
  const float b[] = {1.0f, 1.0e4f, -1.0e8f};
  float c[5];
  est::pmult(a, 2, b, 2, c, 5);
  // Floats near 1e8 are 8 apart, so 1 + 1e8 rounds to 1e8 and the final -1e8 leaves exactly
  // positive zero.
  EXPECT_EQ(bits(c[2]), bits(0.0f));
  EXPECT_EQ(c[1], 2.0e4f);
  EXPECT_EQ(c[4], -1.0e8f);
}

TEST(Pmulti, ReplacesSecondFactorInPlace) {
  const float a[] = {1.0f, 2.0f};
  // The product has degree 1+2 = 3, so b needs four places although its input fills three; the 77
  // must give way to 2*5 = 10.
  float b[4] = {3.0f, 4.0f, 5.0f, 77.0f};
  float work[4] = {};
  est::pmulti(a, 1, b, 2, 4, work);
  const float want[] = {3.0f, 10.0f, 13.0f, 10.0f};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(b[i], want[i]) << i;
}

namespace {

// One root list and the two polynomials expected from it. A real root r contributes the factor 1 -
// z/r; a complex pair contributes 1 - 2*Re(r)/|r|^2*z + z^2/|r|^2, so 1+i and 1-i give 1 - z +
// 0.5z^2.
struct Split {
  const char* name;
  std::vector<cfloat> roots;
  std::vector<float> in, out;  // expected factors, constant term first
  float tol;                   // 0: exact
};

void expectPoly(const float* got, const std::vector<float>& want, float tol,
                const char* name) {
  for (std::size_t i = 0; i < want.size(); ++i) {
    // NaN is tested first because it is unequal to itself and its bit pattern is not fixed, so
    // neither of the other comparisons would do.
    if (std::isnan(want[i])) {
      EXPECT_TRUE(std::isnan(got[i])) << name << " " << i;
    } else if (tol == 0.0f) {
      EXPECT_EQ(bits(got[i]), bits(want[i])) << name << " " << i;
    } else {
      EXPECT_NEAR(got[i], want[i], tol) << name << " " << i;
    }
  }
}

}  // namespace

// A modulus above one sends a root to the outside factor; anything else, NaN included, goes
// inside. An imaginary part of at least 1e-6 makes the root consume the next entry too, which is
// why {2, 1e-6} followed by 4 gives 1 - z + 0.25z^2 with no trace of the 4.
TEST(Oroots, SplitsByModulus) {
  const Split cases[] = {
      {"modulus exactly one goes inside", {{-1.0f, 0.0f}}, {1.0f, 1.0f},
       {1.0f}, 0.0f},
      {"real root outside", {{2.0f, 0.0f}}, {1.0f}, {1.0f, -0.5f}, 0.0f},
      {"real roots on both sides", {{0.5f, 0.0f}, {2.0f, 0.0f}}, {1.0f, -2.0f},
       {1.0f, -0.5f}, 0.0f},
      {"complex pair outside", {{1.0f, 1.0f}, {1.0f, -1.0f}}, {1.0f},
       {1.0f, -1.0f, 0.5f}, 1e-6f},
      {"complex pair inside", {{0.5f, 0.5f}, {0.5f, -0.5f}},
       {1.0f, -2.0f, 2.0f}, {1.0f}, 1e-5f},
      {"pair and real roots mixed",
       {{0.5f, 0.5f}, {0.5f, -0.5f}, {2.0f, 0.0f}, {-0.5f, 0.0f}},
       {1.0f, 0.0f, -2.0f, 4.0f}, {1.0f, -0.5f}, 1e-5f},
      {"NaN modulus goes inside", {{qnan, 0.0f}, {4.0f, 0.0f}}, {1.0f, qnan},
       {1.0f, -0.25f}, 0.0f},
      // an imaginary part below 1e-6 is a real root: both entries are read
      {"tiny imaginary part is real", {{2.0f, 9e-7f}, {4.0f, 0.0f}}, {},
       {1.0f, -0.75f, 0.125f}, 1e-7f},
      // at 1e-6 the root is taken with its (unread) partner as a pair
      {"imaginary part 1e-6 starts a pair", {{2.0f, 1e-6f}, {4.0f, 0.0f}},
       {}, {1.0f, -1.0f, 0.25f}, 1e-7f},
      {"tiny pair as two real factors", {{2.0f, 5e-7f}, {2.0f, -5e-7f}}, {},
       {1.0f, -1.0f, 0.25f}, 1e-7f},
  };
  for (const Split& k : cases) {
    const int ndeg = static_cast<int>(k.roots.size());
    std::vector<float> pin(8, 55.0f), pout(8, 55.0f), work(8);
    std::vector<cfloat> rtin(8), rtout(8);
    // Starting at -1, which is no valid degree, shows that oroots sets both degrees itself, even
    // when one side receives no roots.
    int nin = -1, nout = -1;
    est::oroots(k.roots.data(), ndeg, pin.data(), nin, pout.data(), nout, 8,
                work.data(), rtin.data(), rtout.data());
    // An empty list in the table stands for the constant polynomial 1, the product of no factors,
    // whose degree is 0.
    const std::vector<float> in = k.in.empty() ? std::vector<float>{1.0f}
                                               : k.in;
    EXPECT_EQ(nin, static_cast<int>(in.size()) - 1) << k.name;
    EXPECT_EQ(nout, static_cast<int>(k.out.size()) - 1) << k.name;
    expectPoly(pin.data(), in, k.tol, k.name);
    expectPoly(pout.data(), k.out, k.tol, k.name);
  }
}

TEST(Oroots, RealRootUsesTheComplexReciprocal) {
  // 1 - z/r with the real part of (1+0i)/r: for r = (1e-3, 9e-7) that is
  // 1e-3/(1e-6 + 8.1e-13), about 999.9992, not 1/Re r = 1000
  const cfloat r[] = {{1.0e-3f, 9e-7f}};
  float pin[2], pout[2], work[2];
  cfloat rtin[1], rtout[1];
  int nin, nout;
  est::oroots(r, 1, pin, nin, pout, nout, 2, work, rtin, rtout);
  const cfloat q = cfloat(1.0f, 0.0f) / r[0];
  // This stops the test if the root was not put inside, because pin is uninitialised and pin[1]
  // would then have no expected meaning.
  ASSERT_EQ(nin, 1);
  EXPECT_EQ(bits(pin[1]), bits(-q.real()));
  EXPECT_NEAR(pin[1], -999.9992f, 2e-4f);
  EXPECT_NE(pin[1], -(1.0f / r[0].real()));
}

// Roots 0.25 and 0.5 go inside, 3 and -2 outside; each list keeps the relative order of the input
// and is packed from index 0.
TEST(Oroots, ListsKeepTheOrderOfTheRoots) {
  const cfloat r[] = {{3.0f, 0.0f}, {0.25f, 0.0f}, {-2.0f, 0.0f}, {0.5f, 0.0f}};
  float pin[5], pout[5], work[5];
  cfloat rtin[4], rtout[4];
  int nin, nout;
  est::oroots(r, 4, pin, nin, pout, nout, 5, work, rtin, rtout);
  ASSERT_EQ(nin, 2);
  ASSERT_EQ(nout, 2);
  EXPECT_EQ(rtin[0], r[1]);
  EXPECT_EQ(rtin[1], r[3]);
  EXPECT_EQ(rtout[0], r[0]);
  EXPECT_EQ(rtout[1], r[2]);
}

TEST(Oroots, SecondCallLeavesNoTraceOfTheFirst) {
  float pin[6], pout[6], work[6];
  cfloat rtin[5], rtout[5];
  int nin, nout;
  const cfloat first[] = {{0.5f, 0.5f}, {0.5f, -0.5f}, {0.25f, 0.0f}};
  est::oroots(first, 3, pin, nin, pout, nout, 6, work, rtin, rtout);
  ASSERT_EQ(nin, 3);
  const cfloat second[] = {{2.0f, 0.0f}, {4.0f, 0.0f}, {-4.0f, 0.0f}};
  est::oroots(second, 3, pin, nin, pout, nout, 6, work, rtin, rtout);
  EXPECT_EQ(nin, 0);
  EXPECT_EQ(nout, 3);
  // The first call leaves pin near 1 - 6z + 10z^2 - 8z^3. With no inside roots in the second, the
  // coefficients above degree 0 must be cleared to positive zero, not just ignored because nin is
  // 0.
  const float wantIn[] = {1.0f, 0.0f, 0.0f};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bits(pin[i]), bits(wantIn[i])) << i;
  // (1 - z/2)(1 - z/4)(1 + z/4)
  const float wantOut[] = {1.0f, -0.5f, -0.0625f, 0.03125f};
  // The product is (1 - z/2)(1 - z^2/16). Its coefficients are sums of powers of two that a float
  // holds exactly, so exact equality is fair here.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pout[i], wantOut[i]) << i;
}
