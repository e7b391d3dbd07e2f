// Storage and series shared by the search tests and the benchmarks.
#pragma once

#include <cmath>
#include <random>
#include <vector>

#include "search.h"

// An ARMA(1,1) series with t(4) innovations, phi = 1 - 0.5 z, theta = 1 + 0.3 z.
inline std::vector<float> arma11(int n) {
  std::mt19937 gen(7u);
  std::student_t_distribution<double> t4(4.0);
  std::vector<float> x(n);
  double xp = 0.0, ep = 0.0;
  for (int k = -100; k < n; ++k) {
    double e = t4(gen) / std::sqrt(2.0);
    double v = 0.5 * xp + e + 0.3 * ep;
    xp = v;
    ep = e;
    if (k >= 0) x[k] = static_cast<float>(v);
  }
  return x;
}

// The grid value of code c between a and b with 32768 intervals, written
// out independently of the library's helper.
inline float grid(float a, float b, int c) {
  float t = b - a;
  t = t * static_cast<float>(c);
  t = t / 32768.0f;
  return a + t;
}

// The caller's storage of a stochastic search with npop = 100, and calls of
// its whole search and of one pass with the library's settings.
struct Work {
  int icoeff;
  std::vector<float> limits;
  std::vector<int> nlevel, nbits, irank, idupl;
  std::vector<float> coef, xbsim, xbgen, popmat, popval, xwork, xchld1, xchld2,
      xmut, xdup, xstep, xtrial;
  explicit Work(std::vector<float> lim)
      : icoeff(static_cast<int>(lim.size()) / 2), limits(std::move(lim)),
        nlevel(icoeff), nbits(icoeff), irank(100), idupl(100), coef(icoeff),
        xbsim(icoeff), xbgen(icoeff), popmat(100 * icoeff), popval(100),
        xwork(icoeff), xchld1(icoeff), xchld2(icoeff), xmut(icoeff),
        xdup(icoeff), xstep(icoeff), xtrial(icoeff) {}
  template <class F>
  float smanga(F& fn) {
    float xmle = -7.0f;
    est::smanga(icoeff, 100, nlevel.data(), nbits.data(), irank.data(),
                idupl.data(), coef.data(), xbsim.data(), xbgen.data(),
                popmat.data(), popval.data(), limits.data(), xwork.data(),
                xchld1.data(), xchld2.data(), xmut.data(), xdup.data(),
                xstep.data(), xtrial.data(), fn, xmle);
    return xmle;
  }
  template <class F>
  void simgen(float* xout, int ngen, int nsmaga, F& fn) {
    float prbsim = 0.0f;
    est::simgen(xout, 100, icoeff, ngen, 20, 2, limits.data(), nlevel.data(),
                nbits.data(), popmat.data(), popval.data(), irank.data(),
                prbsim, 1.0f, 0.05f, 100, nsmaga, -861765, xwork.data(),
                xchld1.data(), xchld2.data(), xmut.data(), xdup.data(),
                xstep.data(), xtrial.data(), idupl.data(), fn);
  }
};
