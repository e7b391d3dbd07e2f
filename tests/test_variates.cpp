// The exponential, normal, gamma and Poisson generators: exact paths on
// chosen uniform values, the kept values, the draws per call, and the fit of
// 200,000 variates to the exact distributions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <stdexcept>
#include <vector>

#include "internal.h"
#include "variates.h"

namespace {

using est::gen::gamma_kept;
using est::gen::poiss_kept;
using est::gen::qln2;

// Chosen values first, then the process-wide stream (seeded here with a
// fixed seed); pos counts every draw.
struct script {
  std::vector<float> v;
  size_t pos = 0;
  int strm = 4711;
  float operator()() {
    if (pos < v.size()) return v[pos++];
    ++pos;
    return est::sunif(strm);
  }
};

// Replays recorded values and refuses to run past them.
struct replay {
  const float* v;
  size_t n;
  size_t pos = 0;
  float operator()() {
    if (pos >= n) throw std::out_of_range("replay exhausted");
    return v[pos++];
  }
};

// The process-wide stream, recording the values of the current call.
struct recorder {
  int& istrm;
  std::vector<float> vals;
  float operator()() {
    float u = est::sunif(istrm);
    vals.push_back(u);
    return u;
  }
};

// Values of the stream from a seed.
std::vector<float> stream_values(int seed, size_t n) {
  std::vector<float> v(n);
  for (float& u : v) u = est::sunif(seed);
  return v;
}

// ------------------------------------------------------------ exact paths --

struct path {
  std::vector<float> vals;
  double expect;
  size_t draws;
};

TEST(Sexpo, ExactPaths) {
  const double q1 = 0.6931472;
  const path cases[] = {
      {{0.75f}, 0.5, 1},
      {{0.1f}, 3 * q1 + 0.6, 1},  // about 2.679441
      // Fraction 0.95 lies in (qln2(2), qln2(3)]: four draws, the minimum of
      // the three after the first scaled by ln 2.
      {{0.975f, 0.6f, 0.3f, 0.9f, 0.01f}, 0.3 * q1, 4},
      // 0.5 doubles to exactly 1.0, once more to 2.0: fraction 1.0 exceeds
      // every entry, the search stops at the eighth (nine draws in all).
      {{0.5f, 0.3f, 0.9f, 0.2f, 0.8f, 0.7f, 0.6f, 0.95f, 0.99f, 0.01f},
       q1 + 0.2 * q1, 9},
      // A first value of 0.0 never doubles past 1.0 and is drawn again.
      {{0.0f, 0.75f}, 0.5, 2},
  };
  for (const path& c : cases) {
    script u{c.vals};
    EXPECT_NEAR(est::gen::sexpo(u), c.expect, 2e-6) << c.vals[0];
    EXPECT_EQ(u.pos, c.draws) << c.vals[0];
  }
}

// Lowest value of the deepest tail level: a(32) + d(6) + ... + d(30).
double deepest_tail_start() {
  double y = est::gen::ntab_a[31];
  for (int i = 6; i <= 30; ++i) y += est::gen::ntab_d[i - 1];
  return y;
}

TEST(Snorm, ExactPaths) {
  const float deep = std::ldexp(1.5f, -32);  // the tail ends at index 31
  const path cases[] = {
      {{0.3f}, 0.7852737, 1},  // centre interval 19, accepted at once
      {{0.8f}, -0.7852737, 1},
      // First values that would run the tail past d, or the centre past t
      // and h, are drawn again.
      {{0.0f, 0.3f}, 0.7852737, 2},
      {{0.5f, 0.3f}, 0.7852737, 2},
      {{1.0f, 0.3f}, 0.7852737, 2},
      {{deep / 2, 0.3f}, 0.7852737, 2},
      {{1e-30f, 0.0f, 0.8f}, -0.7852737, 3},
      // Centre interval 19 with ustar = 0.02 below t(19): the comparison
      // chain lowers tt to 0.01 and accepts, or restarts from a new ustar.
      {{0.2971875f, 0.5f, 0.01f, 0.015f}, 0.8034663, 4},
      {{0.2971875f, 0.5f, 0.9f, 0.5f}, 0.8022376, 4},
      // First tail level (u = 0.5 after doubling), either sign; the chain
      // lowers tt to 0.1 and accepts, or starts again from a new u.
      {{0.01171875f, 0.9f}, 2.2857173, 2},
      {{0.51171875f, 0.9f}, -2.2857173, 2},
      {{0.01171875f, 0.2f, 0.1f, 0.15f}, 2.2857173, 4},
      {{0.01171875f, 0.2f, 0.5f, 0.25f, 0.9f}, 2.2197962, 5},
  };
  for (const path& c : cases) {
    script u{c.vals};
    EXPECT_NEAR(est::gen::snorm(u), c.expect, 1e-6) << c.vals[0];
    EXPECT_EQ(u.pos, c.draws) << c.vals[0];
  }
  // The deepest tail level is still used, without a new first value.
  script u{{deep, 0.9f, 0.1f}};
  float y = est::gen::snorm(u);
  EXPECT_GE(y, deepest_tail_start());
  EXPECT_LT(y, deepest_tail_start() + est::gen::ntab_d[30]);
  EXPECT_GT(u.pos, 1u);
}

TEST(Sgamma, ExactPaths) {
  const double s = std::sqrt(0.5);              // shape 1.0
  const double b = 0.463 + s - 0.178 * 0.5;     // first set, shape 1.0
  const double t = b + 1.235 * 0.5;             // e = 0.5, u = 0.5
  struct gcase {
    float alpha;
    std::vector<float> vals;
    double expect;
    size_t draws;
  };
  const gcase cases[] = {
      // Shape 1.0 takes the large-shape method: t = 0.785 is accepted at
      // once after the one draw of the normal deviate.
      {1.0f, {0.3f}, (s + 0.5 * 0.7852737) * (s + 0.5 * 0.7852737), 1},
      // t < 0, accepted by the cubic test on the second draw.
      {1.0f, {0.8f, 0.5f}, (s - 0.5 * 0.7852737) * (s - 0.5 * 0.7852737), 2},
      // t = -1.584 gives x < 0; a round with e = 2.679 falls below -0.7187;
      // the next round, e = 0.5 and u = 0 (hat ratio 0), is accepted.
      {1.0f,
       {0.9609375f, 0.05f, 0.1f, 0.25f, 0.75f, 0.5f},
       (s + 0.5 * t) * (s + 0.5 * t),
       6},
      // Small shape: p = B*0.5 < 1, g = p^2, accepted against sexpo = 0.5.
      {0.5f, {0.5f, 0.75f}, 0.3504283, 2},
      // Rejected (sexpo 0.2 < g), then p = B*0.95 >= 1 accepted.
      {0.5f, {0.5f, 0.6f, 0.95f, 0.75f}, 2.1337375, 4},
  };
  for (const gcase& c : cases) {
    gamma_kept k;
    script u{c.vals};
    EXPECT_NEAR(est::gen::sgamma(u, c.alpha, k), c.expect, 2e-6 * c.expect)
        << c.alpha << " " << c.vals.size();
    EXPECT_EQ(u.pos, c.draws) << c.alpha << " " << c.vals.size();
  }
}

TEST(Sgamma, HatConstantsAtTheShapeLimits) {
  // b, si, c at each side of 3.686 and 13.022.
  struct hat {
    float alpha;
    double b, si, c;
  };
  const hat cases[] = {
      {1.0f, 1.0811, 1.2350, 0.20809},     {3.686f, 1.6808, 1.2350, 0.05881},
      {3.687f, 1.6782, 1.2161, 0.05873},   {13.022f, 1.7492, 0.7498, 0.04152},
      {13.023f, 1.7700, 0.7500, 0.04281},
  };
  for (const hat& h : cases) {
    gamma_kept k;
    // t = -1.584 and a tiny u pass the early tests and reach the set-up.
    script u{{0.9609375f, 0.001f}};
    est::gen::sgamma(u, h.alpha, k);
    EXPECT_EQ(k.aaa, h.alpha);
    EXPECT_NEAR(k.b, h.b, 6e-5) << h.alpha;
    EXPECT_NEAR(k.si, h.si, 6e-5) << h.alpha;
    EXPECT_NEAR(k.c, h.c, 6e-6) << h.alpha;
  }
}

TEST(Kpoiss, ExactPaths) {
  struct pcase {
    float mu;
    std::vector<float> vals;
    int expect;
    size_t draws;
  };
  const pcase cases[] = {
      // 10.0 takes the normal sample: 10 + sqrt(10)*0.785 = 12.48, at or
      // above the bound 8 (inversion would give 8).
      {10.0f, {0.3f}, 12, 1},
      // 7.52 is below the bound; the cubic test accepts on the second draw.
      {10.0f, {0.8f, 0.9f}, 7, 2},
      // 9.9 inverts: P(X <= 7) < 0.3 <= P(X <= 8).
      {9.9f, {0.3f}, 8, 1},
      {2.0f, {0.1f}, 0, 1},  // at most exp(-2)
  };
  for (const pcase& c : cases) {
    poiss_kept st;
    script u{c.vals};
    EXPECT_EQ(est::gen::kpoiss(u, c.mu, st), c.expect) << c.mu;
    EXPECT_EQ(u.pos, c.draws) << c.mu;
  }
}

TEST(Kpoiss, TableGrowsOnlyAsFarAsTheValuesReach) {
  poiss_kept st;
  script u{{0.5f, 0.3f}};
  EXPECT_EQ(est::gen::kpoiss(u, 2.0f, st), 2);
  EXPECT_EQ(st.l, 2);
  const float p = st.p, q = st.q;
  EXPECT_EQ(est::gen::kpoiss(u, 2.0f, st), 1);  // from the table
  EXPECT_EQ(st.l, 2);
  EXPECT_EQ(st.p, p);  // no term computed
  EXPECT_EQ(st.q, q);
  EXPECT_EQ(u.pos, 2u);
}

// ------------------------------------------------------------ open points --

TEST(Variates, NonPositiveParametersReturnZeroWithoutADraw) {
  const float bad[] = {0.0f, -0.0f, -1.0f, -INFINITY, NAN};
  gamma_kept gk;
  poiss_kept pk;
  script warm{{}};
  est::gen::sgamma(warm, 2.0f, gk);
  est::gen::kpoiss(warm, 3.0f, pk);
  est::gen::kpoiss(warm, 30.0f, pk);
  const gamma_kept g0 = gk;
  const poiss_kept p0 = pk;
  for (float x : bad) {
    script u{{}};
    // A NaN shape gives a NaN variate (ParametersAtTheEdgesOfTheFloats).
    if (!std::isnan(x)) {
      EXPECT_EQ(est::gen::sgamma(u, x, gk), 0.0f);
    }
    EXPECT_EQ(est::gen::kpoiss(u, x, pk), 0);
    EXPECT_EQ(u.pos, 0u);
  }
  EXPECT_EQ(std::memcmp(&g0, &gk, sizeof gk), 0);
  EXPECT_EQ(std::memcmp(&p0, &pk, sizeof pk), 0);
  // The library entries do not draw either: the seed stays unused.
  int seed = 5;
  EXPECT_EQ(est::sgamma(seed, 0.0f), 0.0f);
  EXPECT_EQ(est::kpoiss(seed, -2.0f), 0);
  EXPECT_EQ(est::kpoiss(seed, NAN), 0);
  EXPECT_EQ(seed, 5);
}

// Parameters at the edges of the floats: no undefined behaviour, no read
// past a table, no endless loop.  A count that an int cannot hold gives
// INT_MAX, at once for a mean from 2^31 on.
TEST(Variates, ParametersAtTheEdgesOfTheFloats) {
  constexpr int kmax = std::numeric_limits<int>::max();
  const float two31 = 2147483648.0f;
  const float below = 2147483520.0f;  // the largest float below 2^31
  const float tiny = std::numeric_limits<float>::denorm_min();
  struct row {
    float x;
    int k03;         // kpoiss on the single value 0.3 ...
    size_t d03;      // ... after so many draws (none: kept values untouched)
    int plo, phi;    // every count from the stream lies in [plo, phi]
    float glo, ghi;  // every sgamma variate in [glo, ghi]; NaN: a NaN one
  };
  const row rows[] = {
      {NAN, 0, 0, 0, 0, NAN, NAN},
      {INFINITY, kmax, 0, kmax, kmax, INFINITY, INFINITY},
      {FLT_MAX, kmax, 0, kmax, kmax, 0.99999f * FLT_MAX, INFINITY},
      {two31, kmax, 0, kmax, kmax, two31 - 5e5f, two31 + 5e5f},
      // A normal sample above the mean passes 2^31 - 1 and saturates.
      {below, kmax, 1, 2147000000, kmax, below - 5e5f, below + 5e5f},
      // exp(-mu) rounds to 1.0: every uniform value gives 0.
      {FLT_MIN, 0, 1, 0, 0, 0.0f, 0.0f},
      {tiny, 0, 1, 0, 0, 0.0f, 0.0f},
  };
  for (const row& r : rows) {
    poiss_kept pk;
    script warm{{}};
    est::gen::kpoiss(warm, 3.0f, pk);
    est::gen::kpoiss(warm, 30.0f, pk);
    const poiss_kept p0 = pk;
    script u{{0.3f}};
    EXPECT_EQ(est::gen::kpoiss(u, r.x, pk), r.k03) << r.x;
    EXPECT_EQ(u.pos, r.d03) << r.x;
    if (r.d03 == 0) {
      EXPECT_EQ(std::memcmp(&p0, &pk, sizeof pk), 0) << r.x;
    }

    int seed = 8191;
    int saturated = 0;
    for (int i = 0; i < 2000; ++i) {
      const int k = est::kpoiss(seed, r.x);
      ASSERT_TRUE(r.plo <= k && k <= r.phi) << r.x << ": " << k;
      saturated += k == kmax;
      const float g = est::sgamma(seed, r.x);
      if (std::isnan(r.glo)) {
        ASSERT_TRUE(std::isnan(g)) << g;
      } else {
        ASSERT_TRUE(r.glo <= g && g <= r.ghi) << r.x << ": " << g;
      }
    }
    // Just below 2^31 about half the counts saturate.
    if (r.plo < r.phi) {
      EXPECT_GT(saturated, 500) << r.x;
      EXPECT_LT(saturated, 1500) << r.x;
    }
  }
  // Just below 2^31, through the double-exponential rejection (0.0 fails
  // the cubic test): its candidate counts saturate too.
  poiss_kept pk;
  script u{{0.8f, 0.0f}};
  EXPECT_EQ(est::gen::kpoiss(u, below, pk), kmax);
  EXPECT_GT(u.pos, 2u);
  EXPECT_EQ(pk.muold, below);  // the rejection constants were set up
}

// ------------------------------------------------------------ kept values --

// A call with another parameter between two calls leaves the second call's
// variate as if it had followed the first directly, at many stream offsets.
template <class Call>
void check_switch(float first, float other, Call call) {
  const std::vector<float> v = stream_values(861765, 200000);
  size_t start = 0;
  for (int trial = 0; trial < 2000; ++trial) {
    typename Call::kept mixed, direct;
    replay a{v.data() + start, v.size() - start};
    call(a, first, mixed);
    call(a, other, mixed);
    const size_t resume = a.pos;
    const auto x = call(a, first, mixed);
    replay b{v.data() + start, v.size() - start};
    call(b, first, direct);
    b.pos = resume;
    EXPECT_EQ(call(b, first, direct), x) << trial;
    EXPECT_EQ(a.pos, b.pos) << trial;
    start = start + a.pos;
  }
}

struct gamma_call {
  using kept = gamma_kept;
  float operator()(replay& u, float a, kept& k) const {
    return est::gen::sgamma(u, a, k);
  }
};
struct poiss_call {
  using kept = poiss_kept;
  int operator()(replay& u, float mu, kept& k) const {
    return est::gen::kpoiss(u, mu, k);
  }
};

TEST(Sgamma, ShapeSwitchKeepsTheVariate) {
  check_switch(2.0f, 0.5f, gamma_call{});
  check_switch(2.0f, 7.0f, gamma_call{});
}

TEST(Kpoiss, MeanSwitchKeepsTheVariate) {
  check_switch(5.0f, 20.0f, poiss_call{});
  check_switch(20.0f, 5.0f, poiss_call{});
}

TEST(Variates, LibraryEntriesRunOnTheStreamWithOneKeptSet) {
  // The library entries against the generators with kept values of the
  // test's own, on the same stream, for a mixed sequence of parameters.
  const float shapes[] = {2.0f, 0.5f, 2.0f, 5.0f, 2.0f};
  const float means[] = {5.0f, 20.0f, 5.0f, 12.0f, 5.0f};
  std::vector<float> lib, own;
  int seed = 2024;
  for (int r = 0; r < 2000; ++r) {
    lib.push_back(est::sexpo(seed));
    lib.push_back(est::snorm(seed));
    for (float a : shapes) lib.push_back(est::sgamma(seed, a));
    for (float m : means) lib.push_back(static_cast<float>(est::kpoiss(seed, m)));
  }
  seed = 2024;
  recorder u{seed, {}};
  gamma_kept gk;
  poiss_kept pk;
  for (int r = 0; r < 2000; ++r) {
    own.push_back(est::gen::sexpo(u));
    own.push_back(est::gen::snorm(u));
    for (float a : shapes) own.push_back(est::gen::sgamma(u, a, gk));
    for (float m : means)
      own.push_back(static_cast<float>(est::gen::kpoiss(u, m, pk)));
  }
  ASSERT_EQ(lib.size(), own.size());
  for (size_t i = 0; i < lib.size(); ++i) ASSERT_EQ(lib[i], own[i]) << i;
}

// -------------------------------------------------------- draws per call --

template <class F>
size_t draws_of(const float* v, size_t n, F f) {
  replay u{v, n};
  f(u);
  return u.pos;
}

size_t sexpo_draws(const float* v, size_t n) {
  return draws_of(v, n, [](replay& u) { est::gen::sexpo(u); });
}

// Do v(1..n) split into whole rounds of one exponential variate and one
// uniform (or one uniform and one exponential variate)?
bool whole_rounds(const float* v, size_t n, bool uniform_first) {
  size_t pos = 0;
  try {
    while (pos < n) {
      if (uniform_first) ++pos;
      pos += sexpo_draws(v + pos, n - pos);
      if (!uniform_first) ++pos;
    }
  } catch (const std::out_of_range&) {
    return false;
  }
  return pos == n;
}

// The draws of one sexpo call, from its first value: one when the doubled
// fraction is at most ln 2, else k with qln2(k-2) < u <= qln2(k-1).
size_t sexpo_expected(float v) {
  float u = v + v;
  while (u <= 1.0f) u = u + u;
  u = u - 1.0f;
  if (u <= qln2[0]) return 1;
  for (size_t k = 3; k <= 9; ++k)
    if (u <= qln2[k - 2]) return k;
  return 9;
}

// True when the first value of snorm lands in a centre interval above t(i).
bool snorm_at_once(float v) {
  float s = v >= 0.5f ? 1.0f : 0.0f;
  float u = ((v + v) - s) * 32.0f;
  int i = static_cast<int>(u);
  return i >= 1 && u - static_cast<float>(i) > est::gen::ntab_t[i - 1];
}

// ---------------------------------------------------------- distributions --

constexpr int kdraws = 200000;
constexpr double kalpha = 0.001;

// Regularized lower incomplete gamma P(a, x).
double gamma_p(double a, double x) {
  if (x <= 0.0) return 0.0;
  const double lead = std::exp(a * std::log(x) - x - std::lgamma(a));
  if (x < a + 1.0) {
    double term = 1.0 / a, sum = term;
    for (int n = 1; n < 1000 && std::fabs(term) > 1e-17 * sum; ++n) {
      term *= x / (a + n);
      sum += term;
    }
    return sum * lead;
  }
  // Continued fraction of Q(a, x), evaluated by the modified Lentz method.
  const double tiny = 1e-300;
  double b = x + 1.0 - a, c = 1.0 / tiny, d = 1.0 / b, f = d;
  for (int i = 1; i < 1000; ++i) {
    double an = -i * (i - a);
    b += 2.0;
    d = an * d + b;
    if (std::fabs(d) < tiny) d = tiny;
    c = b + an / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1.0 / d;
    double delta = d * c;
    f *= delta;
    if (std::fabs(delta - 1.0) < 1e-16) break;
  }
  return 1.0 - lead * f;
}

// Kolmogorov-Smirnov p-value of the sample against the CDF.
template <class Cdf>
double ks_pvalue(std::vector<float> x, Cdf cdf) {
  std::sort(x.begin(), x.end());
  const double n = static_cast<double>(x.size());
  double dmax = 0.0;
  for (size_t i = 0; i < x.size(); ++i) {
    double f = cdf(static_cast<double>(x[i]));
    dmax = std::max({dmax, f - i / n, (i + 1) / n - f});
  }
  const double lam = (std::sqrt(n) + 0.12 + 0.11 / std::sqrt(n)) * dmax;
  double p = 0.0;
  for (int k = 1; k <= 100; ++k)
    p += (k % 2 ? 2.0 : -2.0) * std::exp(-2.0 * k * k * lam * lam);
  return std::clamp(p, 0.0, 1.0);
}

TEST(Sexpo, ExponentialFitAndDraws) {
  int seed = 861765;
  recorder u{seed, {}};
  std::vector<float> x;
  for (int r = 0; r < kdraws; ++r) {
    u.vals.clear();
    x.push_back(est::gen::sexpo(u));
    ASSERT_EQ(u.vals.size(), sexpo_expected(u.vals[0])) << r;
  }
  EXPECT_GT(ks_pvalue(x, [](double y) { return 1.0 - std::exp(-y); }), kalpha);
}

TEST(Snorm, NormalFitAndDraws) {
  int seed = 861765;
  recorder u{seed, {}};
  std::vector<float> x;
  for (int r = 0; r < kdraws; ++r) {
    u.vals.clear();
    x.push_back(est::gen::snorm(u));
    ASSERT_EQ(u.vals.size() == 1, snorm_at_once(u.vals[0])) << r;
  }
  EXPECT_GT(ks_pvalue(x,
                      [](double y) {
                        return 0.5 * std::erfc(-y / std::sqrt(2.0));
                      }),
            kalpha);
}

class GammaFit : public ::testing::TestWithParam<float> {};

TEST_P(GammaFit, FitAndDraws) {
  const float alpha = GetParam();
  int seed = 861765;
  recorder u{seed, {}};
  gamma_kept k;
  std::vector<float> x;
  for (int r = 0; r < kdraws; ++r) {
    u.vals.clear();
    x.push_back(est::gen::sgamma(u, alpha, k));
    const float* v = u.vals.data();
    const size_t n = u.vals.size();
    if (alpha < 1.0f) {
      // Rounds of one uniform and one exponential variate.
      ASSERT_TRUE(whole_rounds(v, n, true)) << r;
    } else {
      // One normal variate; when it is negative one uniform, then rounds
      // of one exponential variate and one uniform.
      replay nv{v, n};
      const float t = est::gen::snorm(nv);
      if (t >= 0.0f) {
        ASSERT_EQ(n, nv.pos) << r;
      } else {
        ASSERT_GT(n, nv.pos) << r;
        ASSERT_TRUE(whole_rounds(v + nv.pos + 1, n - nv.pos - 1, false)) << r;
      }
    }
  }
  EXPECT_GT(ks_pvalue(x, [alpha](double y) { return gamma_p(alpha, y); }),
            kalpha);
}

INSTANTIATE_TEST_SUITE_P(Sgamma, GammaFit,
                         ::testing::Values(0.3f, 1.0f, 2.0f, 5.0f, 20.0f));

// Chi-square p-value of Poisson counts, classes pooled until each expects
// at least 5, the upper tail in the last class.
double poisson_pvalue(const std::map<int, long>& counts, double mu, long n) {
  std::vector<double> expect, seen;
  double e = 0.0, o = 0.0, cum = 0.0;
  for (int k = 0; cum < 1.0 - 1e-12 && k < 1000; ++k) {
    double pk = std::exp(k * std::log(mu) - mu - std::lgamma(k + 1.0));
    cum += pk;
    e += pk * n;
    auto it = counts.find(k);
    o += it == counts.end() ? 0.0 : static_cast<double>(it->second);
    if (e >= 5.0) {
      expect.push_back(e);
      seen.push_back(o);
      e = o = 0.0;
    }
  }
  // Fold what is left, and whatever lies beyond, into the last class.
  long total = 0;
  for (double s : seen) total += static_cast<long>(s);
  expect.back() += e + (1.0 - cum) * n;
  seen.back() += static_cast<double>(n - total);
  double chi2 = 0.0;
  for (size_t i = 0; i < expect.size(); ++i)
    chi2 += (seen[i] - expect[i]) * (seen[i] - expect[i]) / expect[i];
  const double df = static_cast<double>(expect.size() - 1);
  return 1.0 - gamma_p(df / 2.0, chi2 / 2.0);
}

class PoissonFit : public ::testing::TestWithParam<float> {};

TEST_P(PoissonFit, FitAndDraws) {
  const float mu = GetParam();
  int seed = 861765;
  recorder u{seed, {}};
  poiss_kept st;
  std::map<int, long> counts;
  const int bound = static_cast<int>(mu - 1.1484f);
  for (int r = 0; r < kdraws; ++r) {
    u.vals.clear();
    counts[est::gen::kpoiss(u, mu, st)]++;
    const float* v = u.vals.data();
    const size_t n = u.vals.size();
    if (mu < 10.0f) {
      ASSERT_EQ(n, 1u) << r;  // the stream never exceeds pp(35)
    } else {
      // One normal variate; one uniform more when the sample is at least 0
      // and below the bound; then rounds of one exponential variate and one
      // uniform.
      replay nv{v, n};
      const float g = mu + ::sqrtf(mu) * est::gen::snorm(nv);
      if (g >= 0.0f && static_cast<int>(g) >= bound) {
        ASSERT_EQ(n, nv.pos) << r;
      } else {
        const size_t skip = nv.pos + (g >= 0.0f ? 1 : 0);
        ASSERT_GE(n, skip) << r;
        ASSERT_TRUE(whole_rounds(v + skip, n - skip, false)) << r;
      }
    }
  }
  EXPECT_GT(poisson_pvalue(counts, mu, kdraws), kalpha);
}

INSTANTIATE_TEST_SUITE_P(Kpoiss, PoissonFit,
                         ::testing::Values(2.0f, 9.9f, 10.0f, 50.0f));

}  // namespace
