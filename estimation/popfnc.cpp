// Library entry, objective, factor polynomials, series inverse and residual
// filter.
#include <cmath>

#include "internal.h"
#include "search.h"

namespace est {

// ---------------------------------------------------- factor polynomials ----

// polc = pola * polb.  Every coefficient of the product collects its terms
// from 0.0 in ascending order of the index into polb.
void pmult(const float* pola, int ndega, const float* polb, int ndegb,
           float* polc, int /*ndim*/) {
  const vec<const float> a{pola}, b{polb};
  const vec<float> c{polc};
  for (int k = 1; k <= ndega + ndegb + 1; ++k) c(k) = 0.0f;
  for (int j = 1; j <= ndegb + 1; ++j)
    for (int i = 1; i <= ndega + 1; ++i)
      c(i + j - 1) = c(i + j - 1) + a(i) * b(j);
}

// polb = pola * polb, formed in pmwork and copied back; the caller keeps the
// new degree.
void pmulti(const float* pola, int ndega, float* polb, int ndegb, int ndim,
            float* pmwork) {
  pmult(pola, ndega, polb, ndegb, pmwork, ndim);
  const vec<float> b{polb}, w{pmwork};
  for (int k = 1; k <= ndega + ndegb + 1; ++k) b(k) = w(k);
}

namespace {

// Multiply the n roots of list into pol (which holds 1.0): a root with an
// imaginary part below 1.0E-6 in magnitude as the real factor 1 - z/r, any
// other root together with the entry after it (its conjugate, not read) as
// the quadratic 1 - (2 Re r/|r|^2) z + z^2/|r|^2.
void mulout(const cfloat* list, int n, float* pol, int ndim, float* pmwork) {
  vec<const cfloat> l{list};
  float poly[3];
  int icount = 1;
  while (icount <= n) {
    const cfloat r = l(icount);
    if (::fabsf(r.imag()) < 1.0e-6f) {
      const cfloat rinv = cfloat(1.0f, 0.0f) / r;
      poly[0] = 1.0f;
      poly[1] = -rinv.real();
      pmulti(poly, 1, pol, icount - 1, ndim, pmwork);
      icount = icount + 1;
    } else {
      const float m = ::hypotf(r.real(), r.imag());
      const float m2 = m * m;
      const float denom = 1.0f / m2;
      poly[0] = 1.0f;
      poly[1] = -((r.real() * 2.0f) * denom);
      poly[2] = denom;
      pmulti(poly, 2, pol, icount - 1, ndim, pmwork);
      icount = icount + 2;
    }
  }
}

}  // namespace

// Sort the roots by modulus (greater than 1.0 outside; at most 1.0, or NaN,
// inside) and multiply each list out into a factor with constant term 1.
void oroots(const cfloat* zroot, int ndeg, float* polin, int& nin,
            float* polout, int& nout, int ndim, float* pmwork, cfloat* rtin,
            cfloat* rtout) {
  vec<const cfloat> zr{zroot};
  vec<float> pin{polin}, pout{polout};
  vec<cfloat> tin{rtin}, tout{rtout};
  nin = 0;
  nout = 0;
  for (int i = 1; i <= ndeg; ++i) {
    const float m = ::hypotf(zr(i).real(), zr(i).imag());
    if (m > 1.0f) {
      nout = nout + 1;
      tout(nout) = zr(i);
    } else {
      nin = nin + 1;
      tin(nin) = zr(i);
    }
    pin(i) = 0.0f;
    pout(i) = 0.0f;
  }
  pin(1) = 1.0f;
  pout(1) = 1.0f;
  mulout(rtout, nout, polout, ndim, pmwork);
  mulout(rtin, nin, polin, ndim, pmwork);
}

namespace {

// Roots of 1 + c(1) z + ... + c(n) z^n into root (by the root finder, highest
// power first in rcoeff) and its inside and outside factors; for n <= 0 both
// factors are (1.0).  Returns the root finder's status.
int factor(const float* coef, int n, cfloat* root, float* polin, int& nin,
           float* polout, int& nout, int ndim, float* rcoeff, float* pmwork,
           cfloat* rtin, cfloat* rtout, float* rqwork) {
  const vec<const float> c{coef};
  const vec<float> pin{polin}, pout{polout}, rc{rcoeff};
  if (n <= 0) {
    nin = 0;
    nout = 0;
    pin(1) = 1.0f;
    pout(1) = 1.0f;
    return 0;
  }
  rc(n + 1) = 1.0f;
  for (int i = 1; i <= n; ++i) rc(n + 1 - i) = c(i);
  int ierr = 0;
  rpqr79(n, rcoeff, root, ierr, rqwork);
  oroots(root, n, polin, nin, polout, nout, ndim, pmwork, rtin, rtout);
  return ierr;
}

}  // namespace

// The inside and outside factors of the autoregressive and then the moving-
// average polynomial of point.  The root finder's statuses are passed back as
// ierr(AR) + 10*ierr(MA) and not acted on: after a failure the root array
// still holds the roots of an earlier point (or the cleared workspace).
int pucoef(const float* point, int p, int q, float* coefpi, int& npi,
           float* coefpo, int& npo, float* coefti, int& nti, float* coefto,
           int& nto, int ndim, float* rcoeff, float* pmwork, cfloat* rootp,
           cfloat* rootq, cfloat* rtin, cfloat* rtout, float* rqwork) {
  const vec<float> pi{coefpi}, po{coefpo}, ti{coefti}, to{coefto};
  for (int k = 1; k <= ndim; ++k) {
    pi(k) = 0.0f;
    po(k) = 0.0f;
    ti(k) = 0.0f;
    to(k) = 0.0f;
  }
  const int ierrp = factor(point, p, rootp, coefpi, npi, coefpo, npo, ndim,
                           rcoeff, pmwork, rtin, rtout, rqwork);
  const int ierrq = factor(point + p, q, rootq, coefti, nti, coefto, nto,
                           ndim, rcoeff, pmwork, rtin, rtout, rqwork);
  return ierrp + 10 * ierrq;
}

// -------------------------------------------------------- series inverse ----

namespace {

// The series of 1/(1 + c(1) w + ... + c(ndeg) w^ndeg) in ser(1..), which
// holds 1.0 followed by zeros: each coefficient, once final, is tested
// against tol and propagated into the ndeg after it, until ndeg in a row
// were negligible or ncmax are reached.  c(k) = cfirst[dir*(k-1)].  Returns
// the number of coefficients; the ndeg elements after them are cleared.
template <int dir>
int recur(const float* cfirst, int ndeg, float* ser, int ncmax, float tol) {
  const vec<float> s{ser};
  int i = 1;
  int ntimes = 0;
  while (ntimes < ndeg && i < ncmax) {
    const float si = s(i);
    if (::fabsf(si) < tol) {
      ntimes = ntimes + 1;
    } else {
      ntimes = 0;
    }
    for (int k = 1; k <= ndeg; ++k)
      s(i + k) = s(i + k) - si * cfirst[dir * (k - 1)];
    i = i + 1;
  }
  for (int k = i + 1; k <= i + ndeg; ++k) s(k) = 0.0f;
  return i;
}

}  // namespace

// Truncated power series of 1/fpoly.  Mode 1 expands 1/fpoly(z) in powers of
// z (the constant term taken as 1.0); any other mode expands the reciprocal of
// the reversed polynomial, dividing fpoly by its leading coefficient in place
// for the recurrence and multiplying it back at the end.  The series stops
// once ndeg coefficients in a row were negligible (the next one is kept) or
// when ncmxin, or ncdim - ndeg, coefficients are reached.
void polyiv(int mode, float* fpoly, int ndeg, int /*ndim*/, float* ser,
            int ncmxin, int ncdim, float sertol, int& ncoef) {
  const vec<float> f{fpoly}, s{ser};
  for (int k = 1; k <= ncdim; ++k) s(k) = 0.0f;
  s(1) = 1.0f;
  int ncmax = ncmxin;
  if (ncmax > ncdim - ndeg) ncmax = ncdim - ndeg;
  int lcoeff;
  if (ndeg == 0) {
    s(1) = f(1);
    lcoeff = 1;
  } else if (mode == 1) {
    lcoeff = recur<1>(&f(2), ndeg, ser, ncmax, sertol);
  } else {
    // Comparing with sertol*|div| before the final division stands for
    // comparing the final coefficient with sertol.
    const float div = f(ndeg + 1);
    const float accdiv = sertol * ::fabsf(div);
    for (int j = 1; j <= ndeg + 1; ++j) f(j) = f(j) / div;
    lcoeff = recur<-1>(&f(ndeg), ndeg, ser, ncmax, accdiv);
    for (int j = 1; j <= ndeg + 1; ++j) f(j) = f(j) * div;
    for (int j = 1; j <= lcoeff; ++j) s(j) = s(j) / div;
  }
  ncoef = lcoeff - 1;
}

// ------------------------------------------------------- residual filter ----

namespace {

// Four lanes of single precision; each lane rounds exactly as a scalar does.
typedef float v4sf __attribute__((vector_size(16)));

inline v4sf load4(const float* a) {
  v4sf v;
  __builtin_memcpy(&v, a, sizeof v);
  return v;
}

inline void store4(float* a, v4sf v) { __builtin_memcpy(a, &v, sizeof v); }

// nv*4 consecutive outputs of the filter at once, out[i] = sum over
// j = 0..len-1 of c[j]*in[i + dir*j], each sum from 0.0 in ascending j.
template <int nv, int dir>
inline void fblock(const float* c, int len, const float* in, float* out) {
  v4sf acc[nv];
  for (int v = 0; v < nv; ++v) acc[v] = v4sf{0.0f, 0.0f, 0.0f, 0.0f};
  for (int j = 0; j < len; ++j) {
    const float cj = c[j];
    const v4sf cv = {cj, cj, cj, cj};
    const float* x = in + dir * j;
#pragma GCC unroll 16
    for (int v = 0; v < nv; ++v) acc[v] = acc[v] + cv * load4(x + 4 * v);
  }
#pragma GCC unroll 16
  for (int v = 0; v < nv; ++v) store4(out + 4 * v, acc[v]);
}

// out[i] = sum over j = 0..len-1 of c[j]*in[i + dir*j] for i = 0..n-1:
// blocks of outputs side by side, the order of each output's sum unchanged.
template <int dir>
void filter(const float* c, int len, const float* in, float* out, int n) {
  constexpr int wide = 12;
  int i = 0;
  for (; i + 4 * wide <= n; i += 4 * wide)
    fblock<wide, dir>(c, len, in + i, out + i);
  for (; i + 4 <= n; i += 4) fblock<1, dir>(c, len, in + i, out + i);
  for (; i < n; ++i) {
    float sum = 0.0f;
    const float* x = in + i;
    for (int j = 0; j < len; ++j) sum = sum + c[j] * x[dir * j];
    out[i] = sum;
  }
}

}  // namespace

// Residuals z = coefti(B)^-1 coefto(B)^-1 phi(B) x with phi = coefpi*coefpo:
// a causal filter (phi times the series of 1/coefto, cut by the autoregressive
// degree) over x preceded by zeros, then an anticausal filter (the series of
// the reversed coefti) over the result followed by zeros.  coefti is divided
// and multiplied back in place by the series inverse.
void psiopi(float* coefti, int nti, const float* coefto, int nto,
            const float* coefpi, int npi, const float* coefpo, int npo,
            int ndim, const float* x, int nx, float* z, int nz, int maxlag,
            float sertol, float* cfilt, float* afilt, float* phiprd,
            float* toser, float* xpad, float* xfilt) {
  pmult(coefpi, npi, coefpo, npo, phiprd, ndim);
  int ncofpo = 0;
  // Mode 1 only reads the polynomial.
  polyiv(1, const_cast<float*>(coefto), nto, ndim, toser, maxlag, maxlag,
         sertol, ncofpo);
  const int nphi = npi + npo;
  if (ncofpo > nphi) {
    ncofpo = ncofpo - npi - npo;
  } else {
    ncofpo = 0;
  }
  pmult(toser, ncofpo, phiprd, nphi, cfilt, 100);
  const int lngthx = nphi + ncofpo + 1;
  int ncofpi = 0;
  polyiv(2, coefti, nti, ndim, afilt, maxlag, maxlag, sertol, ncofpi);
  const int lcofpi = ncofpi + 1;

  for (int k = 0; k < lngthx; ++k) xpad[k] = 0.0f;
  for (int k = 0; k < nx; ++k) xpad[lngthx + k] = x[k];
  // xfilt(i) = sum_j cfilt(j)*xpad(i+lngthx-j+1), j = 1..lngthx
  filter<-1>(cfilt, lngthx, xpad + lngthx, xfilt, nx);
  // The anticausal sums read xfilt up to element nz+nti+lcofpi-1: zeros
  // after the filtered series.
  for (int k = nx; k < nz + nti + lcofpi - 1; ++k) xfilt[k] = 0.0f;
  // z(i) = sum_j afilt(j)*xfilt(i+nti+j-1), j = 1..lcofpi
  filter<1>(afilt, lcofpi, xfilt + nti, z, nz);
}

// ------------------------------------------------------------- objective ----

// Objective at one point: factor both polynomials, filter the series into
// residuals, find the scale, and return the mean trimmed log-likelihood plus
// log|coefpi(npi+1)| minus log|coefti(nti+1)|.  Where a root finding fails the
// factors would belong to an earlier point, so the point is rejected with
// minus infinity before any filtering.
float popfnc(const float* point, int icoeff, objctx& c) {
  int ierr = pucoef(point, c.p, c.q, c.coefpi, c.npi, c.coefpo, c.npo,
                    c.coefti, c.nti, c.coefto, c.nto, icoeff, c.rcoeff,
                    c.pmwork, c.rootp, c.rootq, c.rtin, c.rtout, c.rqwork);
  if (ierr != 0) return -INFINITY;
  psiopi(c.coefti, c.nti, c.coefto, c.nto, c.coefpi, c.npi, c.coefpo, c.npo,
         icoeff, c.x, c.nx, c.z, c.nz, c.maxlag, c.sertol, c.cfilt, c.afilt,
         c.phiprd, c.toser, c.xpad, c.xfilt);
  // The scale search's last pass is the trimmed sum at sigma itself; it is
  // taken from there rather than computed a second time.
  float sum;
  sequen(c.sigmax, c.sigmin, c.z, c.nz, c.iq, sum);
  float xtl = ::logf(::fabsf(c.coefti[c.nti]));
  float xtp = ::logf(::fabsf(c.coefpi[c.npi]));
  float tot = static_cast<float>(c.nz - 2 * c.iq);
  float xlfsmn = sum / tot;
  return (xlfsmn + xtp) - xtl;
}

// The objective block of a call: its settings and the slices of the real
// and complex workspaces that the objective works in, at their places in the
// workspace layout for nparm = p+q+1 parameters and nx observations.
objctx objblk(int nx, const float* x, int p, int q, float sigmin,
              float sigmax, float* z, float* rspc, cfloat* cspc) {
  const int np = p + q + 1;
  const int i1 = 114 * np + 101;
  const int i2 = i1 + 2 * nx + 2 * np + 200;
  const int i3 = i2 + 400;
  auto rs = [rspc](int start) { return rspc + (start - 1); };
  objctx c{};
  c.nx = nx;
  c.nz = nx;
  c.maxlag = maxlag;
  c.iq = static_cast<int>(::sqrtf(static_cast<float>(nx) * 1.0f));
  c.p = p;
  c.q = q;
  c.npi = c.npo = c.nti = c.nto = 0;
  c.sertol = sertol;
  c.sigmin = sigmin;
  c.sigmax = sigmax;
  c.x = x;
  c.z = z;
  c.xpad = rs(i1);
  c.xfilt = rs(i1 + nx + np + 100);
  c.cfilt = rs(i2);
  c.afilt = rs(i2 + 100);
  c.phiprd = rs(i2 + 200);
  c.toser = rs(i2 + 300);
  c.coefpi = rs(i3);
  c.coefpo = rs(i3 + np);
  c.coefti = rs(i3 + 2 * np);
  c.coefto = rs(i3 + 3 * np);
  c.rcoeff = rs(i3 + 4 * np);
  c.pmwork = rs(i3 + 5 * np);
  c.rqwork = rs(i3 + 6 * np);
  c.rootp = cspc;
  c.rootq = cspc + np;
  c.rtin = cspc + 2 * np;
  c.rtout = cspc + 3 * np;
  return c;
}

}  // namespace est

// ---------------------------------------------------------- library entry ----

// Carves the caller's three workspaces into the working arrays, runs the
// coefficient search, rebuilds factors, residuals and scale at the estimate,
// trims the residuals, computes the covariance and packs it row by row.
void ngmle(const int& nx, const float* x, const int& p, const int& q,
           const float* etalim, const float& c1, const float& c2,
           const int& ndiv, const int& nrep, int& supsag, float* rspc,
           std::complex<float>* cspc, int* ispc, float* z, int& nz,
           float& xmle, float* eta, float* covvec, float* stdev, int& nnzc) {
  using namespace est;
  nz = nx;

  const int nparm = p + q + 1;
  const int np = nparm;
  const int icoeff = p + q;
  const int np2 = np * np;
  const int mp1 = maxlag + 1;
  const mat<const float> lim{etalim, 2};
  const float sigmin = lim(1, nparm);
  const float sigmax = lim(2, nparm);
  const int i1 = 114 * np + 101;
  const int i2 = i1 + 2 * nx + 2 * np + 200;
  const int i3 = i2 + 400;
  const int i5 = i3 + 8 * np + np2;
  const int i6 = i5 + 4 * mp1 + 8 * np2;
  const int irw = ngmle_irw(np, nx);
  const int iw = ngmle_iw(np);
  const int icw = ngmle_icw(np);

  for (int i = 0; i < irw; ++i) rspc[i] = 0.0f;
  for (int i = 0; i < iw; ++i) ispc[i] = 0;
  for (int i = 0; i < icw; ++i) cspc[i] = cfloat(0.0f, 0.0f);

  // Slices, by their 1-based start in the workspace.
  auto rs = [rspc](int start) { return rspc + (start - 1); };
  auto is = [ispc](int start) { return ispc + (start - 1); };
  float* coef = rs(1);
  float* etabox = rs(np + 1);
  float* xbsim = rs(3 * np + 1);
  float* xbgen = rs(4 * np + 1);
  float* popmat = rs(5 * np + 1);
  float* popval = rs(105 * np + 1);
  float* xwork = rs(105 * np + 101);
  float* xchld1 = rs(106 * np + 101);
  float* xchld2 = rs(107 * np + 101);
  float* xmut = rs(108 * np + 101);
  float* xdup = rs(109 * np + 101);
  float* xstep = rs(110 * np + 101);
  float* xtrial = rs(111 * np + 101);
  float* gstep = rs(112 * np + 101);
  float* cur = rs(113 * np + 101);
  float* inva = rs(i5);
  float* invb = rs(i5 + mp1);
  float* invap = rs(i5 + 2 * mp1);
  float* invbp = rs(i5 + 3 * mp1);
  float* vcov = rs(i5 + 4 * mp1);
  float* rjac = vcov + np2;
  float* rjact = vcov + 2 * np2;
  float* finfo = vcov + 3 * np2;
  float* fjac = vcov + 4 * np2;
  float* jinv = vcov + 5 * np2;
  float* finv = vcov + 6 * np2;
  float* pathc = vcov + 7 * np2;
  float* covest = rs(i6);
  int* nlevel = is(1);
  int* nbits = is(np + 1);
  int* irank = is(2 * np + 1);
  int* idupl = is(2 * np + 101);
  int* nstep = is(2 * np + 201);
  int* icnt = is(3 * np + 201);

  objctx c = objblk(nx, x, p, q, sigmin, sigmax, z, rspc, cspc);
  const int iq = c.iq;  // truncated square root of nx

  // Search: coef(1..icoeff) and xmle of the last search's best point.
  popobj fn{c};
  repsqs(maxlag, icoeff, ndiv, nrep, supsag, nlevel, nbits, irank, idupl,
         nstep, icnt, coef, etabox, xbsim, xbgen, popmat, popval, etalim,
         xwork, xchld1, xchld2, xmut, xdup, xstep, xtrial, gstep, cur, fn,
         xmle);

  // Factors, residuals and scale at the estimate.  Where a root finding
  // fails the factors belong to another point (or to the cleared
  // workspace): residuals and scale are then NaN, and so below are the
  // covariance and the standard deviations.
  const int ierr = pucoef(coef, p, q, c.coefpi, c.npi, c.coefpo, c.npo,
                          c.coefti, c.nti, c.coefto, c.nto, nparm, c.rcoeff,
                          c.pmwork, c.rootp, c.rootq, c.rtin, c.rtout,
                          c.rqwork);
  vec<float> cf{coef};
  vec<float> zv{z};
  if (ierr == 0) {
    psiopi(c.coefti, c.nti, c.coefto, c.nto, c.coefpi, c.npi, c.coefpo,
           c.npo, nparm, x, nx, z, nz, maxlag, sertol, c.cfilt, c.afilt,
           c.phiprd, c.toser, c.xpad, c.xfilt);
    cf(nparm) = sequen(sigmax, sigmin, z, nz, iq);
  } else {
    for (int i = 1; i <= nx; ++i) zv(i) = NAN;
    cf(nparm) = NAN;
  }

  // Keep the residuals without iq values at each end.
  int nzt = 0;
  for (int i = iq + 1; i <= nx - iq; ++i) {
    nzt = nzt + 1;
    zv(nzt) = zv(i);
  }
  nz = nzt;

  covar(c1, c2, coef, p, q, maxlag, sertol, nx, iq, nparm, eta, covest, stdev,
        nnzc, c.npi, c.npo, c.nti, c.nto, c.coefpi, c.coefpo, c.coefti,
        c.coefto, inva, invb, invap, invbp, vcov, rjac, rjact, finfo, fjac,
        jinv, finv, pathc);
  if (ierr != 0) {
    const mat<float> cw{covest, nparm};
    vec<float> sd{stdev};
    for (int i = 1; i <= nnzc; ++i) {
      sd(i) = NAN;
      for (int j = 1; j <= nnzc; ++j) cw(i, j) = NAN;
    }
  }

  // Upper triangle of covest, row by row.
  const mat<const float> cov{covest, nparm};
  vec<float> cv{covvec};
  nzt = 0;
  for (int i = 1; i <= nnzc; ++i) {
    for (int j = i; j <= nnzc; ++j) {
      nzt = nzt + 1;
      cv(nzt) = cov(i, j);
    }
  }
}
