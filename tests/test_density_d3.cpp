// Exponential power density with exponent 8 at unit variance, floored.
#include "density_checks.h"

namespace dns3 {
// Declared by hand so that the tests can read the stored bits and use tol itself as the expected
// floor; the names must match the definitions or the test does not link.
extern const float zexp, sig, ck, tol;
}

TEST(Density3, StoredConstants) {
  EXPECT_EQ(bits(dns3::zexp), 0x41000000u);
  EXPECT_EQ(bits(dns3::sig), 0x3F1C985Fu);
  EXPECT_EQ(bits(dns3::ck), 0x3EF94AF5u);
  EXPECT_EQ(bits(dns3::tol), 0x2B8CBCCCu);
}

TEST(Density3, ValueAtZeroIsTheProductOfTheConstants) {
  EXPECT_EQ(bits(dnsity(0.0f)), 0x3E987E0Eu);  // ck * sig = 0.29783672
  EXPECT_EQ(bits(dnsity(-0.0f)), 0x3E987E0Eu);
}

TEST(Density3, FollowsTheFormula) {
  // The power of |x*sig| is that of a real exponent; below the floor.
  for (double x = -2.5; x <= 2.5; x += 0.03125) {
    double t = std::fabs(x * 0.6116999984);
    double want = 0.4869000018 * 0.6116999984 * std::exp(-std::pow(t, 8.0) / 2);
    EXPECT_NEAR(dnsity(static_cast<float>(x)), want, 1e-5 * want) << x;
  }
}

// The floor takes over where 0.29784*exp(-t^8/2) falls to tol, about 1e-12: t^8 is then about
// 52.84, t about 1.642, and |x| = t/0.6117 about 2.6843, between the cases 2.684 and 2.69.
TEST(Density3, FlooredAtTolBeyondAbout2p684) {
  const struct {
    float x;
    bool floor;
  } cases[] = {{2.5f, false},  {2.68f, false}, {2.684f, false},
               {2.69f, true},  {3.0f, true},   {1.0e5f, true},
               {3.0e38f, true}, {INFINITY, true}};
  for (const auto& c : cases) {
    for (float x : {c.x, -c.x}) {
      float f = dnsity(x);
      if (c.floor) {
        EXPECT_EQ(bits(f), bits(dns3::tol)) << x;
      } else {
        EXPECT_GT(f, dns3::tol) << x;
      }
    }
  }
}

// NaN compares false with tol, so the way the floor is written decides whether NaN survives it.
TEST(Density3, NaNIsNotFloored) {
  EXPECT_TRUE(std::isnan(dnsity(NAN)));
  EXPECT_TRUE(std::isnan(dnsity(-NAN)));
}

TEST(Density3, EvenBitForBit) { expect_even_everywhere(); }
