// Polynomial roots, the uniform random stream and the variate generators.
#include <cmath>

#include "internal.h"
#include "variates.h"

namespace est {

// ---------------------------------------------------------------- roots ----

// ------------------------------------------------------- uniform stream ----

namespace {
double r = 0.0;  // state of the stream; 0.0 until seeded
}

// r = remainder(r * 41475557, 1) in double precision, returned as a float.
// A seeding call sets r = seed (rounded to float) / 2^28 first and returns
// the first value of the new stream.
float sunif(int& iarg) {
  constexpr double factor = 41475557.0;
  constexpr double two28 = 268435456.0;
  if (iarg >= 0) {
    r = static_cast<double>(static_cast<float>(iarg)) / two28;
    iarg = -1;
  }
  double prod = r * factor;
  r = std::fmod(prod, 1.0);
  return static_cast<float>(r);
}

// ---------------------------------------------------- variate generators ----

namespace {

// The process-wide stream as a uniform source: every draw passes istrm on.
struct stream_source {
  int& istrm;
  float operator()() { return sunif(istrm); }
};

// The values kept between calls, one set per process.
gen::gamma_kept gamma_state;
gen::poiss_kept poiss_state;

}  // namespace

float sexpo(int& istrm) {
  stream_source u{istrm};
  return gen::sexpo(u);
}

float snorm(int& istrm) {
  stream_source u{istrm};
  return gen::snorm(u);
}

float sgamma(int& istrm, float alpha) {
  stream_source u{istrm};
  return gen::sgamma(u, alpha, gamma_state);
}

int kpoiss(int& istrm, float mu) {
  stream_source u{istrm};
  return gen::kpoiss(u, mu, poiss_state);
}

}  // namespace est
