// simdat: simulates the three shipped data sets.
//
//   simdat DIR     writes DIR/PELDAR.DAT, DIR/MUSKEN.DAT and DIR/TIRVOL.DAT
//
// Each file is a simulated ARMA(p,q) series x with
//   phi(B) x(t) = theta(B) sigma e(t),
//   phi(z) = 1 + a(1) z + ... + a(p) z^p,  theta(z) = 1 + b(1) z + ... + b(q) z^q,
// e(t) independent with mean 0 and variance 1, one number to a line in %.9g
// of the value rounded to single precision (so that it reads back to the same
// single-precision value).  Every autoregressive polynomial here has its roots
// outside the unit circle (checked below), so the series is filtered forwards
// from zeros and the first 1000 values are dropped.
//
//   file        n     p  q  a                    b                          sigma      e         seed
//   PELDAR.DAT  2000  2  3  1.3145, 0.43765      0.5225, -1.25025, 0.37125  0.9985     expow(8)  730117
//   MUSKEN.DAT  347   2  12 0, -0.026905         0 (lags 1-11), -0.702127   89.5       Laplace   582213
//   TIRVOL.DAT  800   1  1  -0.518295            -2.0165995                 0.9511635  t(4)      914409
//
// The coefficients are the midpoints of the close limits of the three
// close-limit runs and lie inside every run's limits; TIRVOL's moving-average
// root 1/2.0165995 lies inside the unit circle (non-invertible).
//
// Random numbers: std::mt19937_64 seeded with the seed above, a fresh engine
// per file; a uniform u in (0,1) is ((k >> 11) + 0.5) / 2^53 of one draw k.
// The unit-variance innovations from uniforms, in this order of draws:
//   t(4):     n = sqrt(-2 log u1) cos(2 pi u2); c = -2 (log u3 + log u4), a
//             chi-square with 4 degrees of freedom; e = n / sqrt(c / 4) / sqrt(2)
//   Laplace:  e = (log u1 - log u2) / sqrt(2)
//   expow(8): density proportional to exp(-|e s|^8 / 2) with
//             s = sqrt(2^(1/4) Gamma(3/8) / Gamma(1/8)); y = 5 u1 - 2.5 is
//             accepted when u2 < exp(-|y|^8 / 2) (pairs drawn until one is
//             accepted), and e = y / s
// All arithmetic is double precision with the C library's functions.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

enum class dens { tdist4, laplace, expow8 };

struct model {
  const char* file;
  int n;
  std::vector<double> a;  // a(1..p)
  std::vector<double> b;  // b(1..q)
  double sigma;
  dens d;
  std::uint64_t seed;
};

constexpr int burnin = 1000;
constexpr double pi = 3.14159265358979323846;

double unif(std::mt19937_64& g) {
  return (static_cast<double>(g() >> 11) + 0.5) * 0x1p-53;
}

double innov(dens d, std::mt19937_64& g) {
  switch (d) {
    case dens::tdist4: {
      double u1 = unif(g), u2 = unif(g), u3 = unif(g), u4 = unif(g);
      double nrm = std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * pi * u2);
      double chi = -2.0 * (std::log(u3) + std::log(u4));
      return nrm / std::sqrt(chi / 4.0) / std::sqrt(2.0);
    }
    case dens::laplace: {
      double u1 = unif(g), u2 = unif(g);
      return (std::log(u1) - std::log(u2)) / std::sqrt(2.0);
    }
    case dens::expow8: {
      const double s =
          std::sqrt(std::pow(2.0, 0.25) * std::tgamma(0.375) / std::tgamma(0.125));
      for (;;) {
        double y = 5.0 * unif(g) - 2.5;
        double u = unif(g);
        if (u < std::exp(-std::pow(std::fabs(y), 8.0) / 2.0)) return y / s;
      }
    }
  }
  return 0.0;
}

// True when every root of 1 + a(1) z + ... + a(p) z^p lies outside the unit
// circle (p at most 2 here).
bool causal(const std::vector<double>& a) {
  const int p = static_cast<int>(a.size());
  if (p == 0) return true;
  if (p == 1 || (p == 2 && a[1] == 0.0)) return std::fabs(a[0]) < 1.0;
  if (p == 2) {
    // Roots of a2 z^2 + a1 z + 1: their product is 1/a2.
    double a1 = a[0], a2 = a[1];
    double disc = a1 * a1 - 4.0 * a2;
    if (disc < 0.0) return std::fabs(a2) < 1.0;  // |z|^2 = 1/a2
    double r1 = (-a1 + std::sqrt(disc)) / (2.0 * a2);
    double r2 = (-a1 - std::sqrt(disc)) / (2.0 * a2);
    return std::fabs(r1) > 1.0 && std::fabs(r2) > 1.0;
  }
  return false;
}

bool simulate(const model& m, const std::string& dir) {
  if (!causal(m.a)) {
    std::fprintf(stderr, "simdat: %s: autoregressive roots not outside the unit circle\n",
                 m.file);
    return false;
  }
  std::mt19937_64 g(m.seed);
  const int p = static_cast<int>(m.a.size());
  const int q = static_cast<int>(m.b.size());
  const int total = burnin + m.n;
  std::vector<double> x(total, 0.0), e(total, 0.0);
  for (int t = 0; t < total; ++t) {
    e[t] = m.sigma * innov(m.d, g);
    double v = e[t];
    for (int k = 1; k <= q; ++k)
      if (t - k >= 0) v += m.b[k - 1] * e[t - k];
    for (int k = 1; k <= p; ++k)
      if (t - k >= 0) v -= m.a[k - 1] * x[t - k];
    x[t] = v;
  }
  const std::string path = dir + "/" + m.file;
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) {
    std::perror(path.c_str());
    return false;
  }
  for (int t = burnin; t < total; ++t)
    std::fprintf(f, "%.9g\n", static_cast<double>(static_cast<float>(x[t])));
  if (std::fclose(f) != 0) {
    std::perror(path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: simdat DIR\n");
    return 2;
  }
  std::vector<double> b2(12, 0.0);
  b2[11] = -0.702127;
  const model models[] = {
      {"PELDAR.DAT", 2000, {1.3145, 0.43765}, {0.5225, -1.25025, 0.37125}, 0.9985,
       dens::expow8, 730117},
      {"MUSKEN.DAT", 347, {0.0, -0.026905}, b2, 89.5, dens::laplace, 582213},
      {"TIRVOL.DAT", 800, {-0.518295}, {-2.0165995}, 0.9511635, dens::tdist4,
       914409},
  };
  for (const model& m : models)
    if (!simulate(m, argv[1])) return 1;
  return 0;
}
