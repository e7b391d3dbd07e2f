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
// tomax at s2: the end with the smaller value (the upper one on a tie or a
// NaN) moves to the midpoint, until the two end values differ by 1.0E-6 or
// less, or after 20 halvings.  Returns the last midpoint.
float halve(float s1, float s2, float fz1, float fz2, const float* z, int nz,
            int iq) {
  int icount = 0;
  float del = 1.0e-6f * 2.0f;  // above the tolerance: at least one halving
  float half = s1;
  while (icount < 20 && del > 1.0e-6f) {
    icount = icount + 1;
    half = (s2 + s1) / 2.0f;
    float fzh = tomax(z, nz, iq, half);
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
float sequen(float sigmax, float sigmin, const float* z, int nz, int iq) {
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
  return halve(s1, s2, value(s1), value(s2), z, nz, iq);
}

// Halving of [blim, ulim] (see halve); a lower end of zero or less is
// replaced by 1.0E-6.
float bisect(float blim, float ulim, const float* z, int nz, int iq) {
  float s1 = blim;
  float s2 = ulim;
  if (s1 <= 0.0f) s1 = 1.0e-6f;
  float fz1 = tomax(z, nz, iq, s1);
  float fz2 = tomax(z, nz, iq, s2);
  return halve(s1, s2, fz1, fz2, z, nz, iq);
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

// --------------------------------------------------- coefficient search ----

}  // namespace est
