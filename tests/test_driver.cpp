// Search driver: choice of the method, repeated searches over narrowed boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "objfix.h"
#include "search.h"

namespace {
const float qnan = std::nanf("");

// The caller's storage of the coefficient search with npop = 100.
struct Work {
  int icoeff;
  std::vector<float> etalim;
  std::vector<int> nlevel, nbits, irank, idupl, nstep, icnt;
  std::vector<float> coef, etabox, xbsim, xbgen, popmat, popval, xwork, xchld1,
      xchld2, xmut, xdup, xstep, xtrial, gstep, cur;
  explicit Work(std::vector<float> lim)
      : icoeff(static_cast<int>(lim.size()) / 2), etalim(std::move(lim)) {
    int n = icoeff + 1;
    for (auto* v : {&nlevel, &nbits, &nstep, &icnt}) v->assign(n, 0);
    irank.assign(100, 0);
    idupl.assign(100, 0);
    for (auto* v : {&coef, &xbsim, &xbgen, &xwork, &xchld1, &xchld2, &xmut,
                    &xdup, &xstep, &xtrial, &gstep, &cur})
      v->assign(n, 0.0f);
    etabox.assign(2 * n, -9.0f);
    popmat.assign(100 * n, 0.0f);
    popval.assign(100, 0.0f);
  }
  template <class F>
  float run(int ndiv, int nrep, int& supsag, F& fn) {
    float xmle = -9.0f;
    est::repsqs(100, icoeff, ndiv, nrep, supsag, nlevel.data(), nbits.data(),
                irank.data(), idupl.data(), nstep.data(), icnt.data(),
                coef.data(), etabox.data(), xbsim.data(), xbgen.data(),
                popmat.data(), popval.data(), etalim.data(), xwork.data(),
                xchld1.data(), xchld2.data(), xmut.data(), xdup.data(),
                xstep.data(), xtrial.data(), gstep.data(), cur.data(), fn, xmle);
    return xmle;
  }
};

// A bowl with its maximum at (0.3, -0.8, ...) that records its points and
// refuses to run an unintended huge grid.
struct Bowl {
  std::vector<std::vector<float>> pts;
  long n = 0;
  bool keep = false;
  float operator()(const float* x, int m) {
    if (++n > 300000) throw std::runtime_error("too many evaluations");
    if (keep) pts.emplace_back(x, x + m);
    float s = 0.0f;
    for (int i = 0; i < m; ++i) {
      float d = x[i] - (i % 2 == 0 ? 0.3f : -0.8f);
      s = s - d * d;
    }
    return s;
  }
};

// limits (lo, hi) for nfree coefficients in [-1, 1] and nheld at 0.5.
std::vector<float> box(int nfree, int nheld = 0) {
  std::vector<float> l;
  for (int i = 0; i < nfree; ++i) l.insert(l.end(), {-1.0f, 1.0f});
  for (int i = 0; i < nheld; ++i) l.insert(l.end(), {0.5f, 0.5f});
  return l;
}

// Evaluations of one stochastic search without duplicate renewals.
const long stoch_evals = 100 + 600 * 100 + 1 + 100 + 600 * 22 + 1;
}  // namespace

TEST(Repsqs, MethodBySizeOfTheGrid) {
  struct Case {
    const char* what;
    std::vector<float> limits;
    int ndiv, supsag_in, supsag_out;
    long grid_evals;  // 0: the stochastic search
  };
  const Case cases[] = {
      {"119999^1 below the bound", box(1), 119999, 0, 1, 120001},
      {"120000^1 at the bound", box(1), 120000, 0, 0, 0},
      {"2^5 = 32", box(5), 2, 0, 1, 244},
      {"100^2 = 10000, held ones not counted", box(2, 2), 100, 0, 1, 10202},
      {"400^2 = 160000", box(2), 400, 0, 0, 0},
      {"100^5", box(5), 100, 0, 0, 0},
      {"400^4 beyond 32 bits", box(4), 400, 0, 0, 0},
      {"65536^2 = 2^32", box(2), 65536, 0, 0, 0},
      {"46341^2 above 2^31", box(2), 46341, 0, 0, 0},
      {"all limits equal", box(0, 3), 1000000, 0, 1, 2},
      {"no coefficients", {}, 1000000, 0, 1, 2},
      {"NaN width counts as free", {-1, 1, qnan, 1}, 400, 0, 0, 0},
      {"supsag 1 forces the grid", box(2), 400, 1, 1, 401 * 401 + 1},
      {"other supsag kept", box(2), 400, 7, 7, 0},
      {"negative supsag becomes 1", box(2), 4, -1, 1, 26},
  };
  for (const Case& c : cases) {
    Work w(c.limits);
    Bowl fn;
    int supsag = c.supsag_in;
    w.run(c.ndiv, 1, supsag, fn);
    EXPECT_EQ(supsag, c.supsag_out) << c.what;
    if (c.grid_evals > 0)
      EXPECT_EQ(fn.n, c.grid_evals) << c.what;
    else
      EXPECT_GE(fn.n, stoch_evals) << c.what;
  }
}

TEST(Repsqs, ThreeGridSearchesOverNarrowedBoxes) {
  // ndiv 4 over [-1, 1]^2 with a held third coefficient: the box after each
  // search reaches one step of its grid either side of the best point,
  // clipped to the box just searched.
  Work w({-1, 1, -1, 1, 0.7f, 0.7f});
  Bowl fn;
  fn.keep = true;
  int supsag = 0;
  float xmle = w.run(4, 3, supsag, fn);
  ASSERT_EQ(fn.pts.size(), 78u);
  const std::vector<std::vector<float>> lower = {
      {-1, -1, 0.7f}, {0, -1, 0.7f}, {0, -0.875f, 0.7f}};
  const std::vector<std::vector<float>> upper = {
      {1, 1, 0.7f}, {1, -0.5f, 0.7f}, {0.5f, -0.625f, 0.7f}};
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(fn.pts[26 * s], lower[s]) << s;
    EXPECT_EQ(fn.pts[26 * s + 24], upper[s]) << s;
  }
  for (const auto& p : fn.pts) ASSERT_EQ(p[2], 0.7f);
  std::vector<float> coef(w.coef.begin(), w.coef.begin() + 3);
  EXPECT_EQ(coef, (std::vector<float>{0.25f, -0.8125f, 0.7f}));
  std::vector<float> eb(w.etabox.begin(), w.etabox.begin() + 6);
  EXPECT_EQ(eb, (std::vector<float>{0.125f, 0.375f, -0.875f, -0.75f, 0.7f, 0.7f}));
  EXPECT_EQ(xmle, fn(w.coef.data(), 3));
}

TEST(Repsqs, OneSearchForNrepOneOrLessAndTheBoxIsStillWritten) {
  for (int nrep : {1, 0, -2}) {
    Work w(box(2));
    Bowl fn;
    int supsag = 0;
    w.run(4, nrep, supsag, fn);
    EXPECT_EQ(fn.n, 26) << nrep;
    std::vector<float> eb(w.etabox.begin(), w.etabox.begin() + 4);
    EXPECT_EQ(eb, (std::vector<float>{0, 1, -1, -0.5f})) << nrep;
  }
}

TEST(Repsqs, LastSearchDecidesEvenWhenWorse) {
  // Values fall with every evaluation, so each grid search keeps its first
  // point; the result is the last search's, not the largest value seen.
  Work w(box(2));
  long n = 0;
  auto fn = [&n](const float*, int) { return -static_cast<float>(++n); };
  int supsag = 0;
  float xmle = w.run(4, 3, supsag, fn);
  EXPECT_EQ(xmle, -53.0f);
  // Boxes: [-1,-0.5]^2 after search 1, then [-1,-0.875]^2.
  EXPECT_EQ(w.coef[0], -1.0f);
  EXPECT_EQ(w.coef[1], -1.0f);
  std::vector<float> eb(w.etabox.begin(), w.etabox.begin() + 4);
  EXPECT_EQ(eb, (std::vector<float>{-1, -0.96875f, -1, -0.96875f}));
}

TEST(Repsqs, StochasticSearchNarrowsTheSameWay) {
  // One free coefficient whose maximum is the upper limit, one held: the box
  // after the search is clipped at the limit.
  Work w({-1, 1, 0.5f, 0.5f});
  long n = 0;
  auto fn = [&n](const float* x, int) {
    ++n;
    return x[0];
  };
  int supsag = 0;
  w.run(120000, 1, supsag, fn);
  EXPECT_EQ(supsag, 0);
  EXPECT_GE(n, stoch_evals);
  EXPECT_EQ(w.coef[0], 1.0f);
  EXPECT_EQ(w.coef[1], 0.5f);
  const float range = 2.0f / 120000.0f;
  std::vector<float> eb(w.etabox.begin(), w.etabox.begin() + 4);
  EXPECT_EQ(eb, (std::vector<float>{1.0f - range, 1.0f, 0.5f, 0.5f}));
}

TEST(Repsqs, RunsOnTheLibraryObjective) {
  // The library's own instantiation: an AR(1) fit by two grid searches.
  std::vector<float> x(200);
  float prev = 0.0f;
  for (int k = 0; k < 200; ++k) {
    float e = static_cast<float>((k * 7919) % 200) / 100.0f - 1.0f;
    prev = 0.6f * prev + e;
    x[k] = prev;
  }
  objfix f(x, 1, 0, 0.2f, 3.0f);
  est::popobj obj{f.c};
  Work w({-0.9f, 0.9f, 0.2f, 3.0f});
  w.icoeff = 1;
  int supsag = 0;
  float xmle = w.run(18, 2, supsag, obj);
  EXPECT_EQ(supsag, 1);
  EXPECT_GE(w.coef[0], -0.9f);
  EXPECT_LE(w.coef[0], 0.9f);
  EXPECT_TRUE(std::isfinite(xmle));
  EXPECT_EQ(xmle, f({w.coef[0]}));
}
