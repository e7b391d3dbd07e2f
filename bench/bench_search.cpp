// Cost of the stochastic search against the cost of its objective: an
// ARMA(1,1) series of 800 values (the shape with three parameters).  A full
// search makes some 73,500 evaluations of several seconds in all, so the
// search on the objective runs both passes with 10 generations each; the
// search's own work is measured apart over full searches on a trivial
// objective.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "objfix.h"
#include "searchwork.h"

namespace {

const std::vector<float> coeflim = {-0.9f, 0.9f, -0.9f, 0.9f};

// Evaluations of the objective at the ARMA(1,1) points pts, in turn.
void evaluateAt(benchmark::State& state, objfix& f,
                const std::vector<float>& pts) {
  size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(est::popfnc(&pts[k], 2, f.c));
    k = (k + 2) % pts.size();
  }
  state.counters["evals/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

// The objective alone, at points spread over the box as a population is.
void BM_Objective(benchmark::State& state) {
  objfix f(arma11(800), 1, 1, 0.5f, 2.0f);
  std::mt19937 gen(3u);
  std::uniform_real_distribution<float> u(-0.9f, 0.9f);
  std::vector<float> pts(2 * 1024);
  for (float& v : pts) v = u(gen);
  evaluateAt(state, f, pts);
}
BENCHMARK(BM_Objective)->Unit(benchmark::kMicrosecond);

// The objective alone at the very points that the search below evaluates,
// in its order.
void BM_ObjectiveAtSearchPoints(benchmark::State& state) {
  objfix f(arma11(800), 1, 1, 0.5f, 2.0f);
  Work w(coeflim);
  w.nbits.assign(2, 15);  // as the whole search sets them
  std::vector<float> pts;
  est::popobj obj{f.c};
  auto rec = [&](const float* x, int m) {
    pts.insert(pts.end(), x, x + m);
    return obj(x, m);
  };
  w.simgen(w.xbsim.data(), 10, 1, rec);
  w.simgen(w.xbgen.data(), 10, 2, rec);
  evaluateAt(state, f, pts);
}
BENCHMARK(BM_ObjectiveAtSearchPoints)->Unit(benchmark::kMicrosecond);

// Both passes of the search on the objective, 10 generations each.
void BM_SearchOnObjective(benchmark::State& state) {
  objfix f(arma11(800), 1, 1, 0.5f, 2.0f);
  Work w(coeflim);
  w.nbits.assign(2, 15);  // as the whole search sets them
  long n = 0;
  est::popobj obj{f.c};
  auto fn = [&](const float* x, int m) {
    ++n;
    return obj(x, m);
  };
  for (auto _ : state) {
    w.simgen(w.xbsim.data(), 10, 1, fn);
    w.simgen(w.xbgen.data(), 10, 2, fn);
    benchmark::DoNotOptimize(w.xbgen.data());
  }
  state.counters["evals/s"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsRate);
  state.counters["evals/iter"] = static_cast<double>(n) /
                                 static_cast<double>(state.iterations());
}
BENCHMARK(BM_SearchOnObjective)->Unit(benchmark::kMillisecond);

// A full search (both passes of 600 generations and the choice) on a
// trivial objective: the search's own cost per evaluation.
void BM_SearchOwnWork(benchmark::State& state) {
  Work w(coeflim);
  long n = 0;
  auto fn = [&n](const float* x, int m) {
    ++n;
    float s = 0.0f;
    for (int i = 0; i < m; ++i) s = s - x[i] * x[i];
    return s;
  };
  for (auto _ : state) benchmark::DoNotOptimize(w.smanga(fn));
  state.counters["evals/s"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsRate);
  state.counters["evals/iter"] = static_cast<double>(n) /
                                 static_cast<double>(state.iterations());
}
BENCHMARK(BM_SearchOwnWork)->Unit(benchmark::kMillisecond);

}  // namespace
