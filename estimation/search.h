// Coefficient search: grid search, stochastic search (annealing and genetic
// passes) and the search driver.  The routines take the objective as a
// template parameter F, a callable fn(point, icoeff) -> float, so that tests
// can search landscapes of their own while the library runs them on popfnc
// with a direct call.  The library's instantiation for popobj lives in the
// search unit.
#pragma once

#include "internal.h"

namespace est {

// Exhaustive grid search over the box limits (2, icoeff).
template <class F>
void sqsrch(float* coef, const float* limits, int ndiv, int icoeff,
            float* gstep, int* nstep, int* icnt, float* cur, F& fn,
            float& xmle);

// Genetic operators: crossover, copy-and-mutate, duplicate renewal.
template <class F>
void propop(int npop, int icoeff, int nprop, const float* limits,
            const int* nlevel, const int* nbits, float* popmat, float* popval,
            int* irank, float* xchld1, float* xchld2, F& fn);
template <class F>
void parmut(int npop, int icoeff, int nprop, int nmut, const float* limits,
            const int* nlevel, float* popmat, float* popval, int* irank,
            float* xmut, F& fn);
template <class F>
void dupmut(int npop, int icoeff, int nprop, const float* limits,
            const int* nlevel, float* popmat, float* popval, int* irank,
            float* xdup, int* idupl, F& fn);

// Stochastic search: the better of an annealing pass and a genetic pass.
template <class F>
void smanga(int icoeff, int npop, int* nlevel, int* nbits, int* irank,
            int* idupl, float* coef, float* xbsim, float* xbgen,
            float* popmat, float* popval, const float* limits, float* xwork,
            float* xchld1, float* xchld2, float* xmut, float* xdup,
            float* xstep, float* xtrial, F& fn, float& xmle);

// Search driver: method by the size of the grid, nrep narrowing searches.
template <class F>
void repsqs(int npop, int icoeff, int ndiv, int nrep, int& supsag,
            int* nlevel, int* nbits, int* irank, int* idupl, int* nstep,
            int* icnt, float* coef, float* etabox, float* xbsim, float* xbgen,
            float* popmat, float* popval, const float* etalim, float* xwork,
            float* xchld1, float* xchld2, float* xmut, float* xdup,
            float* xstep, float* xtrial, float* gstep, float* cur, F& fn,
            float& xmle);

}  // namespace est
