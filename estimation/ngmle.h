// Public entry of the estimation library: maximum-likelihood fitting of a
// possibly non-causal, non-invertible ARMA(p,q) model with a known
// non-Gaussian innovation density.
//
// All arithmetic is IEEE single precision in a fixed order, so a call is
// reproducible bit for bit.  The library allocates nothing: the caller owns
// every array, including the three workspaces whose sizes are given below.
#pragma once

#include <complex>

// Innovation density callback, supplied by the program at link time: the value
// of a density with mean 0 and variance 1 at x.  It must have no state and no
// side effects.  The library evaluates it only through the scaled density.
float dnsity(float x);

// Workspace sizes for nparm = p + q + 1 parameters and nx observations.
constexpr int ngmle_irw(int nparm, int nx) {  // reals in rspc
  return 10 * nparm * nparm + 124 * nparm + 2 * nx + 1110;
}
constexpr int ngmle_icw(int nparm) { return 4 * nparm; }        // complex values in cspc
constexpr int ngmle_iw(int nparm) { return 4 * nparm + 200; }   // integers in ispc

// ngmle: estimate the ARMA(p,q) coefficients and the innovation scale.
//
//  nx      in      number of observations
//  x       in      x(1..nx), the observed series
//  p, q    in      autoregressive and moving-average orders; nparm = p+q+1
//  etalim  in      limits (2, nparm), column by column: etalim(1,i) lower and
//                  etalim(2,i) upper limit of parameter i (AR 1..p, MA p+1..p+q,
//                  the scale last).  Equal limits hold a parameter at that value.
//  c1, c2  in      density constants E[psi^2] and E[e^2 psi^2]; they enter only
//                  the covariance
//  ndiv    in      grid divisions per coefficient (also the narrowing step)
//  nrep    in      number of searches; each after the first searches a box
//                  narrowed around the best point of the one before
//  supsag  in/out  1 selects the grid search; otherwise the routine sets it to 1
//                  when ndiv to the power of the free coefficients is below
//                  120000, and leaves it as it is when it runs the stochastic
//                  search
//  rspc    work    ngmle_irw(nparm, nx) reals; on return rspc(1..nparm) holds the
//                  estimate (AR coefficients, MA coefficients, scale)
//  cspc    work    ngmle_icw(nparm) complex values
//  ispc    work    ngmle_iw(nparm) integers
//  z       out     nx reals; on return z(1..nz) are the residuals at the
//                  estimate without iq = floor(sqrt(nx)) values at each end
//  nz      out     number of trimmed residuals, max(nx - 2*iq, 0)
//  xmle    out     maximised objective (mean trimmed log-likelihood plus the
//                  leading-coefficient terms) of the last search's best point
//  eta     out     nparm reals: eta(1..nnzc), the estimates that are not exactly
//                  0.0, in parameter order
//  covvec  out     nparm*(nparm+1)/2 reals: the covariance of eta, upper
//                  triangle packed row by row; elements past nnzc*(nnzc+1)/2
//                  are not written
//  stdev   out     nparm reals: stdev(1..nnzc), standard deviations of eta
//  nnzc    out     number of non-zero estimates
//
// Nothing is checked and no status is returned: numerical trouble passes on as
// IEEE infinities or NaN.  Where a root finding fails at the estimate (xmle is
// then -inf), the scale, z(1..nz), covvec and stdev(1..nnzc) are NaN.  Not
// reentrant: the random stream of the stochastic search and its settings are
// process-wide.
void ngmle(const int& nx, const float* x, const int& p, const int& q,
           const float* etalim, const float& c1, const float& c2,
           const int& ndiv, const int& nrep, int& supsag, float* rspc,
           std::complex<float>* cspc, int* ispc, float* z, int& nz,
           float& xmle, float* eta, float* covvec, float* stdev, int& nnzc);
