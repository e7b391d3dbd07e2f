// The objective against a double-precision evaluation: an ARMA(2,12) series
// of 347 values with Laplace innovations; points with coefficients 2 and 14
// in wide limits, a third of them with small values in all the others and a
// third with both coefficients beyond -1 (roots inside on both sides).
#include "popfnc_check.inc"

namespace {

struct grp {
  static constexpr int nx = 347, p = 2, q = 12;
  static constexpr double truth[] = {0, -0.0269, 0, 0, 0, 0, 0,
                                     0, 0, 0, 0, 0, 0, -0.702127};
  static constexpr double sigma = 89.5, sigmin = 50.0, sigmax = 150.0;
  static double innov(std::mt19937_64& g) {
    std::exponential_distribution<double> e(1.0);
    return (e(g) - e(g)) / std::sqrt(2.0);
  }
  static double dens(double x) {
    return std::exp(-std::sqrt(2.0) * std::fabs(x)) / std::sqrt(2.0);
  }
  static std::vector<double> point(std::mt19937_64& g) {
    std::uniform_real_distribution<double> a(-0.991, -0.005), b(-0.99, -0.01),
        small(-0.05, 0.05);
    std::uniform_real_distribution<double> ain(-3.0, -1.1), bin(-2.5, -1.3);
    std::uniform_int_distribution<int> third(0, 2);
    std::vector<double> pt(14, 0.0);
    const int kind = third(g);
    if (kind == 1)
      for (double& v : pt) v = small(g);
    // kind 2: roots inside the unit circle on both sides
    pt[1] = kind == 2 ? ain(g) : a(g);
    pt[13] = kind == 2 ? bin(g) : b(g);
    return pt;
  }
};

}  // namespace

TEST(PopfncCheck, LaplaceSeries) { chk::check_group<grp>(40); }
