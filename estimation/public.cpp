// Polynomial roots, the uniform random stream and the variate generators.
#include <cmath>

#include "internal.h"

namespace est {

// ---------------------------------------------------------------- roots ----

// Eigenvalues of an upper Hessenberg matrix by the double-shift QR method.
// A subdiagonal element counts as negligible when adding it to the sum of
// its two diagonal neighbours (or to the matrix norm, when that sum is 0)
// leaves the sum unchanged.  One budget of 30*norder iterations serves all
// eigenvalues.  Eigenvalues are stored at the row where they deflate.
void hqr(int ldh, int norder, int ilow, int ihigh, float* hess, float* eigr,
         float* eigi, int& ierr) {
  const mat<float> h{hess, ldh};
  const vec<float> wr{eigr};
  const vec<float> wi{eigi};

  ierr = 0;
  // Norm of the Hessenberg part, row by row; isolated diagonal elements
  // outside the active block are eigenvalues already.
  float norm = 0.0f;
  int k = 1;
  for (int i = 1; i <= norder; ++i) {
    for (int j = k; j <= norder; ++j) norm = norm + ::fabsf(h(i, j));
    k = i;
    if (i < ilow || i > ihigh) {
      wr(i) = h(i, i);
      wi(i) = 0.0f;
    }
  }

  int en = ihigh;
  float t = 0.0f;  // sum of the exceptional shifts
  int itn = 30 * norder;
  float p = 0.0f, q = 0.0f, r = 0.0f, s = 0.0f, w = 0.0f, x = 0.0f, y = 0.0f,
        zz = 0.0f;

  while (en >= ilow) {
    int its = 0;
    const int na = en - 1;
    const int enm2 = na - 1;
    for (;;) {
      // Look for a single negligible subdiagonal element.
      int l = en;
      for (; l > ilow; --l) {
        s = ::fabsf(h(l - 1, l - 1)) + ::fabsf(h(l, l));
        if (s == 0.0f) s = norm;
        const float s2 = s + ::fabsf(h(l, l - 1));
        if (s2 == s) break;
      }

      x = h(en, en);
      if (l == en) {  // one root
        wr(en) = x + t;
        wi(en) = 0.0f;
        en = na;
        break;
      }
      y = h(na, na);
      w = h(en, na) * h(na, en);
      if (l == na) {  // two roots
        p = (y - x) / 2.0f;
        q = p * p + w;
        zz = ::sqrtf(::fabsf(q));
        x = x + t;
        if (q < 0.0f) {
          wr(na) = x + p;
          wr(en) = x + p;
          wi(na) = zz;
          wi(en) = -zz;
        } else {
          zz = p + (p >= 0.0f ? ::fabsf(zz) : -::fabsf(zz));
          wr(na) = x + zz;
          wr(en) = wr(na);
          if (zz != 0.0f) wr(en) = x - w / zz;
          wi(na) = 0.0f;
          wi(en) = 0.0f;
        }
        en = enm2;
        break;
      }
      if (itn == 0) {
        ierr = en;
        return;
      }
      if (its == 10 || its == 20) {  // exceptional shift
        t = t + x;
        for (int i = ilow; i <= en; ++i) h(i, i) = h(i, i) - x;
        s = ::fabsf(h(en, na)) + ::fabsf(h(na, enm2));
        x = 0.75f * s;
        y = x;
        w = -((0.4375f * s) * s);
      }
      its = its + 1;
      itn = itn - 1;

      // Start row: two consecutive small subdiagonal elements, or l.
      int m = enm2;
      for (;; --m) {
        zz = h(m, m);
        r = x - zz;
        s = y - zz;
        p = (r * s - w) / h(m + 1, m) + h(m, m + 1);
        q = h(m + 1, m + 1) - zz - r - s;
        r = h(m + 2, m + 1);
        s = ::fabsf(p) + ::fabsf(q) + ::fabsf(r);
        p = p / s;
        q = q / s;
        r = r / s;
        if (m == l) break;
        const float s1 =
            ::fabsf(p) *
            (::fabsf(h(m - 1, m - 1)) + ::fabsf(zz) + ::fabsf(h(m + 1, m + 1)));
        const float s2 = s1 + ::fabsf(h(m, m - 1)) * (::fabsf(q) + ::fabsf(r));
        if (s2 == s1) break;
      }

      // Clear what earlier sweeps left below the subdiagonal.
      for (int i = m + 2; i <= en; ++i) {
        h(i, i - 2) = 0.0f;
        if (i != m + 2) h(i, i - 3) = 0.0f;
      }

      // Double QR step on rows l..en and columns m..en.
      for (int kk = m; kk <= na; ++kk) {
        const bool notlas = kk != na;
        if (kk != m) {
          p = h(kk, kk - 1);
          q = h(kk + 1, kk - 1);
          r = 0.0f;
          if (notlas) r = h(kk + 2, kk - 1);
          x = ::fabsf(p) + ::fabsf(q) + ::fabsf(r);
          if (x == 0.0f) continue;
          p = p / x;
          q = q / x;
          r = r / x;
        }
        s = std::copysign(::sqrtf(p * p + q * q + r * r), p);
        if (kk != m) {
          h(kk, kk - 1) = -s * x;
        } else if (l != m) {
          h(kk, kk - 1) = -h(kk, kk - 1);
        }
        p = p + s;
        x = p / s;
        y = q / s;
        zz = r / s;
        q = q / p;
        r = r / p;

        // Rows kk..kk+2 over columns kk..en.
        for (int j = kk; j <= en; ++j) {
          p = h(kk, j) + q * h(kk + 1, j);
          if (notlas) {
            p = p + r * h(kk + 2, j);
            h(kk + 2, j) = h(kk + 2, j) - p * zz;
          }
          h(kk + 1, j) = h(kk + 1, j) - p * y;
          h(kk, j) = h(kk, j) - p * x;
        }

        // Columns kk..kk+2 over rows l..min(en, kk+3).
        const int last = en < kk + 3 ? en : kk + 3;
        for (int i = l; i <= last; ++i) {
          p = x * h(i, kk) + y * h(i, kk + 1);
          if (notlas) {
            p = p + zz * h(i, kk + 2);
            h(i, kk + 2) = h(i, kk + 2) - p * r;
          }
          h(i, kk + 1) = h(i, kk + 1) - p * q;
          h(i, kk) = h(i, kk) - p;
        }
      }
    }
  }
}

// Roots of a real polynomial, highest power first, as the eigenvalues of its
// companion matrix (first row the scaled coefficients, ones below the
// diagonal).  On any failure zroot keeps what it held.
void rpqr79(int ndeg, const float* rcoeff, cfloat* zroot, int& ierr,
            float* rqwork) {
  const vec<const float> c{rcoeff};
  ierr = 0;
  if (c(1) == 0.0f) {
    ierr = 2;
    return;
  }
  if (ndeg < 0) {
    ierr = 3;
    return;
  }
  if (ndeg == 1) {
    zroot[0] = cfloat(-(c(2) / c(1)), 0.0f);
    return;
  }

  const float scale = 1.0f / c(1);
  const int kwr = 1 + ndeg * ndeg;
  const int kwi = kwr + ndeg;
  const int kwend = kwi + ndeg - 1;
  const vec<float> work{rqwork};
  for (int k = 1; k <= kwend; ++k) work(k) = 0.0f;

  const mat<float> a{rqwork, ndeg};
  for (int k = 1; k <= ndeg; ++k) {
    a(1, k) = -(c(k + 1) * scale);
    if (k < ndeg) a(k + 1, k) = 1.0f;
  }

  hqr(ndeg, ndeg, 1, ndeg, rqwork, rqwork + (kwr - 1), rqwork + (kwi - 1),
      ierr);
  if (ierr != 0) {
    ierr = 1;
    return;
  }
  for (int k = 1; k <= ndeg; ++k)
    zroot[k - 1] = cfloat(work(kwr + k - 1), work(kwi + k - 1));
}

// ------------------------------------------------------- uniform stream ----

namespace {
double r = 0.0;  // state of the stream; 0.0 until seeded
}

// r = remainder(r * 41475557, 1) in double precision, returned as a float.
// A seeding call sets r = seed (rounded to float) / 2^28 first and returns
// the first value of the new stream.
float sunif(int& iarg) {
  constexpr double factor = 41475557.0;
  constexpr double two28 = 268435456.0;
  if (iarg >= 0) {
    r = static_cast<double>(static_cast<float>(iarg)) / two28;
    iarg = -1;
  }
  double prod = r * factor;
  r = std::fmod(prod, 1.0);
  return static_cast<float>(r);
}

// ---------------------------------------------------- variate generators ----

}  // namespace est
