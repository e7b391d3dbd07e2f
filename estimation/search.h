// Coefficient search: grid search, stochastic search (annealing and genetic
// passes) and the search driver.  The routines take the objective as a
// template parameter F, a callable fn(point, icoeff) -> float, so that tests
// can search landscapes of their own while the library runs them on popfnc
// with a direct call.  The library's instantiation for popobj lives in the
// search unit.
#pragma once

#include <cmath>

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

// One pass of the stochastic search (nsmaga 1 annealing, else genetic); the
// point of the member ranked first goes to xout.
template <class F>
void simgen(float* xout, int npop, int icoeff, int ngen, int nprop, int nmut,
            const float* limits, int* nlevel, const int* nbits, float* popmat,
            float* popval, int* irank, float& prbsim, float ztsim,
            float delsim, int ntausm, int nsmaga, int iseed, float* xwork,
            float* xchld1, float* xchld2, float* xmut, float* xdup,
            float* xstep, float* xtrial, int* idupl, F& fn);
// A new random population on the grid of the limits, evaluated, irank 1..npop.
template <class F>
void intpop(int npop, int icoeff, const float* limits, int* nlevel,
            const int* nbits, float* popmat, float* popval, int* irank,
            int iseed, float* xwork, F& fn);
// One annealing generation igen: a random move of every member.
template <class F>
void simanl(int igen, int npop, int icoeff, const float* limits,
            const int* nbits, float* popmat, float* popval, float& prbsim,
            float ztsim, float delsim, int ntausm, float* xstep,
            float* xtrial, F& fn);

// Search driver: method by the size of the grid, nrep narrowing searches.
template <class F>
void repsqs(int npop, int icoeff, int ndiv, int nrep, int& supsag,
            int* nlevel, int* nbits, int* irank, int* idupl, int* nstep,
            int* icnt, float* coef, float* etabox, float* xbsim, float* xbgen,
            float* popmat, float* popval, const float* etalim, float* xwork,
            float* xchld1, float* xchld2, float* xmut, float* xdup,
            float* xstep, float* xtrial, float* gstep, float* cur, F& fn,
            float& xmle);

// Process-wide state of the stochastic search.  The settings are fixed by the
// first call of smanga in the process; intpop seeds the uniform stream on its
// first call.  One instance each, whatever objective the routines run on.
struct smastate {
  int init = 0;  // 1 once smanga has set the settings
  int ngen = 0;
  int nprop = 0;
  int nmut = 0;
  float ztsim = 0.0f;
  float delsim = 0.0f;
  int ntausm = 0;
  int iseed = 0;
};
struct ipstate {
  int init = 0;  // 1 once intpop has seeded the stream
  int idum = 0;  // the seed handed to sunif, -1 after seeding
};
extern smastate smaset;
extern ipstate ipstat;

namespace detail {
// Truncation toward zero of a real; a value outside the 32-bit range (or NaN)
// gives the most negative integer, as the hardware conversion does, instead
// of undefined behaviour.
inline int itrunc(float x) {
  if (x > -2147483648.0f && x < 2147483648.0f) return static_cast<int>(x);
  return -2147483647 - 1;
}
// 2 to the integer power k (0 for a negative k).
inline int ipow2(int k) {
  int r = k < 0 ? 0 : 1;
  for (int j = 1; j <= k; ++j) r = r * 2;
  return r;
}
// The grid value a + ((b - a) * c) / d of code c.
inline float gridv(float a, float b, float c, float d) {
  float t = b - a;
  t = t * c;
  t = t / d;
  return a + t;
}
}  // namespace detail

template <class F>
void sqsrch(float* coef, const float* limits, int ndiv, int icoeff,
            float* gstep, int* nstep, int* icnt, float* cur, F& fn,
            float& xmle) {
  int istop = -1;
  defpar(icoeff, limits, ndiv, coef, istop, gstep, nstep, icnt);
  for (int i = 0; i < icoeff; ++i) cur[i] = coef[i];
  xmle = fn(coef, icoeff);
  while (istop == 0) {
    defpar(icoeff, limits, ndiv, cur, istop, gstep, nstep, icnt);
    float xcur = fn(cur, icoeff);
    if (xcur > xmle) {
      xmle = xcur;
      for (int i = 0; i < icoeff; ++i) coef[i] = cur[i];
    }
  }
}

// Crossover: the best nprop members, shuffled, breed in pairs; each pair's
// two children replace two of the worst nprop.  A child takes its parent's
// high code bits and the other parent's low sparm bits in one parameter.
template <class F>
void propop(int npop, int icoeff, int nprop, const float* limits,
            const int* nlevel, const int* nbits, float* popmat, float* popval,
            int* irank, float* xchld1, float* xchld2, F& fn) {
  const mat<const float> lim{limits, 2};
  const mat<float> pm{popmat, icoeff};
  const vec<float> pv{popval};
  const vec<int> ir{irank};
  sortit(popval, irank, npop, nprop);
  ranmat(npop, nprop, irank);
  int insi = npop - nprop;
  for (int i = 1; i <= nprop; i += 2) {
    int inst = insi + i;
    int ip1 = ir(i), ip2 = ir(i + 1);
    int ic1 = ir(inst), ic2 = ir(inst + 1);
    int iwparm = ixrand(1, icoeff);
    float sparm = static_cast<float>(ixrand(1, nbits[iwparm - 1]));
    float split = ::exp2f(sparm);
    float a1 = pm(iwparm, ip1);
    float a2 = pm(iwparm, ip2);
    float b = lim(1, iwparm);
    float c = lim(2, iwparm);
    float p1, p2;
    if (c == b) {
      p1 = 0.0f;
      p2 = 0.0f;
    } else {
      p1 = (a1 - b) / (c - b);
      p2 = (a2 - b) / (c - b);
    }
    float el = static_cast<float>(nlevel[iwparm - 1]);
    float s1 = el * p1;
    float s2 = el * p2;
    int ir1mod = detail::itrunc(::fmodf(s1, split));
    int ir2mod = detail::itrunc(::fmodf(s2, split));
    int ir3 = detail::itrunc((s1 - static_cast<float>(ir1mod)) +
                             static_cast<float>(ir2mod));
    int ir4 = detail::itrunc((s2 - static_cast<float>(ir2mod)) +
                             static_cast<float>(ir1mod));
    float p3 = static_cast<float>(ir3) / el;
    float p4 = static_cast<float>(ir4) / el;
    for (int k = 1; k <= icoeff; ++k) {
      pm(k, ic1) = pm(k, ip1);
      pm(k, ic2) = pm(k, ip2);
    }
    pm(iwparm, ic1) = b + (c - b) * p3;
    pm(iwparm, ic2) = b + (c - b) * p4;
    for (int k = 1; k <= icoeff; ++k) {
      xchld1[k - 1] = pm(k, ic1);
      xchld2[k - 1] = pm(k, ic2);
    }
    pv(ic1) = fn(xchld1, icoeff);
    pv(ic2) = fn(xchld2, icoeff);
  }
}

// Copy and mutate: the last nmut of the shuffled best nprop are copied over
// the worst nmut, and each copy has one parameter drawn afresh on its grid.
template <class F>
void parmut(int npop, int icoeff, int nprop, int nmut, const float* limits,
            const int* nlevel, float* popmat, float* popval, int* irank,
            float* xmut, F& fn) {
  const mat<const float> lim{limits, 2};
  const mat<float> pm{popmat, icoeff};
  const vec<float> pv{popval};
  const vec<int> ir{irank};
  sortit(popval, irank, npop, nprop);
  ranmat(npop, nprop, irank);
  int inprop = nprop - nmut;
  int inpop = npop - nmut;
  for (int j = 1; j <= nmut; ++j) {
    int insprp = inprop + j;
    int inspop = inpop + j;
    for (int k = 1; k <= icoeff; ++k) pm(k, ir(inspop)) = pm(k, ir(insprp));
  }
  for (int j = 1; j <= nmut; ++j) {
    int inspop = inpop + j;
    int i = ixrand(1, icoeff);
    float a = lim(1, i);
    float b = lim(2, i);
    float d = static_cast<float>(nlevel[i - 1]);
    float c = static_cast<float>(ixrand(0, nlevel[i - 1]));
    pm(i, ir(inspop)) = detail::gridv(a, b, c, d);
  }
  for (int j = 1; j <= nmut; ++j) {
    int m = ir(inpop + j);
    for (int k = 1; k <= icoeff; ++k) xmut[k - 1] = pm(k, m);
    pv(m) = fn(xmut, icoeff);
  }
}

// Duplicate renewal: among the best nprop, a member whose value equals that
// of the member ranked just above it is drawn afresh in every parameter.
template <class F>
void dupmut(int npop, int icoeff, int nprop, const float* limits,
            const int* nlevel, float* popmat, float* popval, int* irank,
            float* xdup, int* idupl, F& fn) {
  const mat<const float> lim{limits, 2};
  const mat<float> pm{popmat, icoeff};
  const vec<float> pv{popval};
  const vec<int> ir{irank};
  const vec<int> id{idupl};
  sortit(popval, irank, npop, nprop);
  for (int i = 2; i <= nprop; ++i)
    id(i) = pv(ir(i - 1)) == pv(ir(i)) ? ir(i) : 0;
  for (int i = 1; i <= icoeff; ++i) {
    float a = lim(1, i);
    float b = lim(2, i);
    float d = static_cast<float>(nlevel[i - 1]);
    for (int j = 2; j <= nprop; ++j) {
      if (id(j) == 0) continue;
      float c = static_cast<float>(ixrand(0, nlevel[i - 1]));
      pm(i, id(j)) = detail::gridv(a, b, c, d);
    }
  }
  for (int i = 1; i <= nprop; ++i) {
    if (id(i) == 0) continue;
    for (int k = 1; k <= icoeff; ++k) xdup[k - 1] = pm(k, id(i));
    pv(id(i)) = fn(xdup, icoeff);
  }
}

template <class F>
void intpop(int npop, int icoeff, const float* limits, int* nlevel,
            const int* nbits, float* popmat, float* popval, int* irank,
            int iseed, float* xwork, F& fn) {
  const mat<const float> lim{limits, 2};
  const mat<float> pm{popmat, icoeff};
  if (ipstat.init == 0) {
    ipstat.init = 1;
    ipstat.idum = -iseed;
    sunif(ipstat.idum);
  }
  for (int i = 1; i <= icoeff; ++i) {
    nlevel[i - 1] = detail::ipow2(nbits[i - 1]);
    float a = lim(1, i);
    float b = lim(2, i);
    float d = static_cast<float>(nlevel[i - 1]);
    for (int j = 1; j <= npop; ++j) {
      float c = static_cast<float>(ixrand(0, nlevel[i - 1]));
      pm(i, j) = detail::gridv(a, b, c, d);
    }
  }
  for (int j = 1; j <= npop; ++j) {
    for (int k = 1; k <= icoeff; ++k) xwork[k - 1] = pm(k, j);
    popval[j - 1] = fn(xwork, icoeff);
  }
  for (int j = 1; j <= npop; ++j) irank[j - 1] = j;
}

// Every member, in storage order, tries a step of k/nbits * delsim of one
// parameter's range (clamped to the limits) and keeps it when it is not
// worse, or when the acceptance draw falls below prbsim, which decays with
// the generation.
template <class F>
void simanl(int igen, int npop, int icoeff, const float* limits,
            const int* nbits, float* popmat, float* popval, float& prbsim,
            float ztsim, float delsim, int ntausm, float* xstep,
            float* xtrial, F& fn) {
  const mat<const float> lim{limits, 2};
  const mat<float> pm{popmat, icoeff};
  const vec<float> pv{popval};
  const vec<float> xs{xstep};
  const vec<float> xt{xtrial};
  float t = static_cast<float>(igen - 1) / static_cast<float>(ntausm);
  prbsim = ztsim * ::expf(-t);
  for (int j = 1; j <= npop; ++j) {
    int i = ixrand(1, icoeff);
    int nb = nbits[i - 1];
    float delta = delsim / static_cast<float>(nb);
    int k = ixrand(-nb, nb);
    xs(i) = delta * static_cast<float>(k);
    for (int m = 1; m <= icoeff; ++m) xt(m) = pm(m, j);
    xt(i) = xs(i) * (lim(2, i) - lim(1, i)) + pm(i, j);
    if (xt(i) > lim(2, i)) {
      xt(i) = lim(2, i);
    } else if (xt(i) < lim(1, i)) {
      xt(i) = lim(1, i);
    }
    float xnew = fn(xtrial, icoeff);
    float old = pv(j);
    bool accept = xnew >= old;
    float prob = static_cast<float>(ixrand(1, 32000)) / 32000.0f;
    if (prob < prbsim) accept = true;
    if (accept) {
      pv(j) = xnew;
      for (int m = 1; m <= icoeff; ++m) pm(m, j) = xt(m);
    }
  }
}

template <class F>
void simgen(float* xout, int npop, int icoeff, int ngen, int nprop, int nmut,
            const float* limits, int* nlevel, const int* nbits, float* popmat,
            float* popval, int* irank, float& prbsim, float ztsim,
            float delsim, int ntausm, int nsmaga, int iseed, float* xwork,
            float* xchld1, float* xchld2, float* xmut, float* xdup,
            float* xstep, float* xtrial, int* idupl, F& fn) {
  const mat<float> pm{popmat, icoeff};
  intpop(npop, icoeff, limits, nlevel, nbits, popmat, popval, irank, iseed,
         xwork, fn);
  if (nsmaga == 1) {
    for (int i = 1; i <= ngen; ++i) {
      simanl(i, npop, icoeff, limits, nbits, popmat, popval, prbsim, ztsim,
             delsim, ntausm, xstep, xtrial, fn);
      sortit(popval, irank, npop, npop);
    }
  } else {
    for (int i = 1; i <= ngen; ++i) {
      propop(npop, icoeff, nprop, limits, nlevel, nbits, popmat, popval,
             irank, xchld1, xchld2, fn);
      parmut(npop, icoeff, nprop, nmut, limits, nlevel, popmat, popval,
             irank, xmut, fn);
      dupmut(npop, icoeff, nprop, limits, nlevel, popmat, popval, irank,
             xdup, idupl, fn);
    }
  }
  sortit(popval, irank, npop, npop);
  for (int k = 1; k <= icoeff; ++k) xout[k - 1] = pm(k, irank[0]);
}

// The settings and the seeding happen once per process; nbits is set to 15
// on every call, so that a later library call, which clears the integer
// workspace, searches as the first one does.  On a tie, or when either value
// is NaN, the genetic result is taken.
template <class F>
void smanga(int icoeff, int npop, int* nlevel, int* nbits, int* irank,
            int* idupl, float* coef, float* xbsim, float* xbgen,
            float* popmat, float* popval, const float* limits, float* xwork,
            float* xchld1, float* xchld2, float* xmut, float* xdup,
            float* xstep, float* xtrial, F& fn, float& xmle) {
  smastate& s = smaset;
  if (s.init == 0) {
    s.init = 1;
    s.ngen = 600;
    s.nprop = 20;
    s.nmut = 2;
    s.ztsim = 1.0f;
    s.delsim = 0.05f;
    s.ntausm = 100;
    s.iseed = -861765;
  }
  for (int i = 0; i < icoeff; ++i) nbits[i] = 15;
  float prbsim = 0.0f;
  int nsmaga = 1;
  simgen(xbsim, npop, icoeff, s.ngen, s.nprop, s.nmut, limits, nlevel, nbits,
         popmat, popval, irank, prbsim, s.ztsim, s.delsim, s.ntausm, nsmaga,
         s.iseed, xwork, xchld1, xchld2, xmut, xdup, xstep, xtrial, idupl,
         fn);
  float xsma = fn(xbsim, icoeff);
  nsmaga = 2;
  simgen(xbgen, npop, icoeff, s.ngen, s.nprop, s.nmut, limits, nlevel, nbits,
         popmat, popval, irank, prbsim, s.ztsim, s.delsim, s.ntausm, nsmaga,
         s.iseed, xwork, xchld1, xchld2, xmut, xdup, xstep, xtrial, idupl,
         fn);
  float xga = fn(xbgen, icoeff);
  if (xsma > xga) {
    xmle = xsma;
    for (int i = 0; i < icoeff; ++i) coef[i] = xbsim[i];
  } else {
    xmle = xga;
    for (int i = 0; i < icoeff; ++i) coef[i] = xbgen[i];
  }
}

// The grid search when ndiv to the power of the free coefficients is below
// 120000 (supsag is then set to 1), the stochastic search otherwise; each of
// the nrep searches after the first runs over the box narrowed to one grid
// step of the box before either side of the best point.
template <class F>
void repsqs(int npop, int icoeff, int ndiv, int nrep, int& supsag,
            int* nlevel, int* nbits, int* irank, int* idupl, int* nstep,
            int* icnt, float* coef, float* etabox, float* xbsim, float* xbgen,
            float* popmat, float* popval, const float* etalim, float* xwork,
            float* xchld1, float* xchld2, float* xmut, float* xdup,
            float* xstep, float* xtrial, float* gstep, float* cur, F& fn,
            float& xmle) {
  const mat<const float> el{etalim, 2};
  const mat<float> eb{etabox, 2};
  const vec<const float> c{coef};
  int numcof = 0;
  for (int i = 1; i <= icoeff; ++i) {
    float test0 = el(2, i) - el(1, i);
    if (test0 != 0.0f) numcof = numcof + 1;
  }
  // The exact power in double: it is only compared with the bound.
  double totnum = 1.0;
  for (int i = 1; i <= numcof; ++i) totnum = totnum * ndiv;
  if (totnum < 120000.0) supsag = 1;

  auto search = [&](const float* limits) {
    if (supsag == 1) {
      sqsrch(coef, limits, ndiv, icoeff, gstep, nstep, icnt, cur, fn, xmle);
    } else {
      smanga(icoeff, npop, nlevel, nbits, irank, idupl, coef, xbsim, xbgen,
             popmat, popval, limits, xwork, xchld1, xchld2, xmut, xdup, xstep,
             xtrial, fn, xmle);
    }
  };
  float div = static_cast<float>(ndiv);
  search(etalim);
  for (int i = 1; i <= icoeff; ++i) {
    float range = (el(2, i) - el(1, i)) / div;
    float rlow = c(i) - range;
    float rhigh = c(i) + range;
    eb(1, i) = rlow > el(1, i) ? rlow : el(1, i);
    eb(2, i) = rhigh < el(2, i) ? rhigh : el(2, i);
  }
  int icount = 1;
  while (icount < nrep) {
    icount = icount + 1;
    search(etabox);
    for (int i = 1; i <= icoeff; ++i) {
      float range = (eb(2, i) - eb(1, i)) / div;
      float rlow = c(i) - range;
      float rhigh = c(i) + range;
      if (rlow > eb(1, i)) eb(1, i) = rlow;
      if (rhigh < eb(2, i)) eb(2, i) = rhigh;
    }
  }
}

// The library runs the searches on popfnc; they are instantiated once, in
// the search unit.
extern template void sqsrch<popobj>(float* coef, const float* limits, int ndiv,
    int icoeff, float* gstep, int* nstep, int* icnt, float* cur, popobj& fn,
    float& xmle);
extern template void propop<popobj>(int npop, int icoeff, int nprop,
    const float* limits, const int* nlevel, const int* nbits, float* popmat,
    float* popval, int* irank, float* xchld1, float* xchld2, popobj& fn);
extern template void parmut<popobj>(int npop, int icoeff, int nprop, int nmut,
    const float* limits, const int* nlevel, float* popmat, float* popval,
    int* irank, float* xmut, popobj& fn);
extern template void dupmut<popobj>(int npop, int icoeff, int nprop,
    const float* limits, const int* nlevel, float* popmat, float* popval,
    int* irank, float* xdup, int* idupl, popobj& fn);
extern template void intpop<popobj>(int npop, int icoeff, const float* limits,
    int* nlevel, const int* nbits, float* popmat, float* popval, int* irank,
    int iseed, float* xwork, popobj& fn);
extern template void simanl<popobj>(int igen, int npop, int icoeff,
    const float* limits, const int* nbits, float* popmat, float* popval,
    float& prbsim, float ztsim, float delsim, int ntausm, float* xstep,
    float* xtrial, popobj& fn);
extern template void simgen<popobj>(float* xout, int npop, int icoeff,
    int ngen, int nprop, int nmut, const float* limits, int* nlevel,
    const int* nbits, float* popmat, float* popval, int* irank, float& prbsim,
    float ztsim, float delsim, int ntausm, int nsmaga, int iseed, float* xwork,
    float* xchld1, float* xchld2, float* xmut, float* xdup, float* xstep,
    float* xtrial, int* idupl, popobj& fn);
extern template void smanga<popobj>(int icoeff, int npop, int* nlevel,
    int* nbits, int* irank, int* idupl, float* coef, float* xbsim,
    float* xbgen, float* popmat, float* popval, const float* limits,
    float* xwork, float* xchld1, float* xchld2, float* xmut, float* xdup,
    float* xstep, float* xtrial, popobj& fn, float& xmle);
extern template void repsqs<popobj>(int npop, int icoeff, int ndiv, int nrep,
    int& supsag, int* nlevel, int* nbits, int* irank, int* idupl, int* nstep,
    int* icnt, float* coef, float* etabox, float* xbsim, float* xbgen,
    float* popmat, float* popval, const float* etalim, float* xwork,
    float* xchld1, float* xchld2, float* xmut, float* xdup, float* xstep,
    float* xtrial, float* gstep, float* cur, popobj& fn, float& xmle);

}  // namespace est
