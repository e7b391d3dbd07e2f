// The objective against a double-precision evaluation: an ARMA(2,3) series
// of 2000 values with exponential-power innovations, points in wide limits.
#include "popfnc_check.inc"

namespace {

struct grp {
  static constexpr int nx = 2000, p = 2, q = 3;
  static constexpr double truth[] = {1.3145, 0.43765, 0.5225, -1.25025, 0.37125};
  static constexpr double sigma = 0.9985, sigmin = 0.5, sigmax = 2.0;
  // The stored single-precision constants.
  static constexpr double sig = 0.6117f, ck = 0.4869f, tol = 1.0e-12f;
  static double innov(std::mt19937_64& g) {
    // density proportional to exp(-|x sig|^8 / 2), by rejection
    std::uniform_real_distribution<double> t(-2.0, 2.0), u(0.0, 1.0);
    for (;;) {
      double y = t(g);
      if (u(g) < std::exp(-std::pow(std::fabs(y), 8.0) / 2.0)) return y / sig;
    }
  }
  static double dens(double x) {
    double f = ck * sig * std::exp(-std::pow(std::fabs(x * sig), 8.0) * 0.5);
    return f < tol ? tol : f;
  }
  static std::vector<double> point(std::mt19937_64& g) {
    std::uniform_real_distribution<double> a1(0.5, 1.5), a2(0.25, 0.65),
        b1(0.25, 0.75), b2(-1.5, -1.0), b3(0.25, 0.5);
    return {a1(g), a2(g), b1(g), b2(g), b3(g)};
  }
};

}  // namespace

TEST(PopfncCheck, ExponentialPowerSeries) { chk::check_group<grp>(40); }
