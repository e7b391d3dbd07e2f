// Library entry, objective, factor polynomials, series inverse and residual
// filter.
#include <cmath>

#include "internal.h"

namespace est {

// ---------------------------------------------------- factor polynomials ----

// -------------------------------------------------------- series inverse ----

// ------------------------------------------------------- residual filter ----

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
