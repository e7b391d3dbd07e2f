// The exponential, normal, gamma and Poisson generators, written once over a
// uniform source: any object whose call returns the next uniform value.  The
// library entries sexpo, snorm, sgamma and kpoiss (public.cpp) run them on
// the process-wide stream with the process-wide kept values; tests run them
// on chosen values and with kept values of their own.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>

#include "internal.h"

namespace est::gen {

// qln2(k) = sum of (ln 2)^j / j! for j = 1..k.
inline constexpr float qln2[8] = {0.6931472f, 0.9333737f, 0.9888778f,
                                  0.9984959f, 0.9998293f, 0.9999833f,
                                  0.9999986f, 0.9999999f};

// Normal tables: a(i) = invnorm(1/2 + (i-1)/64); d the tail increments;
// t(i) = (a(i+1)^2 - a(i)^2)/2; h(i) = (a(i+1) - a(i))/(1 - t(i)).
inline constexpr float ntab_a[32] = {
    0.0f,       0.03917609f, 0.07841241f, 0.1177699f, 0.1573107f, 0.1970991f,
    0.2372021f, 0.2776904f,  0.3186394f,  0.3601299f, 0.4022501f, 0.4450965f,
    0.4887764f, 0.5334097f,  0.5791322f,  0.6260990f, 0.6744898f, 0.7245144f,
    0.7764218f, 0.8305109f,  0.8871466f,  0.9467818f, 1.009990f,  1.077516f,
    1.150349f,  1.229859f,   1.318011f,   1.417797f,  1.534121f,  1.675940f,
    1.862732f,  2.153875f};
inline constexpr float ntab_d[31] = {
    0.0f,       0.0f,       0.0f,       0.0f,       0.0f,       0.2636843f,
    0.2425085f, 0.2255674f, 0.2116342f, 0.1999243f, 0.1899108f, 0.1812252f,
    0.1736014f, 0.1668419f, 0.1607967f, 0.1553497f, 0.1504094f, 0.1459026f,
    0.1417700f, 0.1379632f, 0.1344418f, 0.1311722f, 0.1281260f, 0.1252791f,
    0.1226109f, 0.1201036f, 0.1177417f, 0.1155119f, 0.1134023f, 0.1114027f,
    0.1095039f};
inline constexpr float ntab_t[31] = {
    0.0007673828f, 0.002306870f, 0.003860618f, 0.005438454f, 0.007050699f,
    0.008708396f,  0.01042357f,  0.01220953f,  0.01408125f,  0.01605579f,
    0.01815290f,   0.02039573f,  0.02281177f,  0.02543407f,  0.02830296f,
    0.03146822f,   0.03499233f,  0.03895483f,  0.04345878f,  0.04864035f,
    0.05468334f,   0.06184222f,  0.07047983f,  0.08113195f,  0.09462444f,
    0.1123001f,    0.1364980f,   0.1716886f,   0.2276241f,   0.3304980f,
    0.5847031f};
inline constexpr float ntab_h[31] = {
    0.03920617f, 0.03932705f, 0.03950999f, 0.03975703f, 0.04007093f,
    0.04045533f, 0.04091481f, 0.04145507f, 0.04208311f, 0.04280748f,
    0.04363863f, 0.04458932f, 0.04567523f, 0.04691571f, 0.04833487f,
    0.04996298f, 0.05183859f, 0.05401138f, 0.05654656f, 0.05953130f,
    0.06308489f, 0.06737503f, 0.07264544f, 0.07926471f, 0.08781922f,
    0.09930398f, 0.1155599f,  0.1404344f,  0.1836142f,  0.2790016f,
    0.7010474f};

// Values of sgamma kept between calls: s2, s, d belong to the shape aa;
// q0, b, si, c to the shape aaa.
struct gamma_kept {
  float aa = 0.0f, aaa = 0.0f;
  float s2 = 0.0f, s = 0.0f, d = 0.0f;
  float q0 = 0.0f, b = 0.0f, si = 0.0f, c = 0.0f;
};

// Values of kpoiss kept between calls.  muprev: the large mean of s, d and
// the acceptance bound kbound.  muold: the mean of the constants omega..c,
// or of the small-mean table pp(1..l) with its last term p, last sum q,
// p0 = exp(-mu) and the first scanned position m.
struct poiss_kept {
  float muprev = 0.0f, muold = 0.0f;
  float s = 0.0f, d = 0.0f;
  int kbound = 0;
  float omega = 0.0f, b1 = 0.0f, b2 = 0.0f, c3 = 0.0f, c2 = 0.0f, c1 = 0.0f,
        c0 = 0.0f, c = 0.0f;
  float pp[35] = {};
  int l = 0;
  float p = 0.0f, q = 0.0f, p0 = 0.0f;
  int m = 0;
};

// Standard exponential by doubling the uniform (algorithm SA).  A first
// value of 0.0 never doubles past 1.0 and is drawn again.  A fraction above
// every entry of qln2 (exactly 1.0) ends the search at the eighth entry.
template <class U>
float sexpo(U& unif) {
  const vec<const float> q{qln2};
  float acc = 0.0f;
  float u;
  do {
    u = unif();
  } while (u == 0.0f);
  u = u + u;
  while (u <= 1.0f) {
    acc = acc + q(1);
    u = u + u;
  }
  u = u - 1.0f;
  if (u <= q(1)) return acc + u;
  float umin = unif();
  int i = 1;
  do {
    float ustar = unif();
    if (ustar < umin) umin = ustar;
    i = i + 1;
  } while (!(u <= q(i)) && i < 8);
  return acc + umin * q(1);
}

// Standard normal (algorithm FL, m = 5): 31 centre intervals by comparison
// of uniforms, the tail by doubling.  A first value that would take the tail
// index past d (0.0 or 0.5, or one so small that the tail runs out) or the
// centre index past t and h (1.0) is drawn again.
template <class U>
float snorm(U& unif) {
  const vec<const float> a{ntab_a}, d{ntab_d}, t{ntab_t}, h{ntab_h};
  float s, u, ustar, y0, w, tt;
  int i;
  for (;;) {
    u = unif();
    s = u >= 0.5f ? 1.0f : 0.0f;
    u = (u + u) - s;
    u = u * 32.0f;
    i = static_cast<int>(u);
    if (i >= 32) continue;
    if (i >= 1) break;
    // Tail: find the doubling level before any further draw.
    i = 6;
    y0 = a(32);
    u = u + u;
    bool past = false;
    while (u < 1.0f) {
      if (i == 31) {
        past = true;
        break;
      }
      y0 = y0 + d(i);
      i = i + 1;
      u = u + u;
    }
    if (past) continue;
    u = u - 1.0f;
    for (;;) {
      w = u * d(i);
      tt = (0.5f * w + y0) * w;
      for (;;) {
        ustar = unif();
        if (ustar > tt) goto done;
        u = unif();
        if (ustar >= u) {
          tt = u;
          continue;
        }
        u = unif();
        break;
      }
    }
  }
  // Centre interval i.
  ustar = u - static_cast<float>(i);
  y0 = a(i);
  for (;;) {
    if (ustar > t(i)) {
      w = (ustar - t(i)) * h(i);
      goto done;
    }
    u = unif();
    w = u * (a(i + 1) - y0);
    tt = (0.5f * w + y0) * w;
    for (;;) {
      if (ustar > tt) goto done;
      u = unif();
      if (ustar >= u) {
        tt = u;
        ustar = unif();
        continue;
      }
      ustar = unif();
      break;
    }
  }
done:
  float y = y0 + w;
  return s == 1.0f ? -y : y;
}

namespace detail {

// The quotient q of the large-shape gamma method at t.
inline float gamma_quot(const gamma_kept& k, float t) {
  constexpr float a1 = 0.3333333f, a2 = -0.2500030f, a3 = 0.2000062f,
                  a4 = -0.1662921f, a5 = 0.1423657f, a6 = -0.1367177f,
                  a7 = 0.1233795f;
  float v = t / (k.s + k.s);
  if (::fabsf(v) <= 0.25f) {
    float pv = ((((((a7 * v + a6) * v + a5) * v + a4) * v + a3) * v + a2) *
                    v + a1);
    return k.q0 + ((0.5f * t * t) * pv) * v;
  }
  return k.q0 - k.s * t + 0.25f * t * t + (k.s2 + k.s2) * ::logf(1.0f + v);
}

}  // namespace detail

// Gamma of shape alpha (algorithm GD for alpha >= 1, GS below 1).  A shape
// of 0.0 or less gives 0.0 without a draw and leaves the kept values alone.
template <class U>
float sgamma(U& unif, float alpha, gamma_kept& k) {
  if (alpha <= 0.0f) return 0.0f;
  if (alpha != k.aa) {
    if (alpha < 1.0f) {
      // Small shapes: rejection from a mixture of a power and an exponential
      // density.  bb is a working value only.
      const float bb = 1.0f + 0.3678794f * alpha;
      for (;;) {
        float p = bb * unif();
        if (p < 1.0f) {
          float g = ::expf(::logf(p) / alpha);
          if (sexpo(unif) >= g) return g;
        } else {
          float g = -::logf((bb - p) / alpha);
          if (sexpo(unif) >= (1.0f - alpha) * ::logf(g)) return g;
        }
      }
    }
    k.aa = alpha;
    k.s2 = alpha - 0.5f;
    k.s = ::sqrtf(k.s2);
    k.d = 5.656854f - 12.0f * k.s;
  }
  // Normal deviate t, accepted at once when it is not negative.
  float t = snorm(unif);
  float x = k.s + 0.5f * t;
  const float result = x * x;
  if (t >= 0.0f) return result;
  float u = unif();
  if (k.d * u <= t * t * t) return result;
  if (alpha != k.aaa) {
    constexpr float q1 = 0.04166669f, q2 = 0.02083148f, q3 = 0.00801191f,
                    q4 = 0.00144121f, q5 = -0.00007388f, q6 = 0.00024511f,
                    q7 = 0.00024240f;
    k.aaa = alpha;
    float r = 1.0f / alpha;
    k.q0 = ((((((q7 * r + q6) * r + q5) * r + q4) * r + q3) * r + q2) * r +
            q1) * r;
    if (alpha <= 3.686f) {
      k.b = 0.463f + k.s - 0.178f * k.s2;
      k.si = 1.235f;
      k.c = 0.195f / k.s - 0.079f + 0.016f * k.s;
    } else if (alpha <= 13.022f) {
      k.b = 1.654f + 0.0076f * k.s2;
      k.si = 1.68f / k.s + 0.275f;
      k.c = 0.062f / k.s + 0.024f;
    } else {
      k.b = 1.77f;
      k.si = 0.75f;
      k.c = 0.1515f / k.s;
    }
  }
  if (x > 0.0f) {
    float q = detail::gamma_quot(k, t);
    if (::logf(1.0f - u) <= q) return result;
  }
  // Double-exponential rejection around b.
  for (;;) {
    float e = sexpo(unif);
    u = unif();
    u = (u + u) - 1.0f;
    t = u >= 0.0f ? k.b + k.si * e : k.b - k.si * e;
    if (t < -0.7187449f) continue;
    float q = detail::gamma_quot(k, t);
    if (q <= 0.0f) continue;
    float w;
    if (q <= 0.5f) {
      constexpr float e1 = 1.0f, e2 = 0.4999897f, e3 = 0.1668290f,
                      e4 = 0.0407753f, e5 = 0.0102930f;
      w = ((((e5 * q + e4) * q + e3) * q + e2) * q + e1) * q;
    } else {
      w = ::expf(q) - 1.0f;
    }
    if (k.c * ::fabsf(u) > w * ::expf(e - 0.5f * t * t)) continue;
    x = k.s + 0.5f * t;
    return x * x;
  }
}

namespace detail {

// px, py, fx, fy of the large-mean Poisson method for the candidate kk.
struct poiss_f {
  float px, py, fx, fy;
};

inline poiss_f poiss_step_f(const poiss_kept& st, float mu, int kk,
                            float difmuk) {
  constexpr float fact[10] = {1.0f,   1.0f,   2.0f,    6.0f,     24.0f,
                              120.0f, 720.0f, 5040.0f, 40320.0f, 362880.0f};
  poiss_f f;
  if (kk < 10) {
    f.px = -mu;
    // mu^kk as p = 1, then p = p*mu for i = 1..kk.
    float pw = 1.0f;
    for (int i = 1; i <= kk; ++i) pw = pw * mu;
    f.py = pw / fact[kk];
  } else {
    constexpr float a0 = -0.5f, a1 = 0.3333333f, a2 = -0.2500068f,
                    a3 = 0.2000118f, a4 = -0.1661269f, a5 = 0.1421878f,
                    a6 = -0.1384794f, a7 = 0.1250060f;
    const float fk = static_cast<float>(kk);
    float del = 0.08333333f / fk;
    del = del - 4.8f * del * del * del;
    float v = difmuk / fk;
    if (::fabsf(v) <= 0.25f) {
      f.px = fk * v * v *
                 (((((((a7 * v + a6) * v + a5) * v + a4) * v + a3) * v + a2) *
                       v + a1) * v + a0) -
             del;
    } else {
      f.px = fk * ::logf(1.0f + v) - difmuk - del;
    }
    f.py = 0.3989423f / ::sqrtf(fk);
  }
  float x = (0.5f - difmuk) / st.s;
  float xx = x * x;
  f.fx = -0.5f * xx;
  f.fy = st.omega * (((st.c3 * xx + st.c2) * xx + st.c1) * xx + st.c0);
  return f;
}

// trunc(x) for a candidate count x >= 0: INT_MAX from 2^31 on, where an int
// no longer holds it.
inline int poiss_count(float x) {
  return x >= 2147483648.0f ? INT_MAX : static_cast<int>(x);
}

}  // namespace detail

// Poisson of mean mu: algorithm PD for mu >= 10, inversion by a growing
// table of cumulative probabilities below.  A mean of 0.0 or less, or NaN,
// gives 0 without a draw and leaves the kept values alone.  A mean of 2^31 or
// more (+inf included), whose count an int cannot hold, gives INT_MAX in the
// same way; below it, a candidate count of 2^31 or more saturates to INT_MAX.
template <class U>
int kpoiss(U& unif, float mu, poiss_kept& st) {
  if (!(mu > 0.0f)) return 0;
  if (mu >= 2147483648.0f) return INT_MAX;
  if (mu != st.muprev) {
    if (mu < 10.0f) {
      const vec<float> pp{st.pp};
      if (mu != st.muold) {
        st.muold = mu;
        st.m = std::max(1, static_cast<int>(mu));
        st.l = 0;
        st.p = ::expf(-mu);
        st.q = st.p;
        st.p0 = st.p;
      }
      for (;;) {
        float u = unif();
        if (u <= st.p0) return 0;
        if (st.l > 0) {
          int j = u > 0.458f ? std::min(st.l, st.m) : 1;
          for (int kk = j; kk <= st.l; ++kk)
            if (u <= pp(kk)) return kk;
          if (st.l == 35) continue;
        }
        for (int kk = st.l + 1; kk <= 35; ++kk) {
          st.p = st.p * mu / static_cast<float>(kk);
          st.q = st.q + st.p;
          pp(kk) = st.q;
          if (u <= st.q) {
            st.l = kk;
            return kk;
          }
        }
        st.l = 35;
      }
    }
    st.muprev = mu;
    st.s = ::sqrtf(mu);
    st.d = 6.0f * mu * mu;
    st.kbound = static_cast<int>(mu - 1.1484f);
  }
  // Normal sample, accepted at once at or above the bound.
  int kk = 0;
  float difmuk = 0.0f, u = 0.0f;
  const float g = mu + st.s * snorm(unif);
  if (g >= 0.0f) {
    kk = detail::poiss_count(g);
    if (kk >= st.kbound) return kk;
    difmuk = mu - static_cast<float>(kk);
    u = unif();
    if (st.d * u >= difmuk * difmuk * difmuk) return kk;
  }
  if (mu != st.muold) {
    st.muold = mu;
    st.omega = 0.3989423f / st.s;
    st.b1 = 0.04166667f / mu;
    st.b2 = 0.3f * st.b1 * st.b1;
    st.c3 = 0.1428571f * st.b1 * st.b2;
    st.c2 = st.b2 - 15.0f * st.c3;
    st.c1 = st.b1 - 6.0f * st.b2 + 45.0f * st.c3;
    st.c0 = 1.0f - st.b1 + 3.0f * st.b2 - 15.0f * st.c3;
    st.c = 0.1069f / mu;
  }
  if (g >= 0.0f) {
    detail::poiss_f f = detail::poiss_step_f(st, mu, kk, difmuk);
    if (f.fy - u * f.fy <= f.py * ::expf(f.px - f.fx)) return kk;
  }
  // Double-exponential rejection around 1.8.
  for (;;) {
    float e = sexpo(unif);
    u = unif();
    u = (u + u) - 1.0f;
    float t = u >= 0.0f ? 1.8f + e : 1.8f - e;
    if (t <= -0.6744f) continue;
    kk = detail::poiss_count(mu + st.s * t);
    difmuk = mu - static_cast<float>(kk);
    detail::poiss_f f = detail::poiss_step_f(st, mu, kk, difmuk);
    if (st.c * ::fabsf(u) >
        f.py * ::expf(f.px + e) - f.fy * ::expf(f.fx + e))
      continue;
    return kk;
  }
}

}  // namespace est::gen
