// Stochastic search: initial population, annealing generation, the two
// passes and the choice between them.  Each test runs in a fresh process, so
// the stream is unseeded and the settings unset when it starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "draws.h"
#include "searchwork.h"

using est::ixrand;

namespace {
const float qnan = std::nanf("");
const int sysseed = 861765;

// A smooth landscape with its maximum 0 at (0.3, -0.6, ...), counting its
// evaluations.
struct Bowl {
  long n = 0;
  float operator()(const float* x, int m) {
    ++n;
    float s = 0.0f;
    for (int i = 0; i < m; ++i) {
      float d = x[i] - (i % 2 == 0 ? 0.3f : -0.6f);
      s = s - d * d;
    }
    return s;
  }
};

// Evaluations of one smanga call without duplicate renewals.
const long fixed_evals = 100 + 600 * 100 + 1 + 100 + 600 * 22 + 1;
// Draws of one smanga call without duplicate renewals, seeding not counted.
long fixed_draws(int icoeff) { return 2 * icoeff * 100 + 600 * 300 + 600 * 64; }
}  // namespace

TEST(Intpop, SeedsOnceAndDrawsParameterByParameter) {
  Work w({0, 1, 0.3f, 0.3f, -0.013f, 0.951f});  // a width not exact in floats
  w.nbits = {15, 15, 15};
  Bowl fn;
  est::intpop(100, 3, w.limits.data(), w.nlevel.data(), w.nbits.data(),
              w.popmat.data(), w.popval.data(), w.irank.data(), -sysseed,
              w.xwork.data(), fn);
  EXPECT_EQ(est::ipstat.init, 1);
  EXPECT_EQ(est::ipstat.idum, -1);
  EXPECT_EQ(w.nlevel, (std::vector<int>{32768, 32768, 32768}));
  EXPECT_EQ(fn.n, 100);
  std::vector<float> first = w.popmat;
  EXPECT_EQ(draws::since(sysseed), 300);

  // The draws after the discarded seeding value, parameter by parameter.
  draws::reseed(sysseed);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 100; ++j) {
      float a = w.limits[2 * i - 2], b = w.limits[2 * i - 1];
      ASSERT_EQ(first[(i - 1) + 3 * (j - 1)], grid(a, b, ixrand(0, 32768)))
          << i << " " << j;
    }
  for (int j = 1; j <= 100; ++j) {
    EXPECT_EQ(first[1 + 3 * (j - 1)], 0.3f);
    EXPECT_EQ(w.irank[j - 1], j);
    EXPECT_EQ(w.popval[j - 1], fn(&first[3 * (j - 1)], 3));
  }

  // A later population continues the stream without reseeding.
  draws::reseed(sysseed);
  for (int k = 0; k < 300; ++k) ixrand(0, 32768);
  float next = grid(0, 1, ixrand(0, 32768));
  draws::reseed(sysseed);
  for (int k = 0; k < 300; ++k) ixrand(0, 32768);
  est::intpop(100, 3, w.limits.data(), w.nlevel.data(), w.nbits.data(),
              w.popmat.data(), w.popval.data(), w.irank.data(), -sysseed,
              w.xwork.data(), fn);
  EXPECT_EQ(w.popmat[0], next);
  EXPECT_EQ(draws::since(sysseed), 600);
}

TEST(Simanl, AcceptanceRule) {
  // One member at 0.5 in [0, 1]; the objective returns the trial's value.
  struct Case {
    const char* what;
    int igen;
    float old, trial;
    bool top;  // acceptance draw 32000 (prob 1.0); else a draw just below
    bool accept;
  };
  const Case cases[] = {
      {"worse, generation 1, prob 1.0", 1, 0.0f, -1.0f, true, false},
      {"worse, generation 1, prob below 1", 1, 0.0f, -1.0f, false, true},
      {"equal, prob 1.0", 1, 2.0f, 2.0f, true, true},
      {"better, prob 1.0", 1, 2.0f, 3.0f, true, true},
      {"NaN trial, prob 1.0", 1, 0.0f, qnan, true, false},
      {"NaN trial, prob below 1", 1, 0.0f, qnan, false, true},
      {"NaN member, prob 1.0", 1, qnan, 5.0f, true, false},
      {"worse, generation 2, prob above prbsim", 2, 0.0f, -1.0f, true, false},
  };
  for (const Case& c : cases) {
    bool top = c.top;
    int igen = c.igen;
    int seed = draws::seedWhere([top, igen] {
      ixrand(1, 1);
      if (ixrand(-15, 15) == 0) return false;  // a real move
      int d = ixrand(1, 32000);
      if (top) return igen == 1 ? d == 32000 : d >= 31700;
      return d == 31999;
    });
    draws::reseed(seed);
    float popmat = 0.5f, popval = c.old, xstep = 0, xtrial = 0, prbsim = -1;
    const float limits[] = {0, 1};
    const int nbits = 15;
    int n = 0;
    float tv = c.trial;
    auto fn = [&n, tv](const float*, int) {
      ++n;
      return tv;
    };
    est::simanl(c.igen, 1, 1, limits, &nbits, &popmat, &popval, prbsim, 1.0f,
                0.05f, 100, &xstep, &xtrial, fn);
    EXPECT_EQ(n, 1) << c.what;
    EXPECT_EQ(draws::since(seed), 3) << c.what;
    if (c.accept) {
      EXPECT_EQ(popmat, xtrial) << c.what;
      EXPECT_NE(popmat, 0.5f) << c.what;
      if (std::isnan(c.trial))
        EXPECT_TRUE(std::isnan(popval)) << c.what;
      else
        EXPECT_EQ(popval, c.trial) << c.what;
    } else {
      EXPECT_EQ(popmat, 0.5f) << c.what;
      if (std::isnan(c.old))
        EXPECT_TRUE(std::isnan(popval)) << c.what;
      else
        EXPECT_EQ(popval, c.old) << c.what;
    }
    EXPECT_EQ(prbsim, c.igen == 1 ? 1.0f : ::expf(-0.01f)) << c.what;
  }
}

TEST(Simanl, MovesAndLimits) {
  // Step k/15 * 0.05 of the range, clamped; a held parameter never moves.
  struct Case {
    const char* what;
    float lo, hi, x;
    int k;  // wanted step count; 99: any positive, -99: any negative
    float want;
  };
  const float d = 0.05f / 15.0f;
  const Case cases[] = {
      {"three steps up", 0, 1, 0.5f, 3, (d * 3.0f) * 1.0f + 0.5f},
      {"seven steps down", -1, 1, 0.25f, -7, (d * -7.0f) * 2.0f + 0.25f},
      {"zero steps", 0, 1, 0.5f, 0, 0.5f},
      {"beyond the upper limit", 0, 1, 1.0f, 99, 1.0f},
      {"beyond the lower limit", 0, 1, 0.0f, -99, 0.0f},
      {"equal limits", 0.4f, 0.4f, 0.4f, 99, 0.4f},
      {"step times the rounded width, then the sum", -0.9f, 0.7f, 0.1f, -11,
       (d * -11.0f) * (0.7f - -0.9f) + 0.1f},
  };
  for (const Case& c : cases) {
    int want_k = c.k;
    int seed = draws::seedWhere([want_k] {
      ixrand(1, 1);
      int k = ixrand(-15, 15);
      if (want_k == 99) return k > 0;
      if (want_k == -99) return k < 0;
      return k == want_k;
    });
    draws::reseed(seed);
    float popmat = c.x, popval = -1.0f, xstep = 0, xtrial = 0, prbsim = 0;
    const float limits[] = {c.lo, c.hi};
    const int nbits = 15;
    float seen = -9.0f;
    auto fn = [&seen](const float* x, int) {
      seen = x[0];
      return 0.0f;  // not worse: always kept
    };
    est::simanl(5, 1, 1, limits, &nbits, &popmat, &popval, prbsim, 1.0f, 0.05f,
                100, &xstep, &xtrial, fn);
    EXPECT_EQ(seen, c.want) << c.what;
    EXPECT_EQ(popmat, c.want) << c.what;
    EXPECT_EQ(popval, 0.0f) << c.what;
  }
}

TEST(Simanl, DrawsThreeValuesPerMemberInStorageOrder) {
  Work w({0, 1, -1, 1});
  w.nbits = {15, 15};
  Bowl fn;
  w.simgen(w.xbsim.data(), 0, 1, fn);  // seeds and draws a population
  long before = draws::since(sysseed);
  EXPECT_EQ(before, 200);
  // Replay the population draws, then predict member 1's move.
  draws::reseed(sysseed);
  for (int k = 0; k < 200; ++k) ixrand(0, 32768);
  std::vector<float> pm = w.popmat;
  int i = ixrand(1, 2);
  int k = ixrand(-15, 15);
  draws::reseed(sysseed);
  for (int j = 0; j < 200; ++j) ixrand(0, 32768);
  float prbsim = 0;
  fn.n = 0;
  std::vector<float> seen;
  auto rec = [&](const float* x, int m) {
    if (seen.empty()) seen.assign(x, x + m);
    return fn(x, m);
  };
  est::simanl(1, 100, 2, w.limits.data(), w.nbits.data(), w.popmat.data(),
              w.popval.data(), prbsim, 1.0f, 0.05f, 100, w.xstep.data(),
              w.xtrial.data(), rec);
  EXPECT_EQ(fn.n, 100);
  EXPECT_EQ(draws::since(sysseed), 200 + 300);
  std::vector<float> want(pm.begin(), pm.begin() + 2);
  float range = w.limits[2 * i - 1] - w.limits[2 * i - 2];
  float d = 0.05f / 15.0f;
  float t = (d * static_cast<float>(k)) * range + want[i - 1];
  if (t > w.limits[2 * i - 1]) t = w.limits[2 * i - 1];
  if (t < w.limits[2 * i - 2]) t = w.limits[2 * i - 2];
  want[i - 1] = t;
  EXPECT_EQ(seen, want);
}

TEST(Simgen, DrawsAndEvaluationsPerGeneration) {
  Work w({0, 1, -1, 1, 0.5f, 0.5f});
  w.nbits = {15, 15, 15};
  Bowl fn;
  w.simgen(w.xbsim.data(), 3, 1, fn);
  EXPECT_EQ(fn.n, 100 + 3 * 100);
  EXPECT_EQ(draws::since(sysseed), 300 + 3 * 300);

  fn.n = 0;
  draws::reseed(sysseed);
  w.simgen(w.xbgen.data(), 4, 2, fn);
  long dups = fn.n - (100 + 4 * 22);
  EXPECT_GE(dups, 0);
  EXPECT_EQ(draws::since(sysseed), 300 + 4 * 64 + 3 * dups);
  // The result is the column of the member ranked first.
  int best = w.irank[0];
  for (int m = 1; m <= 100; ++m) EXPECT_FALSE(w.popval[m - 1] > w.popval[best - 1]);
  EXPECT_EQ(0, std::memcmp(w.xbgen.data(), &w.popmat[3 * (best - 1)], 3 * sizeof(float)));
}

TEST(Simgen, EqualValuesFollowEveryRanking) {
  // On a flat objective each full ranking reverses irank, so the member
  // returned shows how many rankings ran: one after every annealing
  // generation and the final one, in either pass.
  struct Case {
    int nsmaga, ngen, member;
  } const cases[] = {{1, 0, 100}, {1, 1, 1}, {1, 2, 100}, {2, 0, 100}};
  Work w({-1, 1, -0.9f, 0.7f});
  auto flat = [](const float*, int) { return 0.5f; };
  for (const Case& c : cases) {
    w.nbits = {15, 15};
    w.simgen(w.xbsim.data(), c.ngen, c.nsmaga, flat);
    EXPECT_EQ(w.irank[0], c.member) << c.nsmaga << " " << c.ngen;
    EXPECT_EQ(0, std::memcmp(w.xbsim.data(), &w.popmat[2 * (c.member - 1)],
                             2 * sizeof(float)))
        << c.nsmaga << " " << c.ngen;
  }
}

TEST(Smanga, ChoiceBetweenThePasses) {
  // The objective is scripted at the two result points, which only the
  // choice evaluates; elsewhere it is a bowl.
  struct Case {
    const char* what;
    float sim, gen;
    bool take_sim;
  } const cases[] = {
      {"annealing better", 2.0f, 1.0f, true},
      {"genetic better", 1.0f, 2.0f, false},
      {"tie: genetic", 1.5f, 1.5f, false},
      {"annealing NaN", qnan, 1.0f, false},
      {"genetic NaN", 1.0f, qnan, false},
      {"both NaN", qnan, qnan, false},
  };
  Work w({-1, 1, -1, 1});
  for (const Case& c : cases) {
    Bowl bowl;
    auto fn = [&](const float* x, int m) {
      if (x == w.xbsim.data()) return c.sim;
      if (x == w.xbgen.data()) return c.gen;
      return bowl(x, m);
    };
    std::fill(w.coef.begin(), w.coef.end(), -9.0f);
    float xmle = w.smanga(fn);
    float want = c.take_sim ? c.sim : c.gen;
    if (std::isnan(want))
      EXPECT_TRUE(std::isnan(xmle)) << c.what;
    else
      EXPECT_EQ(xmle, want) << c.what;
    EXPECT_EQ(w.coef, c.take_sim ? w.xbsim : w.xbgen) << c.what;
    EXPECT_NE(w.xbsim, w.xbgen) << c.what;
  }
}

TEST(Smanga, FindsTheMaximumWithFixedWork) {
  Work w({-1, 1, -1, 1});
  Bowl fn;
  float xmle = w.smanga(fn);
  EXPECT_NEAR(w.coef[0], 0.3f, 2e-3);
  EXPECT_NEAR(w.coef[1], -0.6f, 2e-3);
  EXPECT_LE(xmle, 0.0f);
  EXPECT_GT(xmle, -1e-5f);
  EXPECT_EQ(xmle, fn(w.coef.data(), 2));
  long dups = fn.n - 1 - fixed_evals;
  EXPECT_GE(dups, 0);
  EXPECT_EQ(draws::since(sysseed), fixed_draws(2) + 2 * dups);
  EXPECT_EQ(w.nbits, (std::vector<int>{15, 15}));
  EXPECT_EQ(w.nlevel, (std::vector<int>{32768, 32768}));
  const est::smastate& s = est::smaset;
  EXPECT_EQ(s.init, 1);
  EXPECT_EQ(s.ngen, 600);
  EXPECT_EQ(s.nprop, 20);
  EXPECT_EQ(s.nmut, 2);
  EXPECT_EQ(s.ztsim, 1.0f);
  EXPECT_EQ(s.delsim, 0.05f);
  EXPECT_EQ(s.ntausm, 100);
  EXPECT_EQ(s.iseed, -861765);
}

TEST(Smanga, SecondCallContinuesTheStreamWithClearedBits) {
  Work w({-1, 1, -1, 1, -1, 1});
  Bowl fn;
  w.smanga(fn);
  std::vector<float> first = w.coef;
  long d1 = draws::since(sysseed);
  long dups1 = fn.n - fixed_evals;
  EXPECT_EQ(d1, fixed_draws(3) + 3 * dups1);
  // Replay the stream to where the first call left it, clear the bits as a
  // new library call does, and search again.
  draws::reseed(sysseed);
  for (long k = 0; k < d1; ++k) ixrand(1, 2);
  std::fill(w.nbits.begin(), w.nbits.end(), 0);
  std::fill(w.nlevel.begin(), w.nlevel.end(), 0);
  fn.n = 0;
  w.smanga(fn);
  long dups2 = fn.n - fixed_evals;
  EXPECT_EQ(draws::since(sysseed), d1 + fixed_draws(3) + 3 * dups2);
  EXPECT_EQ(w.nbits, (std::vector<int>{15, 15, 15}));
  EXPECT_NE(w.coef, first);  // new populations
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(w.coef[i], i % 2 == 0 ? 0.3f : -0.6f, 5e-3);
}

TEST(Smanga, HeldCoefficientStaysExact) {
  Work w({-1, 1, 0.25f, 0.25f});
  Bowl bowl;
  long off = 0;
  auto fn = [&](const float* x, int m) {
    if (x[1] != 0.25f) ++off;
    return bowl(x, m);
  };
  w.smanga(fn);
  EXPECT_EQ(off, 0);
  EXPECT_EQ(w.coef[1], 0.25f);
  EXPECT_NEAR(w.coef[0], 0.3f, 2e-3);
}

TEST(Smanga, ReproducibleBitForBit) {
  // A landscape with many local maxima; the result of the first call in a
  // process is fixed by the stream and the order of the arithmetic.
  Work w({-2, 2, -2, 2, -1, 1});
  long n = 0;
  auto fn = [&n](const float* x, int m) {
    ++n;
    float s = 0.0f;
    for (int i = 0; i < m; ++i) {
      float t = x[i] * 3.0f;
      s = s + ::cosf(t) - x[i] * x[i];
    }
    return s;
  };
  float xmle = w.smanga(fn);
  uint32_t bits[4];
  std::memcpy(&bits[0], &w.coef[0], 12);
  std::memcpy(&bits[3], &xmle, 4);
  EXPECT_EQ(bits[0], 0xb9fa0580u);
  EXPECT_EQ(bits[1], 0xb3980000u);
  EXPECT_EQ(bits[2], 0x39ae0d60u);
  EXPECT_EQ(bits[3], 0x403ffff9u);
  EXPECT_EQ(n, 79195);
}
