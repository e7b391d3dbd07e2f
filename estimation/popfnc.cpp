// Library entry, objective, factor polynomials, series inverse and residual
// filter.
#include <cmath>

#include "internal.h"

namespace est {

// ---------------------------------------------------- factor polynomials ----

// polc = pola * polb.  Every coefficient of the product collects its terms
// from 0.0 in ascending order of the index into polb.
void pmult(const float* pola, int ndega, const float* polb, int ndegb,
           float* polc, int /*ndim*/) {
  const int nc = ndega + ndegb + 1;
  for (int k = 0; k < nc; ++k) polc[k] = 0.0f;
  for (int j = 0; j <= ndegb; ++j) {
    const float b = polb[j];
    for (int i = 0; i <= ndega; ++i) polc[i + j] = polc[i + j] + pola[i] * b;
  }
}

// polb = pola * polb, formed in pmwork and copied back; the caller keeps the
// new degree.
void pmulti(const float* pola, int ndega, float* polb, int ndegb, int ndim,
            float* pmwork) {
  pmult(pola, ndega, polb, ndegb, pmwork, ndim);
  const int nc = ndega + ndegb + 1;
  for (int k = 0; k < nc; ++k) polb[k] = pmwork[k];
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

// The inside and outside factors of the autoregressive and then the moving-
// average polynomial of point.  The root finder's statuses are passed back as
// ierr(AR) + 10*ierr(MA) and not acted on: after a failure the root array
// still holds the roots of an earlier point (or the cleared workspace).
int pucoef(const float* point, int p, int q, float* coefpi, int& npi,
           float* coefpo, int& npo, float* coefti, int& nti, float* coefto,
           int& nto, int ndim, float* rcoeff, float* pmwork, cfloat* rootp,
           cfloat* rootq, cfloat* rtin, cfloat* rtout, float* rqwork) {
  vec<const float> pt{point};
  vec<float> rc{rcoeff};
  for (int k = 0; k < ndim; ++k) {
    coefpi[k] = 0.0f;
    coefpo[k] = 0.0f;
    coefti[k] = 0.0f;
    coefto[k] = 0.0f;
  }
  int ierrp = 0;
  int ierrq = 0;
  if (p > 0) {
    rc(p + 1) = 1.0f;
    for (int i = 1; i <= p; ++i) rc(p + 1 - i) = pt(i);
    rpqr79(p, rcoeff, rootp, ierrp, rqwork);
    oroots(rootp, p, coefpi, npi, coefpo, npo, ndim, pmwork, rtin, rtout);
  } else {
    npi = 0;
    npo = 0;
    coefpi[0] = 1.0f;
    coefpo[0] = 1.0f;
  }
  if (q > 0) {
    rc(q + 1) = 1.0f;
    for (int i = 1; i <= q; ++i) rc(q + 1 - i) = pt(p + i);
    rpqr79(q, rcoeff, rootq, ierrq, rqwork);
    oroots(rootq, q, coefti, nti, coefto, nto, ndim, pmwork, rtin, rtout);
  } else {
    nti = 0;
    nto = 0;
    coefti[0] = 1.0f;
    coefto[0] = 1.0f;
  }
  return ierrp + 10 * ierrq;
}

// -------------------------------------------------------- series inverse ----

// Truncated power series of 1/fpoly.  Mode 1 expands 1/fpoly(z) in powers of
// z (the constant term taken as 1.0); any other mode expands the reciprocal of
// the reversed polynomial, dividing fpoly by its leading coefficient in place
// for the recurrence and multiplying it back at the end.  The series stops
// once ndeg coefficients in a row were negligible (the next one is kept) or
// when ncmxin, or ncdim - ndeg, coefficients are reached.
void polyiv(int mode, float* fpoly, int ndeg, int /*ndim*/, float* ser,
            int ncmxin, int ncdim, float sertol, int& ncoef) {
  vec<float> f{fpoly}, s{ser};
  for (int k = 0; k < ncdim; ++k) ser[k] = 0.0f;
  s(1) = 1.0f;
  int ncmax = ncmxin;
  if (ncmax > ncdim - ndeg) ncmax = ncdim - ndeg;
  int lcoeff;
  if (ndeg == 0) {
    s(1) = f(1);
    lcoeff = 1;
  } else if (mode == 1) {
    int i = 1;
    int ntimes = 0;
    while (ntimes < ndeg && i < ncmax) {
      const float si = s(i);
      if (::fabsf(si) < sertol) {
        ntimes = ntimes + 1;
      } else {
        ntimes = 0;
      }
      // ser(i+k) -= ser(i) * fpoly(k+1), k = 1..ndeg
      float* out = ser + i;
      const float* fk = fpoly + 1;
      for (int k = 0; k < ndeg; ++k) out[k] = out[k] - si * fk[k];
      i = i + 1;
    }
    lcoeff = i;
    for (int k = i + 1; k <= i + ndeg; ++k) s(k) = 0.0f;
  } else {
    int i = 1;
    const float div = f(ndeg + 1);
    const float accdiv = sertol * ::fabsf(div);
    for (int j = 1; j <= ndeg + 1; ++j) f(j) = f(j) / div;
    int ntimes = 0;
    while (ntimes < ndeg && i < ncmax) {
      const float si = s(i);
      if (::fabsf(si) < accdiv) {
        ntimes = ntimes + 1;
      } else {
        ntimes = 0;
      }
      // ser(i+k) -= ser(i) * fpoly(ndeg+1-k), k = 1..ndeg: one term each
      float* out = ser + i;
      const float* fr = fpoly + ndeg - 1;
      for (int k = 0; k < ndeg; ++k) out[k] = out[k] - si * fr[-k];
      i = i + 1;
    }
    lcoeff = i;
    for (int k = i + 1; k <= i + ndeg; ++k) s(k) = 0.0f;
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
  float sigma = sequen(c.sigmax, c.sigmin, c.z, c.nz, c.iq);
  float xtl = ::logf(::fabsf(c.coefti[c.nti]));
  float xtp = ::logf(::fabsf(c.coefpi[c.npi]));
  float tot = static_cast<float>(c.nz - 2 * c.iq);
  float sum = tomax(c.z, c.nz, c.iq, sigma);  // the trimmed sum at sigma
  float xlfsmn = sum / tot;
  return (xlfsmn + xtp) - xtl;
}

}  // namespace est

// ---------------------------------------------------------- library entry ----
