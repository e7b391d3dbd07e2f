// Library entry, objective, factor polynomials, series inverse and residual
// filter.
#include <cmath>

#include "internal.h"
#include "search.h"

namespace est {

// ---------------------------------------------------- factor polynomials ----

// -------------------------------------------------------- series inverse ----

// ------------------------------------------------------- residual filter ----

// ------------------------------------------------------------- objective ----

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
  const int iq = static_cast<int>(::sqrtf(static_cast<float>(nx) * 1.0f));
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

  objctx c{};
  c.nx = nx;
  c.nz = nz;
  c.maxlag = maxlag;
  c.iq = iq;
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

  // Search: coef(1..icoeff) and xmle of the last search's best point.
  popobj fn{c};
  repsqs(maxlag, icoeff, ndiv, nrep, supsag, nlevel, nbits, irank, idupl,
         nstep, icnt, coef, etabox, xbsim, xbgen, popmat, popval, etalim,
         xwork, xchld1, xchld2, xmut, xdup, xstep, xtrial, gstep, cur, fn,
         xmle);

  // Factors, residuals and scale at the estimate.
  pucoef(coef, p, q, c.coefpi, c.npi, c.coefpo, c.npo, c.coefti, c.nti,
         c.coefto, c.nto, nparm, c.rcoeff, c.pmwork, c.rootp, c.rootq, c.rtin,
         c.rtout, c.rqwork);
  psiopi(c.coefti, c.nti, c.coefto, c.nto, c.coefpi, c.npi, c.coefpo, c.npo,
         nparm, x, nx, z, nz, maxlag, sertol, c.cfilt, c.afilt, c.phiprd,
         c.toser, c.xpad, c.xfilt);
  vec<float> cf{coef};
  cf(nparm) = sequen(sigmax, sigmin, z, nz, iq);

  // Keep the residuals without iq values at each end.
  vec<float> zv{z};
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
