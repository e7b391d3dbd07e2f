// Genetic operators: crossover, copy-and-mutate, duplicate renewal, and the
// random pairing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "draws.h"
#include "searchwork.h"

using est::ixrand;

namespace {
const float qnan = std::nanf("");

// Counts evaluations; the value is the sum of the coordinates.
struct Counter {
  int n = 0;
  // Summing from the first coordinate upward fixes the rounding, so the tests can compare stored
  // values exactly with sums written in the same order.
  float operator()(const float* x, int m) {
    ++n;
    float s = 0.0f;
    for (int i = 0; i < m; ++i) s = s + x[i];
    return s;
  }
};

// A population of npop members with icoeff parameters, ranked 1..npop.
struct Pop {
  int npop, icoeff;
  std::vector<float> limits, popmat, popval;
  std::vector<int> irank, idupl, nlevel, nbits;
  std::vector<float> x1, x2;
  // Each parameter gets 32768 = 2^15 steps between its limits, hence 15 code bits. The ranks start
  // as 1..npop whatever the values, so the operators under test have to do the ranking themselves.
  Pop(int np, int ic, std::vector<float> lim)
      : npop(np), icoeff(ic), limits(std::move(lim)), popmat(np * ic),
        popval(np), irank(np), idupl(np), nlevel(ic, 32768), nbits(ic, 15),
        x1(ic), x2(ic) {
    std::iota(irank.begin(), irank.end(), 1);
  }
  // Parameter i and member m both count from 1, and a member's parameters lie next to each other.
  // With icoeff = 2, parameter 2 of member 3 is element 1 + 2*2 = 5.
  float& at(int i, int m) { return popmat[(i - 1) + (m - 1) * icoeff]; }
  std::vector<float> col(int m) {
    return {popmat.begin() + (m - 1) * icoeff, popmat.begin() + m * icoeff};
  }
  // Gives the member number at rank position p, where position 1 is the largest value. Members
  // stay in their columns; ranking only reorders these numbers.
  int rank(int p) const { return irank[p - 1]; }
};
}  // namespace

TEST(Ranmat, ShufflesFromAllLeadingPositions) {
  int irank[5] = {1, 2, 3, 4, 5};
  draws::reseed(77);
  est::ranmat(5, 0, irank);
  EXPECT_EQ(draws::since(77), 0);
  EXPECT_EQ(std::vector<int>(irank, irank + 5), (std::vector<int>{1, 2, 3, 4, 5}));

  draws::reseed(77);
  // Shuffling a single position changes nothing but still uses up one draw, which shifts the
  // random numbers that follow.
  est::ranmat(5, 1, irank);
  EXPECT_EQ(draws::since(77), 1);
  EXPECT_EQ(std::vector<int>(irank, irank + 5), (std::vector<int>{1, 2, 3, 4, 5}));

  // Draws 3, 3, 1: the last one exchanges position 3 with position 1, which
  // a shuffle drawing only from i..m could not do.
  int seed = draws::seedWhere(
      [] { return ixrand(1, 3) == 3 && ixrand(1, 3) == 3 && ixrand(1, 3) == 1; });
  draws::reseed(seed);
  est::ranmat(5, 3, irank);
  // Starting from 1,2,3, exchanging position 1 with 3 gives 3,2,1, position 2 with 3 gives 3,1,2,
  // and position 3 with 1 gives 2,1,3. Positions past the third are untouched.
  EXPECT_EQ(std::vector<int>(irank, irank + 5), (std::vector<int>{2, 1, 3, 4, 5}));
  EXPECT_EQ(draws::since(seed), 3);
}

// Crossing swaps the low bits of the two parents' codes. With 4 bits, 12345 ends in 9 and 678 in
// 6, so the children become 12345-9+6 = 12342 and 678-6+9 = 681.
TEST(Propop, CrossoverExamples) {
  // Parameter 2 is crossed with a chosen number of code bits; parameter 1
  // shows that the children keep their parents' values elsewhere.
  const float lo9 = -0.9f, hi9 = 0.9f;
  struct Case {
    const char* what;
    float b, c, a1, a2;
    int sparm;
    float ch1, ch2;
  } const cases[] = {
      {"low 4 bits exchanged", 0, 1, 12345 / 32768.0f, 678 / 32768.0f, 4,
       12342 / 32768.0f, 681 / 32768.0f},
      {"parent at the upper limit", 0, 1, 1.0f, 5 / 32768.0f, 3,
       1.000152587890625f, 0.0f},
      {"rounded positions", lo9, hi9, grid(lo9, hi9, 2), grid(lo9, hi9, 6), 3,
       grid(lo9, hi9, 6), grid(lo9, hi9, 1)},
      {"equal limits", 0.3f, 0.3f, 0.3f, 0.3f, 5, 0.3f, 0.3f},
      {"all 15 bits", 0, 1, 12345 / 32768.0f, 678 / 32768.0f, 15,
       678 / 32768.0f, 12345 / 32768.0f},
      // Codes 15394 and 8139, 11 bits: parent 1's position rounds below
      // 15394, so child 2 gets code 7201, not the 7202 of an exact exchange.
      {"rounded position, inexact width", -3.0f, -0.01f,
       grid(-3.0f, -0.01f, 15394), grid(-3.0f, -0.01f, 8139), 11,
       grid(-3.0f, -0.01f, 16331), grid(-3.0f, -0.01f, 7201)},
  };
  for (const Case& k : cases) {
    Pop p(4, 2, {0, 1, k.b, k.c});
    const float other[] = {0.11f, 0.22f, 0.33f, 0.44f};
    for (int m = 1; m <= 4; ++m) p.at(1, m) = other[m - 1];
    p.at(2, 1) = k.a1;
    p.at(2, 2) = k.a2;
    p.at(2, 3) = p.at(2, 4) = 0.5f;
    p.popval = {4, 3, 2, 1};
    // Pairing that keeps member 1 first, parameter 2, the wanted bit count.
    int sparm = k.sparm;
    int seed = draws::seedWhere([sparm] {
      int r1 = ixrand(1, 2), r2 = ixrand(1, 2);
      return !(r1 == 2 && r2 == 2) && ixrand(1, 2) == 2 && ixrand(1, 15) == sparm;
    });
    draws::reseed(seed);
    Counter fn;
    // With four members and two of them replaced, members 1 and 2 are the parents and the children
    // overwrite members 3 and 4.
    est::propop(4, 2, 2, p.limits.data(), p.nlevel.data(), p.nbits.data(),
                p.popmat.data(), p.popval.data(), p.irank.data(), p.x1.data(),
                p.x2.data(), fn);
    // Two draws go to the pairing of the best two, one picks the parameter and one the number of
    // bits.
    EXPECT_EQ(draws::since(seed), 4) << k.what;
    EXPECT_EQ(fn.n, 2) << k.what;
    EXPECT_EQ(p.col(3), (std::vector<float>{0.11f, k.ch1})) << k.what;
    EXPECT_EQ(p.col(4), (std::vector<float>{0.22f, k.ch2})) << k.what;
    EXPECT_EQ(p.col(1), (std::vector<float>{0.11f, k.a1})) << k.what;
    EXPECT_EQ(p.col(2), (std::vector<float>{0.22f, k.a2})) << k.what;
    EXPECT_EQ(p.popval[2], 0.11f + k.ch1) << k.what;
    EXPECT_EQ(p.popval[3], 0.22f + k.ch2) << k.what;
  }
  EXPECT_NEAR(grid(lo9, hi9, 2), -0.899890125, 1e-9);
  EXPECT_NEAR(grid(lo9, hi9, 6), -0.899670362, 1e-9);
  EXPECT_NEAR(grid(lo9, hi9, 1), -0.899945021, 1e-9);
}

TEST(Propop, ReplacesTheWorstAndKeepsTheBest) {
  Pop p(100, 3, {-1, 1, 0, 2, 5, 5});
  for (int m = 1; m <= 100; ++m)
    for (int i = 1; i <= 3; ++i)
      p.at(i, m) = grid(p.limits[2 * i - 2], p.limits[2 * i - 1], (m * 331 * i) % 32769);
  // As 37 and 100 share no factor, the values are 0 to 99 with no ties, so the worst 20 members
  // are exactly those with a value below 20.
  for (int m = 1; m <= 100; ++m) p.popval[m - 1] = static_cast<float>((m * 37) % 100);
  std::vector<float> before = p.popmat;
  std::vector<float> val0 = p.popval;
  draws::reseed(4242);
  Counter fn;
  est::propop(100, 3, 20, p.limits.data(), p.nlevel.data(), p.nbits.data(),
              p.popmat.data(), p.popval.data(), p.irank.data(), p.x1.data(),
              p.x2.data(), fn);
  // 20 draws shuffle the parents, then each of the 10 pairs draws a parameter and a bit count: 20
  // + 10*2 = 40.
  EXPECT_EQ(draws::since(4242), 40);
  EXPECT_EQ(fn.n, 20);
  int replaced = 0;
  for (int m = 1; m <= 100; ++m) {
    bool worst = val0[m - 1] < 20.0f;
    std::vector<float> b(before.begin() + (m - 1) * 3, before.begin() + m * 3);
    if (worst) {
      ++replaced;
      EXPECT_EQ(p.at(3, m), 5.0f);  // the held parameter stays held
    } else {
      EXPECT_EQ(p.col(m), b) << m;
      EXPECT_EQ(p.popval[m - 1], val0[m - 1]) << m;
    }
  }
  EXPECT_EQ(replaced, 20);
  // The worst 20 rank positions name exactly the replaced members.
  for (int pos = 81; pos <= 100; ++pos) EXPECT_LT(val0[p.rank(pos) - 1], 20.0f);
}

TEST(Parmut, CopiesTheLastOfTheBestWithOneParameterRedrawn) {
  Pop p(100, 3, {-1, 1, 0, 2, -4, 4});
  for (int m = 1; m <= 100; ++m)
    for (int i = 1; i <= 3; ++i)
      p.at(i, m) = grid(p.limits[2 * i - 2], p.limits[2 * i - 1], (m * 97 + i * 5001) % 32769);
  for (int m = 1; m <= 100; ++m) p.popval[m - 1] = static_cast<float>((m * 37) % 100);
  std::vector<float> before = p.popmat;
  const int seed = 999;
  draws::reseed(seed);
  // Skips the 20 draws that parmut spends on shuffling the best 20, so that the next draws are the
  // ones used for the mutations.
  for (int k = 0; k < 20; ++k) ixrand(1, 20);
  int par[2], code[2];
  // Each mutation draws its parameter first and its new code second, and finishes before the next
  // begins; drawing both parameters first would pair the numbers differently.
  for (int j = 0; j < 2; ++j) {
    par[j] = ixrand(1, 3);
    code[j] = ixrand(0, 32768);
  }
  draws::reseed(seed);
  Counter fn;
  est::parmut(100, 3, 20, 2, p.limits.data(), p.nlevel.data(), p.popmat.data(),
              p.popval.data(), p.irank.data(), p.x1.data(), fn);
  EXPECT_EQ(draws::since(seed), 24);
  EXPECT_EQ(fn.n, 2);
  for (int j = 0; j < 2; ++j) {
    // Of the shuffled best 20, positions 19 and 20 are copied to the worst positions 99 and 100.
    // Reading irank after the call is needed, since ranking and shuffling both change it.
    int src = p.rank(19 + j), dst = p.rank(99 + j);
    std::vector<float> want(before.begin() + (src - 1) * 3, before.begin() + src * 3);
    EXPECT_EQ(p.col(src), want);
    int i = par[j];
    want[i - 1] = grid(p.limits[2 * i - 2], p.limits[2 * i - 1], code[j]);
    EXPECT_EQ(p.col(dst), want);
    EXPECT_EQ(p.popval[dst - 1], (want[0] + want[1]) + want[2]);
  }
  // All other positions must keep their coordinates, the copied sources at 19 and 20 among them.
  for (int pos = 1; pos <= 98; ++pos) {
    int m = p.rank(pos);
    std::vector<float> b(before.begin() + (m - 1) * 3, before.begin() + m * 3);
    EXPECT_EQ(p.col(m), b) << pos;
  }
}

// Each of positions 2 to 6 is compared with the position just above it. In a run of equal values
// at 3, 4 and 5 the first stays and the other two are renewed; equal values at 7 to 9 lie outside
// the best six. NaN equals nothing, itself included, so it is not flagged.
TEST(Dupmut, FlagsMembersEqualToTheOneRankedAbove) {
  struct Case {
    const char* what;
    std::vector<float> val;  // of members 1..12
    std::vector<int> flagged;  // rank positions
  };
  const Case cases[] = {
      {"positions 3, 4, 5 equal", {10, 9, 8, 8, 8, 5, 4, 3, 2, 1, 0, -1}, {4, 5}},
      {"positions 1 and 2 equal", {10, 10, 8, 7, 6, 5, 4, 3, 2, 1, 0, -1}, {2}},
      {"no equal neighbours", {10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, -1}, {}},
      {"NaN never flagged", {qnan, qnan, 9, 8, 7, 6, 5, 4, 3, 2, qnan, qnan}, {}},
      {"equal below the best nprop ignored", {10, 9, 8, 7, 6, 5, 4, 4, 4, 1, 0, -1}, {}},
  };
  for (const Case& c : cases) {
    Pop p(12, 2, {0, 1, -2, 2});
    for (int m = 1; m <= 12; ++m) {
      p.at(1, m) = 0.01f * m;
      p.at(2, m) = -0.01f * m;
    }
    p.popval = c.val;
    p.idupl.assign(12, 0);
    std::vector<float> before = p.popmat;
    draws::reseed(31);
    Counter fn;
    est::dupmut(12, 2, 6, p.limits.data(), p.nlevel.data(), p.popmat.data(),
                p.popval.data(), p.irank.data(), p.x1.data(), p.idupl.data(), fn);
    size_t nf = c.flagged.size();
    EXPECT_EQ(fn.n, static_cast<int>(nf)) << c.what;
    // A flagged member has both of its parameters redrawn, one draw each; with nothing flagged the
    // random sequence does not move.
    EXPECT_EQ(draws::since(31), static_cast<long>(2 * nf)) << c.what;
    EXPECT_EQ(p.idupl[0], 0) << c.what;
    for (int pos = 2; pos <= 6; ++pos) {
      bool f = std::find(c.flagged.begin(), c.flagged.end(), pos) != c.flagged.end();
      // idupl is indexed by rank position but holds the member number, with 0 for a position that
      // is not a duplicate.
      EXPECT_EQ(p.idupl[pos - 1], f ? p.rank(pos) : 0) << c.what << " pos " << pos;
    }
    for (int pos = 1; pos <= 12; ++pos) {
      int m = p.rank(pos);
      bool f = std::find(c.flagged.begin(), c.flagged.end(), pos) != c.flagged.end();
      if (f) {
        // A renewed member must also get a fresh value, or the ranking would go on using that of
        // its old coordinates.
        EXPECT_EQ(p.popval[m - 1], p.at(1, m) + p.at(2, m)) << c.what;
      } else {
        std::vector<float> b(before.begin() + (m - 1) * 2, before.begin() + m * 2);
        EXPECT_EQ(p.col(m), b) << c.what << " pos " << pos;
      }
    }
  }
}

TEST(Dupmut, DrawsParameterByParameter) {
  Pop p(12, 2, {0, 1, -2, 2});
  p.popval = {10, 9, 8, 8, 8, 5, 4, 3, 2, 1, 0, -1};
  const int seed = 5150;
  draws::reseed(seed);
  int c[4];
  // The outer loop runs over parameters and the inner one over the flagged members: draws 1 and 2
  // set parameter 1 of positions 4 and 5, draws 3 and 4 set parameter 2. Swapping the loops would
  // give other results for the same seed.
  for (int& v : c) v = ixrand(0, 32768);
  draws::reseed(seed);
  Counter fn;
  est::dupmut(12, 2, 6, p.limits.data(), p.nlevel.data(), p.popmat.data(),
              p.popval.data(), p.irank.data(), p.x1.data(), p.idupl.data(), fn);
  int a = p.rank(4), b = p.rank(5);
  EXPECT_EQ(p.at(1, a), grid(0, 1, c[0]));
  EXPECT_EQ(p.at(1, b), grid(0, 1, c[1]));
  EXPECT_EQ(p.at(2, a), grid(-2, 2, c[2]));
  EXPECT_EQ(p.at(2, b), grid(-2, 2, c[3]));
  EXPECT_EQ(fn.n, 2);
}
