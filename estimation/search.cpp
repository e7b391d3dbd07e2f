// Scale search, integer draws, ranking and the coefficient searches.
#include <bit>
#include <cmath>
#include <cstdint>

#include "search.h"

namespace est {

// --------------------------------------------------------- scale search ----

// Trimmed log-likelihood: the sum, in index order, of the logarithms of the
// scaled density at z(iq+1..nz-iq).  The reciprocal of sigma is the same for
// every residual and is formed once; each term is the reciprocal times the
// density of z(i)/sigma, exactly as fsig forms it.
float tomax(const float* z, int nz, int iq, float sigma) {
  const float rs = 1.0f / sigma;
  const int last = nz - iq;
  float sum = 0.0f;
  for (int i = iq + 1; i <= last; ++i) {
    float xs = z[i - 1] / sigma;
    sum = sum + ::logf(rs * dnsity(xs));
  }
  return sum;
}

namespace {

// The halving of [s1, s2] from the end values fz1 = tomax at s1 and fz2 =
// tomax at s2: the end with the smaller value (the upper one on a tie, the
// lower one when either value is NaN) moves to the midpoint, until the two
// end values differ by 1.0E-6 or less, or after 20 halvings.  Returns the
// last midpoint, and its value in fzh (the loop always makes at least one
// halving).
float halve(float s1, float s2, float fz1, float fz2, const float* z, int nz,
            int iq, float& fzh) {
  int icount = 0;
  float del = 1.0e-6f * 2.0f;  // above the tolerance: at least one halving
  float half = s1;
  while (icount < 20 && del > 1.0e-6f) {
    icount = icount + 1;
    half = (s2 + s1) / 2.0f;
    fzh = tomax(z, nz, iq, half);
    if (fz1 >= fz2) {
      fz2 = fzh;
      s2 = half;
    } else {
      fz1 = fzh;
      s1 = half;
    }
    del = ::fabsf(fz2 - fz1);
  }
  return half;
}

}  // namespace

// Scan of the eleven scales sigmin + step*i, i = 0..10, keeping the first
// strictly best; then halving of the bracket around it.  The tenth scale is
// sigmin + step*10, while a bracket at the top of the scan ends at sigmax.
// An end of the bracket that is bit for bit one of the scanned scales takes
// the value the scan found there instead of a second pass over the
// residuals: the same value, since tomax depends on its arguments alone.
// tsig receives the trimmed log-likelihood at the returned scale.
float sequen(float sigmax, float sigmin, const float* z, int nz, int iq,
             float& tsig) {
  float width = sigmax - sigmin;
  float step = width / 10.0f;
  int istep = 0;
  float sigs[11], vals[11];
  float test = tomax(z, nz, iq, sigmin);
  sigs[0] = sigmin;
  vals[0] = test;
  for (int i = 1; i <= 10; ++i) {
    float sigstp = sigmin + step * static_cast<float>(i);
    float xmax = tomax(z, nz, iq, sigstp);
    sigs[i] = sigstp;
    vals[i] = xmax;
    if (xmax > test) {
      test = xmax;
      istep = i;
    }
  }
  float blim, ulim;
  if (istep == 0) {
    blim = sigmin;
    ulim = sigmin + step;
  } else if (istep == 10) {
    ulim = sigmax;
    blim = sigmax - step;
  } else {
    ulim = sigmin + step * static_cast<float>(istep + 1);
    blim = sigmin + step * static_cast<float>(istep - 1);
  }
  // As bisect(blim, ulim, z, nz, iq).
  float s1 = blim;
  float s2 = ulim;
  if (s1 <= 0.0f) s1 = 1.0e-6f;
  auto value = [&](float s) {
    const auto b = std::bit_cast<std::uint32_t>(s);
    for (int i = 0; i <= 10; ++i)
      if (std::bit_cast<std::uint32_t>(sigs[i]) == b) return vals[i];
    return tomax(z, nz, iq, s);
  };
  return halve(s1, s2, value(s1), value(s2), z, nz, iq, tsig);
}

float sequen(float sigmax, float sigmin, const float* z, int nz, int iq) {
  float tsig;
  return sequen(sigmax, sigmin, z, nz, iq, tsig);
}

// Halving of [blim, ulim] (see halve); a lower end of zero or less is
// replaced by 1.0E-6.
float bisect(float blim, float ulim, const float* z, int nz, int iq) {
  float s1 = blim;
  float s2 = ulim;
  if (s1 <= 0.0f) s1 = 1.0e-6f;
  float fz1 = tomax(z, nz, iq, s1);
  float fz2 = tomax(z, nz, iq, s2);
  float fzh;
  return halve(s1, s2, fz1, fz2, z, nz, iq, fzh);
}

// ------------------------------------------------------- integer draws ----

// lo + (hi-lo+1)*u in single precision, truncated toward zero.  A uniform
// value at or just below 1.0 could round the sum up to hi+1; the result is
// kept within lo..hi.
int ixrand(int lo, int hi) {
  static int idm = -1;  // negative: always continues the stream
  float u = sunif(idm);
  int irange = hi - lo + 1;
  float t = static_cast<float>(irange) * u;
  t = static_cast<float>(lo) + t;
  int ir = static_cast<int>(t);
  return ir > hi ? hi : ir;
}

// -------------------------------------------------------------- ranking ----

// Positions of the largest and the smallest value in the window
// ifront..n-ifront+1 of the ranking.  Strict comparisons keep the earliest
// position among equal values; a NaN is never chosen, and a NaN at the front
// leaves both results at ifront.
void rmxmin(const float* val, const int* irank, int n, int ifront, int& imax,
            int& imin) {
  const vec<const float> v{val};
  const vec<const int> ir{irank};
  int iend = n - ifront + 1;
  int isp1 = ifront + 1;
  float max = v(ir(ifront));
  float min = max;
  imax = ifront;
  imin = ifront;
  for (int i = isp1; i <= iend; ++i) {
    float test = v(ir(i));
    if (test > max) {
      imax = i;
      max = test;
    } else if (test < min) {
      imin = i;
      min = test;
    }
  }
}

// Orders irank by descending val with min(nsort, n/2) double-ended passes:
// each pass brings the window's largest value to its front and its smallest
// to its end.  Only member numbers move.
void sortit(const float* val, int* irank, int n, int nsort) {
  const vec<int> ir{irank};
  auto exch = [&](int a, int b) {
    int itemp = ir(a);
    ir(a) = ir(b);
    ir(b) = itemp;
  };
  int iloop = nsort;
  int idim2 = n / 2;
  if (nsort > idim2) iloop = idim2;
  for (int i = 1; i <= iloop; ++i) {
    int ifront = i;
    int iend = n - i + 1;
    int imax, imin;
    rmxmin(val, irank, n, ifront, imax, imin);
    if (imin == ifront && imax == iend) {
      exch(ifront, iend);
    } else if (imin == ifront) {
      exch(iend, imin);
      exch(ifront, imax);
    } else {
      exch(ifront, imax);
      exch(iend, imin);
    }
  }
}

// --------------------------------------------------- coefficient search ----

// The process-wide state of the stochastic search (search.h).
smastate smaset;
ipstate ipstat;

// Shuffles irank(1..m): position i is exchanged with a position drawn from
// all of 1..m, for i = 1..m in turn (m draws).
void ranmat(int n, int m, int* irank) {
  (void)n;  // only the dimension of irank
  const vec<int> ir{irank};
  for (int i = 1; i <= m; ++i) {
    int irandm = ixrand(1, m);
    int temp = ir(i);
    ir(i) = ir(irandm);
    ir(irandm) = temp;
  }
}

// Odometer over the grid limits(1,i) + gstep(i)*k, k = 0..nstep(i),
// coefficient 1 fastest.  istop = -1 sets the grid up and puts its first
// point into point; otherwise point moves to the next grid point, and istop
// becomes 1 when the odometer wraps around to the first point.  A step that
// is not positive (equal limits, NaN) holds its coefficient at the lower
// limit.  Without coefficients the first step wraps at once.
void defpar(int icoeff, const float* limits, int ndiv, float* point,
            int& istop, float* gstep, int* nstep, int* icnt) {
  const mat<const float> lim{limits, 2};
  const vec<float> x{point};
  const vec<float> gs{gstep};
  const vec<int> ns{nstep};
  const vec<int> ic{icnt};
  if (istop == -1) {
    istop = 0;
    float div = static_cast<float>(ndiv);
    for (int i = 1; i <= icoeff; ++i) {
      ic(i) = 0;
      float range = lim(2, i) - lim(1, i);
      gs(i) = range / div;
      ns(i) = gs(i) > 0.0f ? ndiv : 0;
      x(i) = lim(1, i);
    }
    return;
  }
  if (icoeff < 1) {
    istop = 1;
    return;
  }
  int i = 1;
  int idstop = 0;
  while (idstop == 0) {
    ic(i) = ic(i) + 1;
    x(i) = lim(1, i) + gs(i) * static_cast<float>(ic(i));
    if (ic(i) > ns(i)) {
      ic(i) = 0;
      x(i) = lim(1, i) + gs(i) * 0.0f;
      i = i + 1;
      if (i > icoeff) {
        istop = 1;
        idstop = 1;
      }
    } else {
      idstop = 1;
    }
  }
}

// The searches on the library's objective.
template void sqsrch<popobj>(float* coef, const float* limits, int ndiv,
    int icoeff, float* gstep, int* nstep, int* icnt, float* cur, popobj& fn,
    float& xmle);
template void propop<popobj>(int npop, int icoeff, int nprop,
    const float* limits, const int* nlevel, const int* nbits, float* popmat,
    float* popval, int* irank, float* xchld1, float* xchld2, popobj& fn);
template void parmut<popobj>(int npop, int icoeff, int nprop, int nmut,
    const float* limits, const int* nlevel, float* popmat, float* popval,
    int* irank, float* xmut, popobj& fn);
template void dupmut<popobj>(int npop, int icoeff, int nprop,
    const float* limits, const int* nlevel, float* popmat, float* popval,
    int* irank, float* xdup, int* idupl, popobj& fn);
template void intpop<popobj>(int npop, int icoeff, const float* limits,
    int* nlevel, const int* nbits, float* popmat, float* popval, int* irank,
    int iseed, float* xwork, popobj& fn);
template void simanl<popobj>(int igen, int npop, int icoeff,
    const float* limits, const int* nbits, float* popmat, float* popval,
    float& prbsim, float ztsim, float delsim, int ntausm, float* xstep,
    float* xtrial, popobj& fn);
template void simgen<popobj>(float* xout, int npop, int icoeff, int ngen,
    int nprop, int nmut, const float* limits, int* nlevel, const int* nbits,
    float* popmat, float* popval, int* irank, float& prbsim, float ztsim,
    float delsim, int ntausm, int nsmaga, int iseed, float* xwork,
    float* xchld1, float* xchld2, float* xmut, float* xdup, float* xstep,
    float* xtrial, int* idupl, popobj& fn);
template void smanga<popobj>(int icoeff, int npop, int* nlevel, int* nbits,
    int* irank, int* idupl, float* coef, float* xbsim, float* xbgen,
    float* popmat, float* popval, const float* limits, float* xwork,
    float* xchld1, float* xchld2, float* xmut, float* xdup, float* xstep,
    float* xtrial, popobj& fn, float& xmle);
template void repsqs<popobj>(int npop, int icoeff, int ndiv, int nrep,
    int& supsag, int* nlevel, int* nbits, int* irank, int* idupl, int* nstep,
    int* icnt, float* coef, float* etabox, float* xbsim, float* xbgen,
    float* popmat, float* popval, const float* etalim, float* xwork,
    float* xchld1, float* xchld2, float* xmut, float* xdup, float* xstep,
    float* xtrial, float* gstep, float* cur, popobj& fn, float& xmle);

}  // namespace est
