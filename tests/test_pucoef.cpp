// The four factor polynomials of a coefficient point.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "internal.h"

using est::cfloat;

namespace {

// Checks est::pucoef, which splits the AR and MA polynomials of a point into factors by where
// their roots lie. A point lists p AR coefficients and then q MA ones, each polynomial having the
// constant term 1; roots inside or on the unit circle go to pi and ti, those outside to po and to.
// Factors owns the output and scratch arrays, and run() can be repeated on one object to see what
// carries over between points.
std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// The factor arrays and work slices of one model, each exactly as long as
// the workspace makes it (p+q+1 elements).
struct Factors {
  // np is declared ahead of the vectors because members are initialised in declaration order and
  // the vector sizes use it.
  int p, q, np;
  std::vector<float> pi, po, ti, to, rcoeff, pmwork, rqwork;
  std::vector<cfloat> rootp, rootq, rtin, rtout;
  int npi = -1, npo = -1, nti = -1, nto = -1;

  // The 9.0f fill and the degrees of -1 make outputs that pucoef leaves unwritten stand out.
  Factors(int p_, int q_)
      : p(p_), q(q_), np(p_ + q_ + 1), pi(np, 9.0f), po(np, 9.0f),
        ti(np, 9.0f), to(np, 9.0f), rcoeff(np), pmwork(np),
        rqwork(np * (np + 2)), rootp(np), rootq(np), rtin(np), rtout(np) {}

  // ndim as the objective passes it (p+q) unless given
  int run(const std::vector<float>& point, int ndim = -1) {
    if (ndim < 0) ndim = p + q;
    return est::pucoef(point.data(), p, q, pi.data(), npi, po.data(), npo,
                       ti.data(), nti, to.data(), nto, ndim, rcoeff.data(),
                       pmwork.data(), rootp.data(), rootq.data(), rtin.data(),
                       rtout.data(), rqwork.data());
  }
};

// Compares the degree first, then the coefficients. A tol of zero demands equal bits, which also
// tells 0.0 from -0.0. A degree mismatch ends just this function, not the calling test.
void expectPoly(const std::vector<float>& got, int deg,
                const std::vector<float>& want, float tol, const char* what) {
  ASSERT_EQ(deg, static_cast<int>(want.size()) - 1) << what;
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (tol == 0.0f)
      EXPECT_EQ(bits(got[i]), bits(want[i])) << what << " " << i;
    else
      EXPECT_NEAR(got[i], want[i], tol) << what << " " << i;
  }
}

}  // namespace

TEST(Pucoef, FactorsOfThePoint) {
  struct Case {
    const char* name;
    int p, q;
    std::vector<float> point;
    std::vector<float> pi, po, ti, to;
    float tol;
  };
  // With roots 0.5 and 2, 1 - 2.5z + z^2 = (1 - 2z)(1 - 0.5z), so pi is {1, -2} and po is {1,
  // -0.5}. The pair 0.5+-0.5i has modulus 0.707, so both roots go to pi as 1 - 2z + 2z^2. A side
  // without roots is the constant 1, of degree 0.
  const Case cases[] = {
      {"no AR, no MA", 0, 0, {}, {1.0f}, {1.0f}, {1.0f}, {1.0f}, 0.0f},
      {"AR root 2 outside", 1, 0, {-0.5f}, {1.0f}, {1.0f, -0.5f}, {1.0f},
       {1.0f}, 0.0f},
      {"AR root 0.5 inside", 1, 0, {-2.0f}, {1.0f, -2.0f}, {1.0f}, {1.0f},
       {1.0f}, 0.0f},
      {"AR root -1 on the circle", 1, 0, {1.0f}, {1.0f, 1.0f}, {1.0f}, {1.0f},
       {1.0f}, 0.0f},
      {"MA only", 0, 1, {-2.0f}, {1.0f}, {1.0f}, {1.0f, -2.0f}, {1.0f}, 0.0f},
      {"AR real roots 0.5 and 2", 2, 0, {-2.5f, 1.0f}, {1.0f, -2.0f},
       {1.0f, -0.5f}, {1.0f}, {1.0f}, 1e-6f},
      {"AR pair 1+-i outside", 2, 0, {-1.0f, 0.5f}, {1.0f},
       {1.0f, -1.0f, 0.5f}, {1.0f}, {1.0f}, 1e-6f},
      {"AR pair 0.5+-0.5i inside", 2, 0, {-2.0f, 2.0f}, {1.0f, -2.0f, 2.0f},
       {1.0f}, {1.0f}, {1.0f}, 1e-5f},
      {"AR then MA from the point", 1, 2, {-0.5f, -2.0f, 2.0f}, {1.0f},
       {1.0f, -0.5f}, {1.0f, -2.0f, 2.0f}, {1.0f}, 1e-5f},
      {"MA real roots both sides", 1, 2, {-2.0f, -2.5f, 1.0f},
       {1.0f, -2.0f}, {1.0f}, {1.0f, -2.0f}, {1.0f, -0.5f}, 1e-6f},
  };
  for (const Case& k : cases) {
    // Both lengths must give the same factors; the arrays hold p + q + 1 elements, so the larger
    // one still fits.
    for (int ndim : {k.p + k.q, k.p + k.q + 1}) {
      Factors f(k.p, k.q);
      EXPECT_EQ(f.run(k.point, ndim), 0) << k.name;
      expectPoly(f.pi, f.npi, k.pi, k.tol, k.name);
      expectPoly(f.po, f.npo, k.po, k.tol, k.name);
      expectPoly(f.ti, f.nti, k.ti, k.tol, k.name);
      expectPoly(f.to, f.nto, k.to, k.tol, k.name);
    }
  }
}

TEST(Pucoef, FactorsMultiplyBackToThePolynomials) {
  const std::vector<float> point = {0.3f,  -1.9f, 0.2f, 1.6f,
                                    -0.7f, 2.4f,  0.5f};
  Factors f(4, 3);
  ASSERT_EQ(f.run(point), 0);
  ASSERT_EQ(f.npi + f.npo, 4);
  ASSERT_EQ(f.nti + f.nto, 3);
  float prod[8];
  est::pmult(f.pi.data(), f.npi, f.po.data(), f.npo, prod, 8);
  EXPECT_EQ(prod[0], 1.0f);
  for (int k = 1; k <= 4; ++k) EXPECT_NEAR(prod[k], point[k - 1], 1e-5f);
  est::pmult(f.ti.data(), f.nti, f.to.data(), f.nto, prod, 8);
  EXPECT_EQ(prod[0], 1.0f);
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(prod[k], point[3 + k], 1e-5f);
}

TEST(Pucoef, SecondPointLeavesNoTraceOfTheFirst) {
  Factors f(2, 2);
  // This point has an AR pair inside and MA roots 0.5 and 2. The next one puts both pairs at 1+-i,
  // outside, so pi and ti must shrink to 1 with zeros where the old coefficients were.
  ASSERT_EQ(f.run({-2.0f, 2.0f, -2.5f, 1.0f}), 0);
  ASSERT_EQ(f.npi, 2);
  ASSERT_EQ(f.nti, 1);
  ASSERT_EQ(f.run({-1.0f, 0.5f, -1.0f, 0.5f}), 0);
  EXPECT_EQ(f.npi, 0);
  EXPECT_EQ(f.nti, 0);
  const int ndim = 4;
  for (int k = 1; k < ndim; ++k) {
    EXPECT_EQ(bits(f.pi[k]), bits(0.0f)) << k;
    EXPECT_EQ(bits(f.ti[k]), bits(0.0f)) << k;
  }
  EXPECT_EQ(f.pi[0], 1.0f);
  EXPECT_EQ(f.ti[0], 1.0f);
  EXPECT_NEAR(f.po[2], 0.5f, 1e-6f);
  EXPECT_NEAR(f.to[2], 0.5f, 1e-6f);
}

TEST(Pucoef, RootFinderStatusesAreCombined) {
  // a zero last coefficient fails that polynomial's root finding; the
  // roots of the previous point are split again
  struct Case {
    std::vector<float> point;
    int status;
  };
  // A failed AR polynomial reports 2, a failed MA one 20, and both together the sum, 22. When just
  // one fails, the other has the same coefficients as in the first run, so all four factors can be
  // compared with the saved ones.
  const Case cases[] = {
      {{-2.5f, 0.0f, -0.5f}, 2},
      {{-2.5f, 1.0f, -0.0f}, 20},
      {{0.3f, 0.0f, 0.0f}, 22},
  };
  for (const Case& k : cases) {
    Factors f(2, 1);
    ASSERT_EQ(f.run({-2.5f, 1.0f, -0.5f}), 0);
    const std::vector<float> pi = f.pi, po = f.po, ti = f.ti, to = f.to;
    EXPECT_EQ(f.run(k.point), k.status);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(bits(f.pi[i]), bits(pi[i])) << k.status << " " << i;
      EXPECT_EQ(bits(f.po[i]), bits(po[i])) << k.status << " " << i;
    }
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(bits(f.ti[i]), bits(ti[i])) << k.status << " " << i;
      EXPECT_EQ(bits(f.to[i]), bits(to[i])) << k.status << " " << i;
    }
  }
}
