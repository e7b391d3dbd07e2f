// Group of 347 observations, ARMA(2,12) with only coefficients 2 and 14
// non-zero, Laplace density.
#include <cmath>
#include <random>

namespace {
struct grp {
  static constexpr int nx = 347, p = 2, q = 12;
  static constexpr double truth[] = {0, -0.0269, 0, 0, 0, 0, 0,
                                     0, 0, 0, 0, 0, 0, -0.702127};
  // Entries run AR 1..2, then MA 1..12, so the last is MA coefficient 12. Where lo equals hi, here
  // both 0, the parameter is held at that value.
  static constexpr double lo[] = {0, -0.02691, 0, 0, 0, 0, 0,
                                  0, 0, 0, 0, 0, 0, -0.702128};
  static constexpr double hi[] = {0, -0.0269, 0, 0, 0, 0, 0,
                                  0, 0, 0, 0, 0, 0, -0.702126};
  static constexpr double sigma = 89.5, sigmin = 89.0, sigmax = 90.0;
  static double innov(std::mt19937_64& g) {
    std::exponential_distribution<double> e(1.0);
    // The difference of two independent Exp(1) draws is Laplace with variance 2.
    return (e(g) - e(g)) / std::sqrt(2.0);
  }
};
}  // namespace

#include "objective.inc"
