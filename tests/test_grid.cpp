// Grid search and its odometer.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "search.h"

namespace {
// Checks the exhaustive grid search est::sqsrch and the stepper est::defpar, which walks such a
// grid. The sqsrch tests go through grid(), which allocates the work arrays, wraps the objective
// in a Recorder and returns the chosen point, its value and the points in visiting order. The last
// test drives defpar directly: a call with istop at -1 sets it up, and later calls advance one
// point until istop turns 1.
const float qnan = std::nanf("");

// An objective that records every point it is given.
struct Recorder {
  std::function<float(const std::vector<float>&)> f;
  std::vector<std::vector<float>> pts;
  // Copies the n coordinates before evaluating, so a recorded row stays as it was when the search
  // changes its buffer.
  float operator()(const float* x, int n) {
    pts.emplace_back(x, x + n);
    return f(pts.back());
  }
};

struct Result {
  std::vector<float> coef;
  float xmle;
  std::vector<std::vector<float>> pts;
};

// limits as (lower, upper) pairs, one per coefficient.
Result grid(const std::vector<float>& limits, int ndiv,
            std::function<float(const std::vector<float>&)> f) {
  int n = static_cast<int>(limits.size()) / 2;
  // One spare element gives data() real storage even for a model with no coefficients. The -7.0f
  // fill is a marker that shows if the search leaves a result unwritten.
  std::vector<float> coef(n + 1, -7.0f), gstep(n + 1), cur(n + 1);
  std::vector<int> nstep(n + 1), icnt(n + 1);
  Recorder rec{std::move(f), {}};
  float xmle = -7.0f;
  est::sqsrch(coef.data(), limits.data(), ndiv, n, gstep.data(), nstep.data(),
              icnt.data(), cur.data(), rec, xmle);
  coef.resize(n);
  return {coef, xmle, rec.pts};
}

float flat(const std::vector<float>&) { return 1.0f; }
}  // namespace

TEST(Sqsrch, EvaluationCounts) {
  struct Case {
    const char* what;
    std::vector<float> limits;
    int ndiv;
    size_t evals;
  };
  // The count is the product of ndiv + 1 over the free coefficients, plus one more evaluation
  // after the walk wraps round. Five free with ndiv 2 give 3^5 + 1 = 244; a held coefficient
  // contributes a factor of 1, so the third case has 3 * 1 * 3 + 1 = 10.
  const Case cases[] = {
      {"five free, ndiv 2", {0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, 2, 244},
      {"two free, ndiv 100", {-1, 1, -1, 1}, 100, 10202},
      {"equal limits add no points", {0, 1, 0.5f, 0.5f, -2, 2}, 2, 10},
      {"upper below lower is held", {1, 0, 0, 1}, 4, 6},
      {"no coefficients", {}, 5, 2},
      {"ndiv 0 holds every coefficient", {0, 1, 0, 1}, 0, 2},
      {"negative ndiv holds every coefficient", {0, 1}, -3, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(grid(c.limits, c.ndiv, flat).pts.size(), c.evals) << c.what;
}

TEST(Sqsrch, VisitsTheGridLikeAnOdometer) {
  Result r = grid({0, 1, 10, 20}, 2, flat);
  // The first coefficient turns fastest, with steps of 0.5 and 5. The tenth entry is the lower
  // corner, evaluated again after the wrap.
  const std::vector<std::vector<float>> want = {
      {0, 10},   {0.5f, 10}, {1, 10},   {0, 15}, {0.5f, 15},
      {1, 15},   {0, 20},    {0.5f, 20}, {1, 20}, {0, 10}};
  EXPECT_EQ(r.pts, want);
}

TEST(Sqsrch, FindsTheBestGridPoint) {
  Result r = grid({-1, 1, -1, 1}, 8, [](const std::vector<float>& x) {
    float a = x[0] - 0.25f, b = x[1] + 0.5f;
    return -(a * a) - b * b;
  });
  EXPECT_EQ(r.coef, (std::vector<float>{0.25f, -0.5f}));
  EXPECT_EQ(r.xmle, 0.0f);
}

TEST(Sqsrch, TiesAndNaN) {
  struct Case {
    const char* what;
    std::function<float(const std::vector<float>&)> f;
    std::vector<float> coef;
    bool nan;
    float xmle;
  };
  // Each coordinate takes -1, -0.5, 0, 0.5 and 1. A later point must be strictly greater to
  // replace the best, and comparisons with NaN are false: a NaN cannot displace a number, but a
  // NaN at the first point cannot be displaced either.
  const Case cases[] = {
      {"flat: the first point stays", flat, {-1, -1}, false, 1.0f},
      {"two equal maxima: the earlier one",
       [](const std::vector<float>& x) {
         float a = std::fabs(x[0]) - 0.5f;
         return -(a * a);
       },
       {-0.5f, -1}, false, 0.0f},
      {"all NaN: the lower limits", [](const std::vector<float>&) { return qnan; },
       {-1, -1}, true, 0},
      {"NaN first value is kept",
       [](const std::vector<float>& x) {
         return x[0] == -1.0f && x[1] == -1.0f ? qnan : x[0] + x[1];
       },
       {-1, -1}, true, 0},
      {"NaN values never win",
       [](const std::vector<float>& x) { return x[0] > 0.0f ? qnan : x[0]; },
       {0, -1}, false, 0.0f},
  };
  for (const Case& c : cases) {
    Result r = grid({-1, 1, -1, 1}, 4, c.f);
    EXPECT_EQ(r.coef, c.coef) << c.what;
    if (c.nan)
      EXPECT_TRUE(std::isnan(r.xmle)) << c.what;
    else
      EXPECT_EQ(r.xmle, c.xmle) << c.what;
  }
}

TEST(Sqsrch, HeldCoefficientKeepsItsValue) {
  const float held = 0.7f;
  Result r = grid({0, 1, held, held, -1, 0}, 3, [](const std::vector<float>& x) {
    return -(x[0] - 0.6f) * (x[0] - 0.6f) - x[2] * x[2];
  });
  // Four values for each free coefficient and one for the held one: 4 * 1 * 4 + 1 = 17.
  EXPECT_EQ(r.pts.size(), 17u);
  for (const auto& p : r.pts) ASSERT_EQ(p[1], held);
  EXPECT_EQ(r.coef[1], held);
  EXPECT_EQ(r.coef[2], 0.0f);
}

TEST(Defpar, SetUpAndWrapAround) {
  // Set-up: steps and counts; the wrap-around with a zero ndiv makes an
  // infinite step times 0.0, a NaN coordinate.
  const float limits[] = {2, 4, 1, 1};
  float point[2], gstep[2];
  int nstep[2], icnt[2];
  int istop = -1;
  est::defpar(2, limits, 4, point, istop, gstep, nstep, icnt);
  EXPECT_EQ(istop, 0);
  EXPECT_EQ(gstep[0], 0.5f);
  EXPECT_EQ(gstep[1], 0.0f);
  EXPECT_EQ(nstep[0], 4);
  EXPECT_EQ(nstep[1], 0);
  EXPECT_EQ(point[0], 2.0f);
  EXPECT_EQ(point[1], 1.0f);
  // These advances give 2.5, 3.0, 3.5 and 4.0; the call after the loop wraps to the lower limits.
  for (int k = 1; k <= 4; ++k) {
    est::defpar(2, limits, 4, point, istop, gstep, nstep, icnt);
    EXPECT_EQ(istop, 0);
    EXPECT_EQ(point[0], 2.0f + 0.5f * k);
  }
  est::defpar(2, limits, 4, point, istop, gstep, nstep, icnt);
  EXPECT_EQ(istop, 1);
  EXPECT_EQ(point[0], 2.0f);
  EXPECT_EQ(point[1], 1.0f);

  istop = -1;
  est::defpar(1, limits, 0, point, istop, gstep, nstep, icnt);
  EXPECT_EQ(nstep[0], 0);
  est::defpar(1, limits, 0, point, istop, gstep, nstep, icnt);
  EXPECT_EQ(istop, 1);
  EXPECT_TRUE(std::isnan(point[0]));
}
