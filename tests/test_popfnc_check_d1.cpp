// The objective against a double-precision evaluation: an ARMA(1,1) series
// of 800 values with t(4) innovations, points in wide limits.
#include "popfnc_check.inc"

namespace {

struct grp {
  static constexpr int nx = 800, p = 1, q = 1;
  static constexpr double truth[] = {-0.5183, -2.0166};
  static constexpr double sigma = 0.951163, sigmin = 0.5, sigmax = 2.0;
  static double innov(std::mt19937_64& g) {
    std::student_t_distribution<double> t4(4.0);
    return t4(g) / std::sqrt(2.0);
  }
  static double dens(double x) { return 3.0 * std::pow(x * x + 2.0, -2.5); }
  static std::vector<double> point(std::mt19937_64& g) {
    std::uniform_real_distribution<double> a(-3.0, -0.01), b(-3.0, -0.02);
    return {a(g), b(g)};
  }
};

}  // namespace

TEST(PopfncCheck, StudentSeries) { chk::check_group<grp>(40); }
