// The template of a run program: a program holds one config and passes it to
// run(), which owns the arrays of the sizes its orders and series length give
// and carries out the steps of the run (runone).
#pragma once

#include <complex>

#include "ngmle.h"
#include "runio.h"

namespace runs {

// The fixed settings of one program: orders P, Q, series length NX and
// NPAIR limit pairs.
template <int P, int Q, int NX, int NPAIR>
struct config {
  const char* name;   // the program's name
  const char* data;   // data file
  const char* rept;   // report file
  const char* resid;  // residual file
  bool clear;         // set every limit to 0.0 before the pairs
  limpr pair[NPAIR];  // (parameter, low, high), in parameter order
  float c1;
  float c2;
  int ndiv;
  int nrep;
};

// Runs the program of config c with the estimation entry e; returns the exit
// status.  The arrays have static storage: nothing is allocated for them.
template <int P, int Q, int NX, int NPAIR>
int run(const config<P, Q, NX, NPAIR>& c, entry e = &ngmle) {
  constexpr int n = P + Q + 1;
  static float x[NX];
  static float z[NX];
  static float etalim[2 * n];
  static float rspc[ngmle_irw(n, NX)];
  static std::complex<float> cspc[ngmle_icw(n)];
  static int ispc[ngmle_iw(n)];
  static float eta[n];
  static float stdev[n];
  static float covvec[n * (n + 1) / 2];
  static float covmat[n * n];
  const runcfg rc{c.name, c.data, c.rept,  c.resid, NX,   P,      Q,
                  c.clear, c.pair, NPAIR, c.c1,    c.c2, c.ndiv, c.nrep};
  const runarr ra{x, z, etalim, rspc, cspc, ispc, eta, covvec, stdev, covmat};
  return runone(rc, ra, e);
}

}  // namespace runs
