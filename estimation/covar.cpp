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

namespace {

// Series of an inside factor in powers of 1/z: the anticausal series of
// coef (degree n), moved up by n lags so that element k holds the
// coefficient of z^-k; ns becomes the index of its last coefficient.
void insser(float* coef, int n, int nparm, int maxlag, float sertol,
            float* ser, int& ns) {
  polyiv(2, coef, n, nparm, ser, maxlag, maxlag, sertol, ns);
  for (int i = n + ns; i >= n; --i) ser[i] = ser[i - n];
  for (int i = 0; i < n; ++i) ser[i] = 0.0f;
  ns = ns + n;
}

}  // namespace

// Inverse series of the four factors, indexed by lag from 0: causal series of
// the outside factors, anticausal series (coefficients of z^-k, k from the
// degree on) of the inside factors.  The inside factors pass through the
// series inverse's divide-and-restore, so their coefficients may move by a
// unit in the last place.  Also the block bounds of the factored parameters.
void shift(float* coefpi, int npi, const float* coefpo, int npo,
           float* coefti, int nti, const float* coefto, int nto, int nparm,
           int maxlag, float sertol, int& r, int& rp, int& s, int& sp, int& p,
           int& pp, int& neta, float* inva, int& na, float* invap, int& nap,
           float* invb, int& nb, float* invbp, int& nbp) {
  na = nb = nap = nbp = 0;
  for (int i = 0; i <= maxlag; ++i) {
    inva[i] = 0.0f;
    invb[i] = 0.0f;
    invap[i] = 0.0f;
    invbp[i] = 0.0f;
  }
  // The causal mode only reads the polynomial.
  if (npo > 0)
    polyiv(1, const_cast<float*>(coefpo), npo, nparm, inva, maxlag, maxlag,
           sertol, na);
  if (npi > 0) insser(coefpi, npi, nparm, maxlag, sertol, invb, nb);
  if (nto > 0)
    polyiv(1, const_cast<float*>(coefto), nto, nparm, invap, maxlag, maxlag,
           sertol, nap);
  if (nti > 0) insser(coefti, nti, nparm, maxlag, sertol, invbp, nbp);
  r = npo;
  rp = nto;
  s = npi;
  sp = nti;
  p = r + s;
  pp = rp + sp;
  neta = p + pp + 1;
}

// Jacobian of the ARMA coefficients and the scale with respect to the
// factored parameters: the derivative of a product polynomial with respect to
// one factor's coefficients is a band of the other factor's coefficients.
void jacob(const float* coefpi, int npi, const float* coefpo, int npo,
           const float* coefti, int nti, const float* coefto, int nto,
           int nparm, float* fjac) {
  mat<float> f{fjac, nparm};
  vec<const float> cpi{coefpi}, cpo{coefpo}, cti{coefti}, cto{coefto};
  for (int j = 1; j <= nparm; ++j)
    for (int i = 1; i <= nparm; ++i) f(i, j) = 0.0f;
  const int indexr = npi + npo;
  for (int i = 1; i <= npi + npo; ++i) {
    for (int j = 1; j <= npo; ++j) {
      const int index = i - j + 1;
      if (1 <= index && index <= npi + 1) f(i, j) = cpi(index);
    }
    for (int j = 1; j <= npi; ++j) {
      const int index = i - j + 1;
      if (1 <= index && index <= npo + 1) f(i, npo + j) = cpo(index);
    }
  }
  for (int i = 1; i <= nto + nti; ++i) {
    for (int j = 1; j <= nto; ++j) {
      const int index = i - j + 1;
      if (1 <= index && index <= nti + 1)
        f(indexr + i, indexr + j) = cti(index);
    }
    for (int j = 1; j <= nti; ++j) {
      const int index = i - j + 1;
      if (1 <= index && index <= nto + 1)
        f(indexr + i, indexr + nto + j) = cto(index);
    }
  }
  const int nsize = npi + npo + nti + nto + 1;
  f(nsize, nsize) = 1.0f;
}

// c = a*b (a nra x nca, b nrb x ncb), partial sums kept in c, in increasing
// order of the inner index; nothing happens when nca differs from nrb.
void matmul(const float* a, int nra, int nca, const float* b, int nrb, int ncb,
            float* c, int ld) {
  if (nca != nrb) return;
  mat<const float> av{a, ld}, bv{b, ld};
  mat<float> cv{c, ld};
  for (int i = 1; i <= nra; ++i) {
    for (int j = 1; j <= ncb; ++j) {
      cv(i, j) = 0.0f;
      for (int k = 1; k <= nca; ++k) cv(i, j) = cv(i, j) + av(i, k) * bv(k, j);
    }
  }
}

// at = a' for a of nr rows and nc columns.
void trnsps(const float* a, int nr, int nc, float* at, int ld) {
  mat<const float> av{a, ld};
  mat<float> tv{at, ld};
  for (int i = 1; i <= nr; ++i)
    for (int j = 1; j <= nc; ++j) tv(j, i) = av(i, j);
}

// Asymptotic covariance of the estimates that are not exactly zero: the
// inverse information matrix of the factored parameters carried to the ARMA
// parameters by the Jacobian, divided by the number of likelihood terms.
// eta, stdev and covest are written in 1..nnzc only.
void covar(float c1, float c2, const float* coef, int p, int q, int maxlag,
           float sertol, int nx, int iq, int nparm, float* eta, float* covest,
           float* stdev, int& nnzc, int npi, int npo, int nti, int nto,
           float* coefpi, float* coefpo, float* coefti, float* coefto,
           float* inva, float* invb, float* invap, float* invbp, float* vcov,
           float* rjac, float* rjact, float* finfo, float* fjac, float* jinv,
           float* finv, float* pathc) {
  vec<const float> cf{coef};
  vec<float> et{eta}, sd{stdev};
  mat<float> cov{covest, nparm}, vc{vcov, nparm}, rj{rjac, nparm},
      fi{finfo, nparm}, fv{finv, nparm}, pc{pathc, nparm};
  mat<const float> fj{fjac, nparm};

  const int isig = p + q + 1;
  const float sig = cf(isig);
  // shift sets p again, to npi + npo, which is the autoregressive order.
  int r, rp, s, sp, pp, neta, na, nap, nb, nbp;
  shift(coefpi, npi, coefpo, npo, coefti, nti, coefto, nto, nparm, maxlag,
        sertol, r, rp, s, sp, p, pp, neta, inva, na, invap, nap, invb, nb,
        invbp, nbp);
  jacob(coefpi, npi, coefpo, npo, coefti, nti, coefto, nto, nparm, fjac);

  // One mask from the estimates selects the rows and, by position, the
  // columns; a NaN estimate is kept.
  int icount = 0, jcount = 0;
  for (int i = 1; i <= neta; ++i) {
    if (cf(i) == 0.0f) continue;
    icount = icount + 1;
    et(icount) = cf(i);
    jcount = 0;
    for (int j = 1; j <= neta; ++j) {
      if (cf(j) == 0.0f) continue;
      jcount = jcount + 1;
      rj(icount, jcount) = fj(i, j);
      int ipath = 0;
      fi(icount, jcount) = siguv(c1, c2, i, j, r, rp, s, sp, p, pp, inva, na,
                                 invap, nap, invb, nb, invbp, nbp, maxlag, sig,
                                 ipath);
      pc(icount, jcount) = static_cast<float>(ipath);
    }
  }

  for (int i = 1; i <= icount; ++i) {
    for (int j = 1; j <= jcount; ++j) fv(i, j) = 0.0f;
    fv(i, i) = 1.0f;
  }
  // A matrix that is not positive definite leaves finv the identity; the
  // status is deliberately not examined.
  const char uplo = 'L';
  int info = 0;
  sposv_(&uplo, &icount, &icount, finfo, &nparm, finv, &nparm, &info, 1);

  matmul(rjac, icount, jcount, finv, icount, jcount, jinv, nparm);
  trnsps(rjac, icount, jcount, rjact, nparm);
  matmul(jinv, icount, jcount, rjact, icount, jcount, vcov, nparm);

  const int nterm = nx - 2 * iq;
  for (int i = 1; i <= icount; ++i) {
    sd(i) = ::sqrtf(vc(i, i) / static_cast<float>(nterm));
    for (int j = 1; j <= jcount; ++j)
      cov(i, j) = vc(i, j) / static_cast<float>(nterm);
  }
  nnzc = icount;
}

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
