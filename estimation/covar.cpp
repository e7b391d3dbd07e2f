// Covariance of the estimates, information elements, trimmed mean and
// standard deviation.
#include <cmath>
#include <cstddef>

#include "internal.h"

// Cholesky solve A*X = B of the linear-algebra library (Fortran interface; the
// trailing argument is the length of the character argument).
extern "C" void sposv_(const char* uplo, const int* n, const int* nrhs,
                       float* a, const int* lda, float* b, const int* ldb,
                       int* info, std::size_t uplo_len);

namespace est {

// -------------------------------------------------- information elements ----

// One element of the information matrix of the factored parameters at the
// positions i and j (either order), from the four inverse series (pointers to
// lag 0), the density constants and the scale.  ipath names the formula used.
float siguv(float c1, float c2, int i, int j, int r, int rp, int s, int sp,
            int p, int pp, const float* inva, int na, const float* invap,
            int nap, const float* invb, int nb, const float* invbp, int nbp,
            int maxlag, float sigma, int& ipath) {
  (void)maxlag;  // the arrays' upper index; nothing reads past the counts
  ipath = 0;
  int u, v;
  if (i <= j) {
    u = i;
    v = j;
  } else {
    u = j;
    v = i;
  }
  float sum = 0.0f;
  const int l = v - u;
  // Block membership of each position.
  const bool uao = u <= r, vao = v <= r;
  const bool uai = r < u && u <= p, vai = r < v && v <= p;
  const bool umo = p < u && u <= p + rp, vmo = p < v && v <= p + rp;
  const bool umi = p + rp < u && u <= p + pp, vmi = p + rp < v && v <= p + pp;

  // Within one block.
  if (uao && vao) {
    for (int k = 0; k <= na; ++k)
      if (0 <= k + l && k + l <= na) sum = sum + inva[k] * inva[k + l];
    ipath = 1;
    return c1 * sum;
  }
  if (uai && vai && !(u == p && v == p)) {
    for (int k = s; k <= nb; ++k)
      if (s <= k + l && k + l <= nb) sum = sum + invb[k] * invb[k + l];
    ipath = 2;
    return c1 * sum;
  }
  if (uai && vai) {  // both the leading coefficient of the inside factor
    for (int k = s; k <= nb; ++k)
      if (k + 1 <= nb) sum = sum + invb[k + 1] * invb[k + 1];
    ipath = 3;
    return (invb[s] * invb[s]) * (c2 + (-1.0f)) + c1 * sum;
  }
  if (uao && vai) {
    const int nl = na > nb ? na : nb;
    for (int k = -nl; k <= nl; ++k) {
      const int j1 = k - u, j2 = k + v - r;
      if (0 <= j1 && j1 <= na && s <= j2 && j2 <= nb)
        sum = sum + inva[j1] * invb[j2];
    }
    ipath = 4;
    return sum;
  }
  if (umo && vmo) {
    for (int k = 0; k <= nap; ++k)
      if (0 <= k + l && k + l <= nap) sum = sum + invap[k] * invap[k + l];
    ipath = 5;
    return c1 * sum;
  }
  if (umi && vmi && !(u == p + pp && v == p + pp)) {
    for (int k = sp; k <= nbp; ++k)
      if (sp <= k + l && k + l <= nbp) sum = sum + invbp[k] * invbp[k + l];
    ipath = 6;
    return c1 * sum;
  }
  if (umi && vmi) {  // both the leading coefficient of the inside factor
    for (int k = sp; k <= nbp; ++k)
      if (sp <= k + 1 && k + 1 <= nbp) sum = sum + invbp[k + 1] * invbp[k + 1];
    ipath = 7;
    return (invbp[sp] * invbp[sp]) * (c2 + (-1.0f)) + c1 * sum;
  }
  if (umo && vmi) {
    const int nl = nap > nbp ? nap : nbp;
    for (int k = -nl; k <= nl; ++k) {
      const int j1 = k - (u - p), j2 = k + v - p - rp;
      if (0 <= j1 && j1 <= nap && sp <= j2 && j2 <= nbp)
        sum = sum + invap[j1] * invbp[j2];
    }
    ipath = 8;
    return sum;
  }

  // Between the autoregressive and the moving-average factors.
  if (uao && vmo) {
    const int nl = na > nap ? na : nap;
    for (int k = -nl; k <= nl; ++k) {
      const int j1 = k + u - v + p;
      if (0 <= k && k <= na && 0 <= j1 && j1 <= nap)
        sum = sum + inva[k] * invap[j1];
    }
    ipath = 9;
    return -(c1 * sum);
  }
  if (uai && vmi && !(u == p && v == p + pp)) {
    const int nl = nb > nbp ? nb : nbp;
    for (int k = -nl; k <= nl; ++k) {
      const int j1 = k + r - u - rp + v - p;
      if (s <= k && k <= nb && sp <= j1 && j1 <= nbp)
        sum = sum + invb[k] * invbp[j1];
    }
    ipath = 10;
    return -(c1 * sum);
  }
  if (uai && vmi) {  // the two leading coefficients of the inside factors
    const int nl = nb > nbp ? nb : nbp;
    for (int k = -nl; k <= nl; ++k) {
      const int j1 = s + k, j2 = sp + k;
      if (s < j1 && j1 <= nb && sp < j2 && j2 <= nbp)
        sum = sum + invb[j1] * invbp[j2];
    }
    ipath = 11;
    return (-((invb[s] * invbp[sp]) * (c2 + (-1.0f)))) - c1 * sum;
  }
  if (uao && vmi) {
    const int nl = na > nbp ? na : nbp;
    for (int k = -nl; k <= nl; ++k) {
      const int j1 = k - u, j2 = k + v - p - rp;
      if (0 <= j1 && j1 <= na && sp <= j2 && j2 <= nbp)
        sum = sum + inva[j1] * invbp[j2];
    }
    ipath = 12;
    return -sum;
  }
  if (uai && vmo) {
    const int nl = nap > nb ? nap : nb;
    for (int k = -nl; k <= nl; ++k) {
      const int j1 = k - v + p, j2 = k + u - r;
      if (0 <= j1 && j1 <= nap && s <= j2 && j2 <= nb)
        sum = sum + invap[j1] * invb[j2];
    }
    ipath = 13;
    return -sum;
  }

  // With the scale.
  const int isc = p + pp + 1;
  if (u == p && v == isc) {
    ipath = 14;
    return -((invb[s] * (c2 + (-1.0f))) / sigma);
  }
  if (u == p + pp && v == isc) {
    ipath = 15;
    return (invbp[sp] * (c2 + (-1.0f))) / sigma;
  }
  if (u == isc && v == isc) {
    ipath = 16;
    return ((c2 + (-1.0f)) / sigma) / sigma;
  }
  ipath = 17;
  return 0.0f;
}

// ------------------------------------------------------------ covariance ----

// ------------------------------------------- trimmed mean and deviation ----

// Mean of x(k+1..n-k).
float xmean(const float* x, int n, int k) {
  vec<const float> xv{x};
  float sum = 0.0f;
  const float tot = static_cast<float>(n - 2 * k);
  for (int i = k + 1; i <= n - k; ++i) sum = sum + xv(i);
  return sum / tot;
}

// Sample standard deviation of x(k+1..n-k), by the one-pass formula.
float xstdev(const float* x, int n, int k) {
  vec<const float> xv{x};
  float sum2 = 0.0f;
  const float tot = static_cast<float>(n - 2 * k);
  for (int i = k + 1; i <= n - k; ++i) sum2 = sum2 + xv(i) * xv(i);
  const float xm = xmean(x, n, k);
  const float xvar = (sum2 - (tot * xm) * xm) / (tot + (-1.0f));
  return ::sqrtf(xvar);
}

}  // namespace est
