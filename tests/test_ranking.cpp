// Double-ended selection ranking.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "internal.h"

using est::rmxmin;
using est::sortit;

namespace {
// Checks est::sortit, which ranks values by rearranging a list of 1-based indexes, and
// est::rmxmin, which finds the extremes of a window of that list. A pass moves the index of the
// largest value to the front of the window and that of the smallest to its end, then the window
// shrinks by one on both sides. The values themselves stay in place: ranked() starts from the
// identity order and returns the rearranged indexes.
const float qnan = std::nanf("");

std::vector<int> ranked(const std::vector<float>& val, int nsort) {
  std::vector<int> ir(val.size());
  std::iota(ir.begin(), ir.end(), 1);
  sortit(val.data(), ir.data(), static_cast<int>(val.size()), nsort);
  return ir;
}
}  // namespace

TEST(Sortit, SmallCases) {
  struct Case {
    const char* what;
    std::vector<float> val;
    int nsort;
    std::vector<int> irank;
  };
  // In {0, 5, 4, 9} the swap that brings index 4 to the front carries the smallest, index 1, to
  // the end; the second swap has to allow for that or it would undo the first. A NaN at the front
  // of a window counts as both extremes, so front and end trade places: {NaN, 4, 7, 1} gives 4, 2,
  // 3, 1 and then 4, 3, 2, 1.
  const Case cases[] = {
      {"NaN met at the front of pass 2", {5, qnan, 3, 9, 1, 2}, 6,
       {4, 6, 1, 3, 2, 5}},
      {"NaN at the front of pass 1", {qnan, 4, 7, 1}, 4, {4, 3, 2, 1}},
      {"equal values reversed", {2, 2, 2, 2, 2, 2}, 6, {6, 5, 4, 3, 2, 1}},
      {"equal values, odd n", {2, 2, 2, 2, 2}, 5, {5, 4, 3, 2, 1}},
      {"odd n: middle value in the middle", {4, 1, 5, 3, 2}, 5,
       {3, 1, 4, 5, 2}},
      {"two equal largest: earlier first", {1, 8, 3, 8, 0}, 5,
       {2, 4, 3, 1, 5}},
      {"infinities", {-INFINITY, 0, INFINITY, 2}, 2, {3, 4, 2, 1}},
      {"min at front, max at end", {0, 5, 4, 9}, 2, {4, 2, 3, 1}},
      {"one pass only", {3, 1, 2, 0, 6, 5}, 1, {5, 2, 3, 6, 1, 4}},
      {"nsort 0: unchanged", {1, 2, 3}, 0, {1, 2, 3}},
      {"nsort negative: unchanged", {1, 2, 3}, -4, {1, 2, 3}},
      {"n 1: unchanged", {7}, 1, {1}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ranked(c.val, c.nsort), c.irank) << c.what;
}

TEST(Sortit, PassCountsOnEqualValues) {
  // Every pass over equal values trades the front and end of its window, so
  // the reversed positions show how many passes ran.
  struct Case {
    // At most n / 2 passes run: 5 values with nsort 5 take 2, and the middle one is untouched.
    int n, nsort, passes;
  } const cases[] = {{100, 20, 20}, {100, 100, 50}, {100, 50, 50},
                     {5, 5, 2},     {7, 2, 2},      {2, 9, 1}};
  for (const Case& c : cases) {
    std::vector<float> val(c.n, 1.5f);
    std::vector<int> ir = ranked(val, c.nsort);
    for (int p = 1; p <= c.n; ++p) {
      int want = p;
      // Two passes over 7 equal values leave 7, 6, 3, 4, 5, 2, 1.
      if (p <= c.passes || p > c.n - c.passes) want = c.n + 1 - p;
      EXPECT_EQ(ir[p - 1], want) << c.n << " " << c.nsort << " pos " << p;
    }
  }
}

TEST(Sortit, PartialRankingOrdersBothEnds) {
  // A permutation of distinct values 0..99: 20 passes put the 20 largest in
  // descending order in front and the 20 smallest in descending order at
  // the end.
  const int n = 100;
  std::vector<float> val(n);
  // 37 shares no factor with 100, so each value from 0 to 99 occurs once.
  for (int i = 0; i < n; ++i) val[i] = static_cast<float>((i * 37 + 11) % n);
  std::vector<int> ir = ranked(val, 20);
  for (int p = 1; p <= 20; ++p)
    EXPECT_EQ(val[ir[p - 1] - 1], static_cast<float>(n - p)) << p;
  for (int p = n - 19; p <= n; ++p)
    EXPECT_EQ(val[ir[p - 1] - 1], static_cast<float>(n - p)) << p;
  // The swaps must neither lose nor repeat an index.
  std::vector<int> sorted(ir);
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < n; ++i) ASSERT_EQ(sorted[i], i + 1);

  std::vector<int> full = ranked(val, n);
  for (int p = 1; p <= n; ++p)
    EXPECT_EQ(val[full[p - 1] - 1], static_cast<float>(n - p)) << p;
}

TEST(Rmxmin, Window) {
  struct Case {
    const char* what;
    std::vector<float> val;
    std::vector<int> irank;
    int ifront, imax, imin;
  };
  // The window runs from ifront to n + 1 - ifront, and the results are positions in irank, not
  // indexes into val: the order 3, 4, 1, 2 reads the values 1, 4, 3, 9, so the maximum is at 4 and
  // the minimum at 1.
  const Case cases[] = {
      {"whole range", {3, 9, 1, 4}, {1, 2, 3, 4}, 1, 2, 3},
      {"through irank", {3, 9, 1, 4}, {3, 4, 1, 2}, 1, 4, 1},
      {"inner window ignores the ends", {0, 5, 6, 7, 100}, {1, 2, 3, 4, 5},
       2, 4, 2},
      {"ties: earliest position", {2, 5, 0, 5, 0}, {1, 2, 3, 4, 5}, 1, 2, 3},
      {"NaN inside never chosen", {2, qnan, 1, 3}, {1, 2, 3, 4}, 1, 4, 3},
      {"NaN at the front", {qnan, 5, -5}, {1, 2, 3}, 1, 1, 1},
  };
  for (const Case& c : cases) {
    int imax = -9, imin = -9;
    rmxmin(c.val.data(), c.irank.data(), static_cast<int>(c.val.size()),
           c.ifront, imax, imin);
    EXPECT_EQ(imax, c.imax) << c.what;
    EXPECT_EQ(imin, c.imin) << c.what;
  }
}
