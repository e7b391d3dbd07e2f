// Group of 2000 observations, ARMA(2,3), exponential-power density.
#include <cmath>
#include <random>

namespace {
struct grp {
  static constexpr int nx = 2000, p = 2, q = 3;
  static constexpr double truth[] = {1.3145, 0.43765, 0.5225, -1.25025, 0.37125};
  static constexpr double lo[] = {1.314, 0.4375, 0.522, -1.2505, 0.37};
  static constexpr double hi[] = {1.315, 0.4378, 0.523, -1.25, 0.3725};
  static constexpr double sigma = 0.9985, sigmin = 0.998, sigmax = 0.999;
  static double innov(std::mt19937_64& g) {
    // Standard deviation of the density proportional to exp(-|y|^8/2); dividing by it gives unit
    // variance.
    const double sig = 0.6117f;
    std::uniform_real_distribution<double> t(-2.0, 2.0), u(0.0, 1.0);
    for (;;) {
      double y = t(g);
      // Rejection step: y = 1 is kept with probability exp(-0.5), about 0.61. At the ends, |y| =
      // 2, it is exp(-128), so cutting there loses practically nothing.
      if (u(g) < std::exp(-std::pow(std::fabs(y), 8.0) / 2.0)) return y / sig;
    }
  }
};
}  // namespace

#include "objective.inc"
