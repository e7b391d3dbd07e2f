// Group of 800 observations, ARMA(1,1), Student t(4) density.
#include <cmath>
#include <random>

namespace {
struct grp {
  static constexpr int nx = 800, p = 1, q = 1;
  static constexpr double truth[] = {-0.5183, -2.0166};
  static constexpr double lo[] = {-0.5183, -2.0166};
  static constexpr double hi[] = {-0.51829, -2.016599};
  static constexpr double sigma = 0.9511635, sigmin = 0.951163, sigmax = 0.951164;
  static double innov(std::mt19937_64& g) {
    std::student_t_distribution<double> t4(4.0);
    // A t variable with 4 degrees of freedom has variance 4/(4-2) = 2, so dividing by sqrt(2)
    // brings the draw to variance 1 with mean 0.
    return t4(g) / std::sqrt(2.0);
  }
};
}  // namespace

#include "objective.inc"
