// Covariance of the estimates: selection of the non-zero estimates, the
// inverse of the information matrix, the delta method and the divisor.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "internal.h"

namespace {

// A model given by its four factor polynomials (constant term 1.0 first).
struct model {
  std::vector<float> pi, po, ti, to;  // coefpi, coefpo, coefti, coefto
  int npi() const { return static_cast<int>(pi.size()) - 1; }
  int npo() const { return static_cast<int>(po.size()) - 1; }
  int nti() const { return static_cast<int>(ti.size()) - 1; }
  int nto() const { return static_cast<int>(to.size()) - 1; }
  int p() const { return npi() + npo(); }
  int q() const { return nti() + nto(); }
  int nparm() const { return p() + q() + 1; }
};

// Storage of one covar call, laid out as the caller lays it out.
struct run {
  int nparm, nnzc = -7;
  std::vector<float> coef, eta, stdev, covest, pi, po, ti, to;
  std::vector<float> series;  // four series of lags 0..100
  std::vector<float> work;    // eight matrices nparm x nparm
  explicit run(const model& m) : nparm(m.nparm()) {
    const int n2 = nparm * nparm;
    coef.assign(nparm, 0.5f);
    eta.assign(nparm, 777.0f);
    stdev.assign(nparm, 777.0f);
    covest.assign(n2, 777.0f);
    auto pad = [&](const std::vector<float>& f) {
      std::vector<float> a(nparm, 0.0f);
      for (size_t i = 0; i < f.size(); ++i) a[i] = f[i];
      return a;
    };
    pi = pad(m.pi), po = pad(m.po), ti = pad(m.ti), to = pad(m.to);
    series.assign(4 * 101, -5.0f);
    work.assign(8 * n2, -5.0f);
  }
  float* mat(int k) { return work.data() + k * nparm * nparm; }
  float* rjac() { return mat(1); }
  float* finv() { return mat(6); }
  void call(const model& m, float c1, float c2, int nx) {
    const int iq = static_cast<int>(::sqrtf(static_cast<float>(nx)));
    float* s = series.data();
    est::covar(c1, c2, coef.data(), m.p(), m.q(), 100, 1.0e-7f, nx, iq, nparm,
               eta.data(), covest.data(), stdev.data(), nnzc, m.npi(), m.npo(),
               m.nti(), m.nto(), pi.data(), po.data(), ti.data(), to.data(), s,
               s + 101, s + 202, s + 303, mat(0), mat(1), mat(2), mat(3),
               mat(4), mat(5), mat(6), mat(7));
  }
  float cov(int i, int j) const { return covest[(i - 1) + (j - 1) * nparm]; }
};

// ---- independent double-precision computation ----

using dvec = std::vector<double>;
using dmat = std::vector<dvec>;
constexpr int nlag = 400;

// Causal series of 1/f(z): y(k), k = 0..nlag-1.
dvec causal(const std::vector<float>& f) {
  dvec y(nlag, 0.0);
  y[0] = 1.0;
  for (int k = 1; k < nlag; ++k)
    for (size_t i = 1; i < f.size() && i <= static_cast<size_t>(k); ++i)
      y[k] -= f[i] * y[k - i];
  return y;
}

// Coefficients of z^-k of 1/f(z) expanded in powers of 1/z, k = 0..nlag-1;
// zero below the degree.
dvec anticausal(const std::vector<float>& f) {
  const int d = static_cast<int>(f.size()) - 1;
  dvec y(nlag, 0.0);
  if (d == 0) return y;
  // 1/f(z) = z^-d / g(1/z), g(w) = f(d) + f(d-1) w + ... + f(0) w^d.
  dvec g(nlag - d, 0.0);
  for (int m = 0; m < nlag - d; ++m) {
    double t = m == 0 ? 1.0 : 0.0;
    for (int i = 1; i <= d && i <= m; ++i) t -= f[d - i] * g[m - i];
    g[m] = t / f[d];
  }
  for (int m = 0; m < nlag - d; ++m) y[d + m] = g[m];
  return y;
}

// sum over k of x(k) * y(k + off).
double corr(const dvec& x, const dvec& y, int off) {
  double t = 0.0;
  for (int k = 0; k < nlag; ++k)
    if (k + off >= 0 && k + off < nlag) t += x[k] * y[k + off];
  return t;
}

// Information matrix of the factored parameters, from the definitions of its
// elements: a position is (family, side, place in the factor).
dmat information(const model& m, double c1, double c2, double sigma) {
  const dvec a = causal(m.po), b = anticausal(m.pi);
  const dvec ap = causal(m.to), bp = anticausal(m.ti);
  const int s = m.npi(), sp = m.nti();
  struct pos {
    int blk, k;  // blk: 0 AR out, 1 AR in, 2 MA out, 3 MA in, 4 scale
  };
  std::vector<pos> ps;
  for (int k = 1; k <= m.npo(); ++k) ps.push_back({0, k});
  for (int k = 1; k <= s; ++k) ps.push_back({1, k});
  for (int k = 1; k <= m.nto(); ++k) ps.push_back({2, k});
  for (int k = 1; k <= sp; ++k) ps.push_back({3, k});
  ps.push_back({4, 0});
  const double g = c2 - 1.0;
  auto elem = [&](pos x, pos y) -> double {
    if (x.blk > y.blk) std::swap(x, y);
    const int bx = x.blk, by = y.blk, mu = x.k, mv = y.k;
    const int lag = std::abs(mu - mv);
    const bool lead = bx == 1 ? mu == s : mu == sp;
    const bool leadv = by == 1 ? mv == s : mv == sp;
    if (bx == 0 && by == 0) return c1 * corr(a, a, lag);
    if (bx == 2 && by == 2) return c1 * corr(ap, ap, lag);
    if ((bx == 1 && by == 1) || (bx == 3 && by == 3)) {
      const dvec& w = bx == 1 ? b : bp;
      const int d = bx == 1 ? s : sp;
      if (mu == d && mv == d)
        return g * w[d] * w[d] + c1 * (corr(w, w, 0) - w[d] * w[d]);
      return c1 * corr(w, w, lag);
    }
    if (bx == 0 && by == 1) return corr(a, b, mu + mv);
    if (bx == 2 && by == 3) return corr(ap, bp, mu + mv);
    if (bx == 0 && by == 2) return -c1 * corr(a, ap, mu - mv);
    if (bx == 1 && by == 3) {
      if (lead && leadv) {
        double t = 0.0;
        for (int k = 1; s + k < nlag && sp + k < nlag; ++k)
          t += b[s + k] * bp[sp + k];
        return -g * b[s] * bp[sp] - c1 * t;
      }
      return -c1 * corr(b, bp, mv - mu);
    }
    if (bx == 0 && by == 3) return -corr(a, bp, mu + mv);
    if (bx == 1 && by == 2) return -corr(ap, b, mu + mv);
    if (by == 4) {
      if (bx == 4) return g / sigma / sigma;
      if (bx == 1 && lead) return -b[s] * g / sigma;
      if (bx == 3 && lead) return bp[sp] * g / sigma;
    }
    return 0.0;
  };
  const int n = static_cast<int>(ps.size());
  dmat f(n, dvec(n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) f[i][j] = elem(ps[i], ps[j]);
  return f;
}

// Coefficients of the product of two polynomials.
dvec product(const dvec& x, const dvec& y) {
  dvec z(x.size() + y.size() - 1, 0.0);
  for (size_t i = 0; i < x.size(); ++i)
    for (size_t j = 0; j < y.size(); ++j) z[i + j] += x[i] * y[j];
  return z;
}

// Jacobian of the ARMA coefficients and the scale with respect to the
// factored parameters, by central differences of the products (exact up to
// rounding: a product is linear in each factor).
dmat jacobian(const model& m) {
  auto tod = [](const std::vector<float>& f) {
    return dvec(f.begin(), f.end());
  };
  std::vector<dvec> fac = {tod(m.po), tod(m.pi), tod(m.to), tod(m.ti)};
  auto params = [&](const std::vector<dvec>& f) {
    dvec ar = product(f[1], f[0]), ma = product(f[2], f[3]);
    dvec v(ar.begin() + 1, ar.end());
    v.insert(v.end(), ma.begin() + 1, ma.end());
    return v;
  };
  const int n = m.nparm();
  dmat jac(n, dvec(n, 0.0));
  int col = 0;
  for (int f = 0; f < 4; ++f) {
    for (size_t k = 1; k < fac[f].size(); ++k, ++col) {
      auto up = fac, dn = fac;
      up[f][k] += 1.0;
      dn[f][k] -= 1.0;
      dvec vu = params(up), vd = params(dn);
      for (int i = 0; i < n - 1; ++i) jac[i][col] = (vu[i] - vd[i]) / 2.0;
    }
  }
  jac[n - 1][n - 1] = 1.0;
  return jac;
}

// Inverse of a symmetric positive definite matrix by its Cholesky factor.
dmat spdinverse(const dmat& a) {
  const int n = static_cast<int>(a.size());
  dmat l(n, dvec(n, 0.0));
  for (int j = 0; j < n; ++j) {
    double d = a[j][j];
    for (int k = 0; k < j; ++k) d -= l[j][k] * l[j][k];
    EXPECT_GT(d, 0.0) << "reference matrix not positive definite";
    l[j][j] = std::sqrt(d);
    for (int i = j + 1; i < n; ++i) {
      double t = a[i][j];
      for (int k = 0; k < j; ++k) t -= l[i][k] * l[j][k];
      l[i][j] = t / l[j][j];
    }
  }
  dmat inv(n, dvec(n, 0.0));
  for (int c = 0; c < n; ++c) {
    dvec y(n);
    for (int i = 0; i < n; ++i) {
      double t = i == c ? 1.0 : 0.0;
      for (int k = 0; k < i; ++k) t -= l[i][k] * y[k];
      y[i] = t / l[i][i];
    }
    for (int i = n - 1; i >= 0; --i) {
      double t = y[i];
      for (int k = i + 1; k < n; ++k) t -= l[k][i] * inv[k][c];
      inv[i][c] = t / l[i][i];
    }
  }
  return inv;
}

// Covariance of the kept estimates: J F^-1 J' / divisor over the kept set.
dmat reference(const model& m, const std::vector<float>& coef, double c1,
               double c2, int divisor) {
  const dmat f = information(m, c1, c2, coef.back());
  const dmat j = jacobian(m);
  std::vector<int> keep;
  for (int i = 0; i < m.nparm(); ++i)
    if (coef[i] != 0.0f) keep.push_back(i);
  const int n = static_cast<int>(keep.size());
  dmat fk(n, dvec(n)), jk(n, dvec(n));
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) {
      fk[a][b] = f[keep[a]][keep[b]];
      jk[a][b] = j[keep[a]][keep[b]];
    }
  const dmat fi = spdinverse(fk);
  dmat v(n, dvec(n, 0.0));
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) {
      double t = 0.0;
      for (int k = 0; k < n; ++k)
        for (int l = 0; l < n; ++l) t += jk[a][k] * fi[k][l] * jk[b][l];
      v[a][b] = t / divisor;
    }
  return v;
}

// ---- the cases ----

// AR: outside (1-0.2z)(1-0.3z), inside 1-2.5z; MA: outside 1+0.4z, inside
// (1-2z)(1+3z).
const model full{
    {1.0f, -2.5f}, {1.0f, -0.5f, 0.06f}, {1.0f, 1.0f, -6.0f}, {1.0f, 0.4f}};
// Outside factors only.
const model outside{{1.0f}, {1.0f, -0.6f}, {1.0f}, {1.0f, 0.3f, 0.2f}};
// Inside factors only.
const model inside{{1.0f, -6.0f, 8.0f}, {1.0f}, {1.0f, 1.5f}, {1.0f}};

struct refcase {
  const char* name;
  const model* m;
  std::vector<float> zeros;  // value per parameter: 0.5 means "estimate kept"
};

TEST(Covar, AgreesWithADoublePrecisionComputation) {
  const float nan = NAN;
  const float k = 0.5f;
  const refcase cases[] = {
      {"full", &full, {}},
      {"outside only", &outside, {}},
      {"inside only", &inside, {}},
      {"zeros left out", &full, {nan, 0.0f, k, k, -0.0f, k, k}},
      {"inside leading ones left out", &full, {k, k, 0.0f, k, k, -0.0f, k}},
  };
  const float c1 = 1.4286f, c2 = 2.1426f, sigma = 1.3f;
  const int nx = 347;  // divisor 311
  for (const refcase& c : cases) {
    SCOPED_TRACE(c.name);
    run w(*c.m);
    if (!c.zeros.empty()) w.coef.assign(c.zeros.begin(), c.zeros.end());
    w.coef.back() = sigma;
    w.call(*c.m, c1, c2, nx);
    std::vector<float> kept;
    for (float v : w.coef)
      if (v != 0.0f) kept.push_back(v);
    const int n = static_cast<int>(kept.size());
    ASSERT_EQ(w.nnzc, n);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(std::isnan(w.eta[i]), std::isnan(kept[i])) << i;
      if (!std::isnan(kept[i])) {
        EXPECT_EQ(w.eta[i], kept[i]) << i;
      }
    }
    const dmat v = reference(*c.m, w.coef, c1, c2, 311);
    for (int i = 1; i <= n; ++i) {
      EXPECT_NEAR(w.stdev[i - 1], std::sqrt(v[i - 1][i - 1]),
                  2e-4 * std::sqrt(v[i - 1][i - 1]))
          << i;
      for (int j = 1; j <= n; ++j) {
        const double scale = std::sqrt(v[i - 1][i - 1] * v[j - 1][j - 1]);
        EXPECT_NEAR(w.cov(i, j), v[i - 1][j - 1], 2e-4 * scale)
            << i << "," << j;
      }
    }
    // Outside the kept block nothing is written.
    for (int i = n; i < w.nparm; ++i) {
      EXPECT_EQ(w.eta[i], 777.0f);
      EXPECT_EQ(w.stdev[i], 777.0f);
    }
    for (int j = 1; j <= w.nparm; ++j)
      for (int i = 1; i <= w.nparm; ++i)
        if (i > n || j > n) {
          EXPECT_EQ(w.cov(i, j), 777.0f) << i << "," << j;
        }
  }
}

TEST(Covar, JacobianRowsAndColumnsFollowTheKeptEstimates) {
  run w(full);
  w.coef = {0.5f, 0.0f, 0.5f, 0.5f, -0.0f, 0.5f, 1.3f};
  w.call(full, 1.4286f, 2.1426f, 800);
  const dmat j = jacobian(full);
  const int keep[] = {0, 2, 3, 5, 6};
  ASSERT_EQ(w.nnzc, 5);
  for (int a = 0; a < 5; ++a)
    for (int b = 0; b < 5; ++b)
      EXPECT_FLOAT_EQ(w.rjac()[a + b * w.nparm],
                      static_cast<float>(j[keep[a]][keep[b]]))
          << a << "," << b;
}

TEST(Covar, AllEstimatesZeroLeaveTheResultsUntouched) {
  run w(full);
  w.coef.assign(w.nparm, 0.0f);
  w.coef[3] = -0.0f;
  w.call(full, 1.4286f, 2.1426f, 347);
  EXPECT_EQ(w.nnzc, 0);
  for (float v : w.eta) EXPECT_EQ(v, 777.0f);
  for (float v : w.stdev) EXPECT_EQ(v, 777.0f);
  for (float v : w.covest) EXPECT_EQ(v, 777.0f);
}

TEST(Covar, NotPositiveDefiniteGivesTheJacobianProduct) {
  // With c1 = 0 the first diagonal element of the information matrix is 0.0.
  run w(full);
  w.coef.back() = 1.3f;
  w.call(full, 0.0f, 1.0f, 2000);
  const int n = w.nparm, d = 1912;
  ASSERT_EQ(w.nnzc, n);
  const float* rj = w.rjac();
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      EXPECT_EQ(w.finv()[i + j * n], i == j ? 1.0f : 0.0f) << i << "," << j;
      float t = 0.0f;
      for (int k = 0; k < n; ++k) t = t + rj[i + k * n] * rj[j + k * n];
      EXPECT_EQ(w.cov(i + 1, j + 1), t / static_cast<float>(d))
          << i << "," << j;
      if (i == j) {
        EXPECT_EQ(w.stdev[i], ::sqrtf(t / static_cast<float>(d))) << i;
      }
    }
  }
}

TEST(Covar, DivisorIsTheNumberOfLikelihoodTerms) {
  // Scale only: with c2 = 2 and the scale 1 the information is exactly 1.
  const model scale{{1.0f}, {1.0f}, {1.0f}, {1.0f}};
  struct divcase {
    int nx;
    float d;
  };
  const divcase cases[] = {{2000, 1912.0f}, {347, 311.0f}, {800, 744.0f},
                           {3, 1.0f},       {2, 0.0f},     {1, -1.0f}};
  for (const divcase& c : cases) {
    run w(scale);
    w.coef = {1.0f};
    w.call(scale, 1.4286f, 2.0f, c.nx);
    ASSERT_EQ(w.nnzc, 1) << c.nx;
    EXPECT_EQ(w.eta[0], 1.0f);
    EXPECT_EQ(w.cov(1, 1), 1.0f / c.d) << c.nx;
    const float sd = ::sqrtf(1.0f / c.d);
    if (std::isnan(sd)) {
      EXPECT_TRUE(std::isnan(w.stdev[0])) << c.nx;
    } else {
      EXPECT_EQ(w.stdev[0], sd) << c.nx;
    }
  }
}

TEST(Covar, ShiftOfFactorsOfDegreeZero) {
  run w(outside);
  float* s = w.series.data();
  int r, rp, sd, sp, p, pp, neta, na, nap, nb, nbp;
  est::shift(w.pi.data(), 0, w.po.data(), 1, w.ti.data(), 0, w.to.data(), 2,
             w.nparm, 100, 1.0e-7f, r, rp, sd, sp, p, pp, neta, s, na, s + 202,
             nap, s + 101, nb, s + 303, nbp);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(rp, 2);
  EXPECT_EQ(sd, 0);
  EXPECT_EQ(sp, 0);
  EXPECT_EQ(p, 1);
  EXPECT_EQ(pp, 2);
  EXPECT_EQ(neta, 4);
  EXPECT_EQ(nb, 0);
  EXPECT_EQ(nbp, 0);
  for (int k = 0; k <= 100; ++k) {
    EXPECT_EQ(s[101 + k], 0.0f) << k;
    EXPECT_EQ(s[303 + k], 0.0f) << k;
  }
  // The outside series: 0.6^k while it is not negligible.
  EXPECT_EQ(s[0], 1.0f);
  EXPECT_FLOAT_EQ(s[3], 0.216f);
  EXPECT_GT(na, 20);
  EXPECT_EQ(s[na + 1], 0.0f);
}

TEST(Covar, ShiftMovesTheInsideSeriesUpByTheDegree) {
  // 1/(1 - 6z + 8z^2) in powers of 1/z starts at z^-2 with 1/8.
  run w(inside);
  float* s = w.series.data();
  int r, rp, sd, sp, p, pp, neta, na, nap, nb, nbp;
  est::shift(w.pi.data(), 2, w.po.data(), 0, w.ti.data(), 1, w.to.data(), 0,
             w.nparm, 100, 1.0e-7f, r, rp, sd, sp, p, pp, neta, s, na, s + 202,
             nap, s + 101, nb, s + 303, nbp);
  const dvec b = anticausal(inside.pi), bp = anticausal(inside.ti);
  EXPECT_EQ(na, 0);
  EXPECT_EQ(nap, 0);
  EXPECT_EQ(neta, 4);
  EXPECT_EQ(s[101], 0.0f);
  EXPECT_EQ(s[102], 0.0f);
  EXPECT_EQ(s[103], 0.125f);
  EXPECT_EQ(s[303], 0.0f);
  EXPECT_EQ(s[304], 1.0f / 1.5f);
  for (int k = 2; k <= nb; ++k)
    EXPECT_NEAR(s[101 + k], b[k], 1e-6 * std::fabs(b[2])) << k;
  for (int k = 1; k <= nbp; ++k)
    EXPECT_NEAR(s[303 + k], bp[k], 1e-6 * std::fabs(bp[1])) << k;
  EXPECT_LE(nb, 99);
  EXPECT_EQ(s[101 + nb + 1], 0.0f);
}

TEST(Covar, MatrixProductAndTranspose) {
  // Leading dimension 3; a is 2 x 3, b is 3 x 2.
  const float a[9] = {1, 2, 0, 3, 4, 0, 5, 6, 0};
  const float b[9] = {1, 0, -1, 2, 1, 0, 0, 0, 0};
  float c[9];
  for (float& x : c) x = 9.0f;
  est::matmul(a, 2, 3, b, 3, 2, c, 3);
  EXPECT_EQ(c[0], -4.0f);
  EXPECT_EQ(c[1], -4.0f);  // column 1
  EXPECT_EQ(c[3], 5.0f);
  EXPECT_EQ(c[4], 8.0f);  // column 2
  EXPECT_EQ(c[2], 9.0f);  // row 3 untouched
  float u[9];
  for (float& x : u) x = 9.0f;
  est::matmul(a, 2, 3, b, 2, 2, u, 3);  // counts differ: nothing written
  for (float x : u) EXPECT_EQ(x, 9.0f);
  float t[9];
  for (float& x : t) x = 9.0f;
  est::trnsps(a, 2, 3, t, 3);
  const float want[9] = {1, 3, 5, 2, 4, 6, 9, 9, 9};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(t[k], want[k]) << k;
}

TEST(Covar, SeriesThatRunToTheCapEndBeforeLag100) {
  // 1/(1 - 0.9z) is far from negligible at the cap and 1/(1 - 0.5z) in
  // powers of 1/z diverges: each series stops at 99 coefficients less the
  // degree, so the shifted inside series ends at lag 99 and lag 100 stays 0.
  const model m{{1.0f, -0.5f}, {1.0f, -0.9f}, {1.0f, -0.5f}, {1.0f, -0.9f}};
  run w(m);
  float* s = w.series.data();
  int r, rp, sd, sp, p, pp, neta, na, nap, nb, nbp;
  est::shift(w.pi.data(), 1, w.po.data(), 1, w.ti.data(), 1, w.to.data(), 1,
             w.nparm, 100, 1.0e-7f, r, rp, sd, sp, p, pp, neta, s, na, s + 202,
             nap, s + 101, nb, s + 303, nbp);
  struct capcase {
    const char* name;
    int last, want;
    const float* ser;
  };
  const capcase cases[] = {{"inva", na, 98, s},
                           {"invb", nb, 99, s + 101},
                           {"invap", nap, 98, s + 202},
                           {"invbp", nbp, 99, s + 303}};
  for (const capcase& c : cases) {
    EXPECT_EQ(c.last, c.want) << c.name;
    EXPECT_NE(c.ser[c.want], 0.0f) << c.name;
    for (int k = c.want + 1; k <= 100; ++k)
      EXPECT_EQ(c.ser[k], 0.0f) << c.name << " " << k;
  }
}

TEST(Covar, JacobianReadsTheInsideFactorsAsTheSeriesInverseLeftThem) {
  // Dividing 1 + 0.37z + 41z^2 by 41 and multiplying back gives the constant
  // term 0.99999994; the Jacobian of the outside AR coefficient carries it.
  const model m{{1.0f, 0.37f, 41.0f}, {1.0f, -0.5f}, {1.0f}, {1.0f}};
  run w(m);
  w.coef.back() = 1.3f;
  w.call(m, 1.4286f, 2.1426f, 347);
  const float restored = 0.99999994f;
  EXPECT_EQ(w.pi[0], restored);
  EXPECT_EQ(w.rjac()[0], restored);  // d(phi 1)/d(outside coefficient 1)
  EXPECT_EQ(w.pi[2], 41.0f);
}

TEST(Covar, MatrixProductSumsInIncreasingInnerIndex) {
  // (1, 1e8, -1e8) times ones: 1 is lost against 1e8 in increasing order,
  // kept in decreasing order.
  const float a[3] = {1.0f, 1.0e8f, -1.0e8f};  // 1 x 3, leading dimension 1
  const float b[3] = {1.0f, 1.0f, 1.0f};       // 3 x 1
  float c[1] = {9.0f};
  est::matmul(a, 1, 3, b, 3, 1, c, 1);
  EXPECT_EQ(c[0], 0.0f);
}

}  // namespace
