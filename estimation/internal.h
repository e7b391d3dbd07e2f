// Internal routines of the estimation library, for the library's own units
// and its tests.
//
// Conventions:
//  - arrays are passed as a pointer to their element 1 together with their
//    dimension; vec/mat give them the 1-based, column-by-column indexing of
//    the algorithms.  The four inverse-series arrays of the covariance step
//    are indexed by lag from 0 and are used as plain pointers.
//  - scalars that a routine only reads are passed by value, scalars that it
//    writes by reference.
//  - every formula is single precision, one rounding per operation, in the
//    order the comments give; sums run in index order.
#pragma once

#include <complex>
#include <cstddef>

#include "ngmle.h"

namespace est {

using cfloat = std::complex<float>;

// 1-based view of a vector.
template <class T>
struct vec {
  T* a;
  constexpr T& operator()(int i) const { return a[i - 1]; }
};

// 1-based view of a matrix stored column by column with leading dimension ld.
template <class T>
struct mat {
  T* a;
  int ld;
  constexpr T& operator()(int i, int j) const {
    return a[(i - 1) + static_cast<std::ptrdiff_t>(j - 1) * ld];
  }
};

// Fixed values of the library.
inline constexpr int maxlag = 100;       // filter length, population size, last lag
inline constexpr float sertol = 1.0e-7f; // negligible series coefficient

// The objective block: what every evaluation of popfnc needs besides the
// point.  The search routines hand it on untouched; popfnc writes the
// degrees, z and the arrays from xpad on.
struct objctx {
  int nx;
  int nz;
  int maxlag;
  int iq;
  int p;
  int q;
  int npi, npo, nti, nto;
  float sertol;
  float sigmin;
  float sigmax;
  const float* x;
  float* z;
  float* xpad;
  float* xfilt;
  float* cfilt;
  float* afilt;
  float* phiprd;
  float* toser;
  float* coefpi;
  float* coefpo;
  float* coefti;
  float* coefto;
  float* rcoeff;
  float* pmwork;
  float* rqwork;
  cfloat* rootp;
  cfloat* rootq;
  cfloat* rtin;
  cfloat* rtout;
};

// ---- unit public: polynomial roots, uniform stream, variate generators ----

// Roots of rcoeff(1)*z^ndeg + ... + rcoeff(ndeg+1) as the eigenvalues of the
// companion matrix.  ierr: 0 roots in zroot(1..ndeg); 1 QR iteration did not
// settle; 2 rcoeff(1) is zero; 3 ndeg negative (zroot untouched unless 0).
// rqwork holds at least ndeg*ndeg + 2*ndeg reals.
void rpqr79(int ndeg, const float* rcoeff, cfloat* zroot, int& ierr,
            float* rqwork);

// Eigenvalues of the upper Hessenberg matrix hess (ldh x norder) by the
// double-shift QR method; ierr 0, or the index whose iteration ran out.
void hqr(int ldh, int norder, int ilow, int ihigh, float* hess, float* eigr,
         float* eigi, int& ierr);

// The process-wide uniform stream.  iarg >= 0 seeds it (and is set to -1);
// a negative iarg continues it.
float sunif(int& iarg);

// Variates of the published generators, drawn from the same stream.
float sexpo(int& istrm);
float snorm(int& istrm);
float sgamma(int& istrm, float alpha);
int kpoiss(int& istrm, float mu);

// ---- unit popfnc: entry, objective, polynomial algebra, residual filter ----

// polc = pola * polb, degree ndega + ndegb.
void pmult(const float* pola, int ndega, const float* polb, int ndegb,
           float* polc, int ndim);
// polb = pola * polb, computed in pmwork.
void pmulti(const float* pola, int ndega, float* polb, int ndegb, int ndim,
            float* pmwork);
// Split the ndeg roots in zroot into the inside factor polin (degree nin) and
// the outside factor polout (degree nout).
void oroots(const cfloat* zroot, int ndeg, float* polin, int& nin,
            float* polout, int& nout, int ndim, float* pmwork, cfloat* rtin,
            cfloat* rtout);
// The four factor polynomials of a point.  Returns the two root-finder
// statuses as ierr(AR) + 10*ierr(MA): 0 when both root findings succeeded.
int pucoef(const float* point, int p, int q, float* coefpi, int& npi,
           float* coefpo, int& npo, float* coefti, int& nti, float* coefto,
           int& nto, int ndim, float* rcoeff, float* pmwork, cfloat* rootp,
           cfloat* rootq, cfloat* rtin, cfloat* rtout, float* rqwork);
// Truncated power series of 1/fpoly: mode 1 causal, any other mode the
// reversed polynomial (fpoly divided and multiplied back in place).
void polyiv(int mode, float* fpoly, int ndeg, int ndim, float* ser,
            int ncmxin, int ncdim, float sertol, int& ncoef);
// Residuals z(1..nz) of x at the factors (causal then anticausal filter).
void psiopi(float* coefti, int nti, const float* coefto, int nto,
            const float* coefpi, int npi, const float* coefpo, int npo,
            int ndim, const float* x, int nx, float* z, int nz, int maxlag,
            float sertol, float* cfilt, float* afilt, float* phiprd,
            float* toser, float* xpad, float* xfilt);
// The objective: mean trimmed log-likelihood plus log|coefpi(npi+1)| minus
// log|coefti(nti+1)|; minus infinity where a root finding failed.
float popfnc(const float* point, int icoeff, objctx& c);

// The objective block over the workspaces of a call (nparm = p+q+1, nx),
// each slice at its place in the library entry's layout.
objctx objblk(int nx, const float* x, int p, int q, float sigmin,
              float sigmax, float* z, float* rspc, cfloat* cspc);

// The objective as the coefficient searches call it.
struct popobj {
  objctx& c;
  float operator()(const float* point, int icoeff) const {
    return popfnc(point, icoeff, c);
  }
};

// ---- unit search: scale search, integer draws, ranking ----

// Scaled density (1/sigma) * dnsity(x/sigma): the reciprocal times the value.
inline float fsig(float x, float sigma) {
  float xs = x / sigma;
  float rs = 1.0f / sigma;
  return rs * dnsity(xs);
}
// Trimmed log-likelihood of z(iq+1..nz-iq) at sigma.
float tomax(const float* z, int nz, int iq, float sigma);
// Scale search over [sigmin, sigmax]: scan of eleven scales, then halving.
float sequen(float sigmax, float sigmin, const float* z, int nz, int iq);
// The same, with tsig = tomax at the returned scale.
float sequen(float sigmax, float sigmin, const float* z, int nz, int iq,
             float& tsig);
float bisect(float blim, float ulim, const float* z, int nz, int iq);

// Integer in lo..hi from one value of the stream.
int ixrand(int lo, int hi);
// Double-ended selection ranking of irank by descending val.
void sortit(const float* val, int* irank, int n, int nsort);
void rmxmin(const float* val, const int* irank, int n, int ifront, int& imax,
            int& imin);
// Shuffle irank(1..m) with m draws.
void ranmat(int n, int m, int* irank);
// Grid set-up (istop = -1) or step to the next grid point.
void defpar(int icoeff, const float* limits, int ndiv, float* point,
            int& istop, float* gstep, int* nstep, int* icnt);

// ---- unit covar: covariance of the estimates ----

float siguv(float c1, float c2, int i, int j, int r, int rp, int s, int sp,
            int p, int pp, const float* inva, int na, const float* invap,
            int nap, const float* invb, int nb, const float* invbp, int nbp,
            int maxlag, float sigma, int& ipath);
void shift(float* coefpi, int npi, const float* coefpo, int npo,
           float* coefti, int nti, const float* coefto, int nto, int nparm,
           int maxlag, float sertol, int& r, int& rp, int& s, int& sp, int& p,
           int& pp, int& neta, float* inva, int& na, float* invap, int& nap,
           float* invb, int& nb, float* invbp, int& nbp);
void jacob(const float* coefpi, int npi, const float* coefpo, int npo,
           const float* coefti, int nti, const float* coefto, int nto,
           int nparm, float* fjac);
void matmul(const float* a, int nra, int nca, const float* b, int nrb, int ncb,
            float* c, int ld);
void trnsps(const float* a, int nr, int nc, float* at, int ld);
void covar(float c1, float c2, const float* coef, int p, int q, int maxlag,
           float sertol, int nx, int iq, int nparm, float* eta, float* covest,
           float* stdev, int& nnzc, int npi, int npo, int nti, int nto,
           float* coefpi, float* coefpo, float* coefti, float* coefto,
           float* inva, float* invb, float* invap, float* invbp, float* vcov,
           float* rjac, float* rjact, float* finfo, float* fjac, float* jinv,
           float* finv, float* pathc);

// Trimmed mean and standard deviation of x(k+1..n-k).
float xmean(const float* x, int n, int k);
float xstdev(const float* x, int n, int k);

}  // namespace est
