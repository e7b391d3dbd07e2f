// Helpers shared by the density tests: bit patterns, and the evenness of a
// density over many arguments.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include "ngmle.h"

inline std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// dnsity(-x) and dnsity(x) have the same bits: over random bit patterns
// (every finite magnitude, subnormals included) and over uniform arguments
// in the range where residuals lie.
inline void expect_even_everywhere() {
  std::mt19937 gen(20240611u);
  std::uniform_int_distribution<std::uint32_t> pattern(0u, 0x7F7FFFFFu);
  std::uniform_real_distribution<float> typical(0.0f, 12.0f);
  int failures = 0;
  for (int k = 0; k < 200000 && failures < 5; ++k) {
    float x = k % 2 ? std::bit_cast<float>(pattern(gen)) : typical(gen);
    if (bits(dnsity(x)) != bits(dnsity(-x))) {
      ++failures;
      ADD_FAILURE() << "dnsity not even at " << std::hexfloat << x;
    }
  }
  EXPECT_EQ(bits(dnsity(INFINITY)), bits(dnsity(-INFINITY)));
  EXPECT_EQ(bits(dnsity(0.0f)), bits(dnsity(-0.0f)));
}

// |dnsity(x) - f(x)| within rel of f(x), for a reference f in double.
template <class F>
void expect_close_to(F f, double rel) {
  for (double x = -6.0; x <= 6.0; x += 0.0625) {
    double want = f(x);
    EXPECT_NEAR(dnsity(static_cast<float>(x)), want, rel * want) << x;
  }
}
