// Roots of real polynomials through the companion matrix and the
// double-shift QR eigenvalue routine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include "internal.h"

using est::cfloat;
using est::rpqr79;

namespace {

const cfloat sentinel(-7.25f, 3.5f);

}  // namespace

TEST(Roots, DegreeZeroWritesNothing) {
  const float rcoeff[] = {4.0f};
  cfloat zroot[1] = {sentinel};
  float rqwork[1] = {9.0f};
  int ierr = -1;
  rpqr79(0, rcoeff, zroot, ierr, rqwork);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(zroot[0], sentinel);
  EXPECT_EQ(rqwork[0], 9.0f);
}

TEST(Roots, DegreeOneIsATrueDivision) {
  struct Case {
    float a, b, root;
  };
  const Case cases[] = {
      {2.0f, 1.0f, -0.5f},
      {3.0f, -1.0f, 1.0f / 3.0f},  // quotient, not 1.0 * (1/3)
      {-4.0f, 2.0f, 0.5f},
  };
  for (const Case& c : cases) {
    const float rcoeff[] = {c.a, c.b};
    cfloat zroot[1] = {sentinel};
    float rqwork[3] = {9.0f, 9.0f, 9.0f};
    int ierr = -1;
    rpqr79(1, rcoeff, zroot, ierr, rqwork);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(zroot[0].real(), c.root) << c.a << " " << c.b;
    EXPECT_EQ(zroot[0].imag(), 0.0f);
    EXPECT_EQ(rqwork[0], 9.0f);  // work array untouched
  }
}

TEST(Roots, RejectedInputLeavesRootsUntouched) {
  struct Case {
    int ndeg;
    float lead;
    int ierr;
  };
  const Case cases[] = {
      {2, 0.0f, 2}, {2, -0.0f, 2}, {0, 0.0f, 2}, {1, -0.0f, 2},
      {-1, 0.0f, 2},  // the zero lead is tested before the degree
      {-1, 1.0f, 3}, {-5, -2.0f, 3},
  };
  for (const Case& c : cases) {
    const float rcoeff[] = {c.lead, 1.0f, 1.0f};
    cfloat zroot[2] = {sentinel, sentinel};
    float rqwork[8] = {};
    int ierr = -1;
    rpqr79(c.ndeg, rcoeff, zroot, ierr, rqwork);
    EXPECT_EQ(ierr, c.ierr) << c.ndeg << " " << c.lead;
    EXPECT_EQ(zroot[0], sentinel);
    EXPECT_EQ(zroot[1], sentinel);
  }
}

TEST(Roots, RealPairInStorageOrder) {
  const float rcoeff[] = {1.0f, -3.0f, 2.0f};
  cfloat zroot[2];
  float rqwork[8];
  int ierr = -1;
  rpqr79(2, rcoeff, zroot, ierr, rqwork);
  ASSERT_EQ(ierr, 0);
  EXPECT_EQ(zroot[0], cfloat(2.0f, 0.0f));
  EXPECT_EQ(zroot[1], cfloat(1.0f, 0.0f));
}

TEST(Roots, ComplexPairPositiveImaginaryFirst) {
  const float rcoeff[] = {2.0f, 3.0f, 4.0f};
  cfloat zroot[2];
  float rqwork[8];
  int ierr = -1;
  rpqr79(2, rcoeff, zroot, ierr, rqwork);
  ASSERT_EQ(ierr, 0);
  EXPECT_EQ(zroot[0].real(), -0.75f);
  EXPECT_EQ(zroot[1].real(), -0.75f);
  EXPECT_FLOAT_EQ(zroot[0].imag(), 1.19895792f);
  EXPECT_EQ(zroot[1].imag(), -zroot[0].imag());
}

// A 2 x 2 companion matrix deflates without a QR step, so the work array
// still shows the matrix (column by column) next to the eigenvalues.  The
// first row is each coefficient times the rounded reciprocal of the leading
// one: 5.0 * (1/3.0) gives -1.66666675 where 5.0/3.0 would give -1.66666663.
TEST(Roots, CompanionMatrixAndWorkLayout) {
  struct Case {
    float rcoeff[3];
    float work[8];  // h11 h21 h12 h22, real parts, imaginary parts
  };
  const float im = ::sqrtf(1.4375f);
  const Case cases[] = {
      {{1.0f, -3.0f, 2.0f}, {3.0f, 1.0f, -2.0f, 0.0f, 2.0f, 1.0f, 0.0f, 0.0f}},
      {{2.0f, 3.0f, 4.0f},
       {-1.5f, 1.0f, -2.0f, 0.0f, -0.75f, -0.75f, im, -im}},
      {{3.0f, 5.0f, 0.0f},
       {-1.66666675f, 1.0f, 0.0f, 0.0f, -1.66666675f, 0.0f, 0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    cfloat zroot[2];
    float rqwork[8];
    std::fill(rqwork, rqwork + 8, 9.0f);
    int ierr = -1;
    rpqr79(2, c.rcoeff, zroot, ierr, rqwork);
    ASSERT_EQ(ierr, 0);
    for (int k = 0; k < 8; ++k)
      EXPECT_EQ(rqwork[k], c.work[k]) << c.rcoeff[1] << " element " << k + 1;
    EXPECT_EQ(zroot[0], cfloat(c.work[4], c.work[6]));
    EXPECT_EQ(zroot[1], cfloat(c.work[5], c.work[7]));
  }
  EXPECT_NE(-1.66666675f, -(5.0f / 3.0f));
}

// ---- cross-check against a double-precision eigenvalue solver ----

extern "C" void dgeev_(const char* jobvl, const char* jobvr, const int* n,
                       double* a, const int* lda, double* wr, double* wi,
                       double* vl, const int* ldvl, double* vr,
                       const int* ldvr, double* work, const int* lwork,
                       int* info, std::size_t, std::size_t);

namespace {

// Uniform value in [0, 1) from 24 bits of the generator.
double uniform(std::mt19937& g) {
  return static_cast<double>(g() >> 8) * 0x1p-24;
}

// A polynomial of degree n, highest power first, with well-separated roots:
// moduli in [0.3, 3], complex ones away from the real axis, every two roots
// (conjugates included) at least a quarter of the larger modulus apart.
std::vector<float> separated_polynomial(std::mt19937& g, int n) {
  std::vector<std::complex<double>> roots;
  auto fits = [&](std::complex<double> r) {
    for (const auto& o : roots)
      if (std::abs(r - o) < 0.25 * std::max(std::abs(r), std::abs(o)))
        return false;
    return true;
  };
  while (static_cast<int>(roots.size()) < n) {
    const double mod = 0.3 * std::pow(10.0, uniform(g));
    const bool pair = static_cast<int>(roots.size()) + 2 <= n &&
                      uniform(g) < 0.6;
    if (pair) {
      const double ang = 0.15 + uniform(g) * (3.14159265 - 0.3);
      const auto r = std::polar(mod, ang);
      if (!fits(r) || std::abs(r - std::conj(r)) < 0.25 * mod) continue;
      roots.push_back(r);
      roots.push_back(std::conj(r));
    } else {
      const auto r = std::complex<double>(uniform(g) < 0.5 ? -mod : mod, 0.0);
      if (fits(r)) roots.push_back(r);
    }
  }
  const double lead = (uniform(g) < 0.5 ? -1.0 : 1.0) * (0.5 + 1.5 * uniform(g));
  std::vector<std::complex<double>> c{lead};
  for (const auto& r : roots) {
    c.push_back(0.0);
    for (std::size_t i = c.size() - 1; i >= 1; --i) c[i] -= r * c[i - 1];
  }
  std::vector<float> f;
  for (const auto& v : c) f.push_back(static_cast<float>(v.real()));
  return f;
}

// Roots of the float polynomial, as eigenvalues of its companion matrix in
// double precision, each with the first-order bound on how far a backward
// stable single-precision solver may move it: the eigenvalue's condition
// number times a perturbation of 16*n units of roundoff of the matrix norm.
struct reference {
  std::complex<double> root;
  double bound;
};

std::vector<reference> reference_roots(const std::vector<float>& c) {
  const int n = static_cast<int>(c.size()) - 1;
  std::vector<double> a(n * n, 0.0), wr(n), wi(n), vl(n * n), vr(n * n),
      work(8 * n);
  for (int k = 0; k < n; ++k) {
    a[k * n] = -(static_cast<double>(c[k + 1]) / c[0]);
    if (k + 1 < n) a[k * n + k + 1] = 1.0;
  }
  double fro = 0.0;
  for (double v : a) fro += v * v;
  fro = std::sqrt(fro);
  const int lwork = 8 * n;
  int info = -1;
  dgeev_("V", "V", &n, a.data(), &n, wr.data(), wi.data(), vl.data(), &n,
         vr.data(), &n, work.data(), &lwork, &info, 1, 1);
  EXPECT_EQ(info, 0);
  std::vector<reference> r;
  for (int k = 0; k < n; ++k) {
    // Unit left and right eigenvectors; a complex pair shares the columns
    // k, k+1 as real and imaginary parts.
    const int re = (wi[k] < 0.0) ? k - 1 : k;
    const double sg = (wi[k] < 0.0) ? -1.0 : 1.0;
    std::complex<double> dot = 0.0;
    for (int i = 0; i < n; ++i) {
      std::complex<double> u(vl[re * n + i], 0.0), v(vr[re * n + i], 0.0);
      if (wi[k] != 0.0)
        u.imag(sg * vl[(re + 1) * n + i]), v.imag(sg * vr[(re + 1) * n + i]);
      dot += std::conj(u) * v;
    }
    const double cond = 1.0 / std::abs(dot);
    r.push_back({{wr[k], wi[k]}, cond * 16.0 * n * 0x1p-24 * fro});
  }
  return r;
}

// Roots of c found by rpqr79 checked against the reference: status 0,
// complex pairs adjacent as exact conjugates with the positive imaginary
// part first, and the same multiset of roots (each reference root takes the
// nearest root not yet taken, which must lie within the root's bound).
// Returns the largest error as a fraction of its bound.
double check_roots(const std::vector<float>& c, int trial) {
  const int n = static_cast<int>(c.size()) - 1;
  std::vector<cfloat> z(n);
  std::vector<float> work(n * n + 2 * n);
  int ierr = -1;
  rpqr79(n, c.data(), z.data(), ierr, work.data());
  EXPECT_EQ(ierr, 0) << "trial " << trial;
  if (ierr != 0) return 0.0;

  for (int k = 0; k < n; ++k) {
    if (z[k].imag() == 0.0f) continue;
    EXPECT_LT(k + 1, n) << "trial " << trial;
    if (k + 1 >= n) break;
    EXPECT_GT(z[k].imag(), 0.0f) << "trial " << trial << " root " << k;
    EXPECT_EQ(z[k + 1], std::conj(z[k])) << "trial " << trial;
    ++k;
  }

  double worst = 0.0;
  std::vector<bool> taken(n, false);
  for (const reference& r : reference_roots(c)) {
    int best = -1;
    double dist = 0.0;
    for (int k = 0; k < n; ++k) {
      const double d = std::abs(std::complex<double>(z[k]) - r.root);
      if (!taken[k] && (best < 0 || d < dist)) best = k, dist = d;
    }
    taken[best] = true;
    worst = std::max(worst, dist / r.bound);
    EXPECT_LE(dist, r.bound) << "trial " << trial << " root " << r.root;
  }
  return worst;
}

}  // namespace

TEST(Roots, AgreeWithDoublePrecisionEigenvalues) {
  std::mt19937 g(20240611u);
  double worst = 0.0;
  for (int trial = 0; trial < 400; ++trial) {
    const int n = 1 + trial % 14;
    worst = std::max(worst, check_roots(separated_polynomial(g, n), trial));
  }
  std::printf("worst error / bound %.3g\n", worst);
}

// z^n - 1 and z^n + 1 have a cyclic companion matrix on which the ordinary
// shifts are all zero and a QR step changes nothing: only the exceptional
// shifts get the iteration going.
TEST(Roots, UnitRootsNeedTheExceptionalShift) {
  for (int n = 3; n <= 12; ++n) {
    for (float c0 : {-1.0f, 1.0f}) {
      std::vector<float> c(n + 1, 0.0f);
      c[0] = 1.0f;
      c[n] = c0;
      check_roots(c, n * 10 + (c0 > 0));
    }
  }
}

TEST(Roots, UnsettledIterationLeavesRootsUntouched) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> cases[] = {
      {1.0f, nan, 1.0f, 1.0f},
      {1.0f, 0.5f, -2.0f, nan, 0.25f, 1.0f},
  };
  for (const auto& c : cases) {
    const int n = static_cast<int>(c.size()) - 1;
    std::vector<cfloat> z(n, sentinel);
    std::vector<float> work(n * n + 2 * n);
    int ierr = -1;
    rpqr79(n, c.data(), z.data(), ierr, work.data());
    EXPECT_EQ(ierr, 1) << "degree " << n;
    for (const cfloat& v : z) EXPECT_EQ(v, sentinel);
  }
}
