// Roots of real polynomials through the companion matrix and the
// double-shift QR eigenvalue routine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "internal.h"

using est::cfloat;
using est::rpqr79;

namespace {

const cfloat sentinel(-7.25f, 3.5f);

}  // namespace

TEST(Roots, DegreeZeroWritesNothing) {
  const float rcoeff[] = {4.0f};
  cfloat zroot[1] = {sentinel};
  float rqwork[1] = {9.0f};
  int ierr = -1;
  rpqr79(0, rcoeff, zroot, ierr, rqwork);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(zroot[0], sentinel);
  EXPECT_EQ(rqwork[0], 9.0f);
}

TEST(Roots, DegreeOneIsATrueDivision) {
  struct Case {
    float a, b, root;
  };
  const Case cases[] = {
      {2.0f, 1.0f, -0.5f},
      {3.0f, -1.0f, 1.0f / 3.0f},  // quotient, not 1.0 * (1/3)
      {-4.0f, 2.0f, 0.5f},
  };
  for (const Case& c : cases) {
    const float rcoeff[] = {c.a, c.b};
    cfloat zroot[1] = {sentinel};
    float rqwork[3] = {9.0f, 9.0f, 9.0f};
    int ierr = -1;
    rpqr79(1, rcoeff, zroot, ierr, rqwork);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(zroot[0].real(), c.root) << c.a << " " << c.b;
    EXPECT_EQ(zroot[0].imag(), 0.0f);
    EXPECT_EQ(rqwork[0], 9.0f);  // work array untouched
  }
}

TEST(Roots, RejectedInputLeavesRootsUntouched) {
  struct Case {
    int ndeg;
    float lead;
    int ierr;
  };
  const Case cases[] = {
      {2, 0.0f, 2}, {2, -0.0f, 2}, {0, 0.0f, 2}, {1, -0.0f, 2},
      {-1, 0.0f, 2},  // the zero lead is tested before the degree
      {-1, 1.0f, 3}, {-5, -2.0f, 3},
  };
  for (const Case& c : cases) {
    const float rcoeff[] = {c.lead, 1.0f, 1.0f};
    cfloat zroot[2] = {sentinel, sentinel};
    float rqwork[8] = {};
    int ierr = -1;
    rpqr79(c.ndeg, rcoeff, zroot, ierr, rqwork);
    EXPECT_EQ(ierr, c.ierr) << c.ndeg << " " << c.lead;
    EXPECT_EQ(zroot[0], sentinel);
    EXPECT_EQ(zroot[1], sentinel);
  }
}

TEST(Roots, RealPairInStorageOrder) {
  const float rcoeff[] = {1.0f, -3.0f, 2.0f};
  cfloat zroot[2];
  float rqwork[8];
  int ierr = -1;
  rpqr79(2, rcoeff, zroot, ierr, rqwork);
  ASSERT_EQ(ierr, 0);
  EXPECT_EQ(zroot[0], cfloat(2.0f, 0.0f));
  EXPECT_EQ(zroot[1], cfloat(1.0f, 0.0f));
}

TEST(Roots, ComplexPairPositiveImaginaryFirst) {
  const float rcoeff[] = {2.0f, 3.0f, 4.0f};
  cfloat zroot[2];
  float rqwork[8];
  int ierr = -1;
  rpqr79(2, rcoeff, zroot, ierr, rqwork);
  ASSERT_EQ(ierr, 0);
  EXPECT_EQ(zroot[0].real(), -0.75f);
  EXPECT_EQ(zroot[1].real(), -0.75f);
  EXPECT_FLOAT_EQ(zroot[0].imag(), 1.19895792f);
  EXPECT_EQ(zroot[1].imag(), -zroot[0].imag());
}

// A 2 x 2 companion matrix deflates without a QR step, so the work array
// still shows the matrix (column by column) next to the eigenvalues.  The
// first row is each coefficient times the rounded reciprocal of the leading
// one: 5.0 * (1/3.0) gives -1.66666675 where 5.0/3.0 would give -1.66666663.
TEST(Roots, CompanionMatrixAndWorkLayout) {
  struct Case {
    float rcoeff[3];
    float work[8];  // h11 h21 h12 h22, real parts, imaginary parts
  };
  const float im = ::sqrtf(1.4375f);
  const Case cases[] = {
      {{1.0f, -3.0f, 2.0f}, {3.0f, 1.0f, -2.0f, 0.0f, 2.0f, 1.0f, 0.0f, 0.0f}},
      {{2.0f, 3.0f, 4.0f},
       {-1.5f, 1.0f, -2.0f, 0.0f, -0.75f, -0.75f, im, -im}},
      {{3.0f, 5.0f, 0.0f},
       {-1.66666675f, 1.0f, 0.0f, 0.0f, -1.66666675f, 0.0f, 0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    cfloat zroot[2];
    float rqwork[8];
    std::fill(rqwork, rqwork + 8, 9.0f);
    int ierr = -1;
    rpqr79(2, c.rcoeff, zroot, ierr, rqwork);
    ASSERT_EQ(ierr, 0);
    for (int k = 0; k < 8; ++k)
      EXPECT_EQ(rqwork[k], c.work[k]) << c.rcoeff[1] << " element " << k + 1;
    EXPECT_EQ(zroot[0], cfloat(c.work[4], c.work[6]));
    EXPECT_EQ(zroot[1], cfloat(c.work[5], c.work[7]));
  }
  EXPECT_NE(-1.66666675f, -(5.0f / 3.0f));
}
