// The run programs' input and output: field writers, layouts, the report and
// residual files, the free-form reader, and the steps of one run around a
// stand-in for the estimation entry.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "runio.h"

using namespace runs;

namespace {

// Copying the four bytes gives the float with exactly this bit pattern, with no numeric
// conversion: bits(1) is the smallest subnormal, about 1.4e-45, while a cast of 1 would give 1.0.
float bits(std::uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
// The inverse of bits. Comparing patterns instead of floats tells -0.0 (0x80000000) from 0.0,
// which compare equal as numbers.
std::uint32_t bitsof(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
const float inf = std::numeric_limits<float>::infinity();
const float qnan = std::numeric_limits<float>::quiet_NaN();

// The string starts empty, so a test compares just the records that putlst wrote for this one
// list, line feeds included.
std::string lst(layout lay, const std::vector<value>& v) {
  std::string s;
  putlst(s, lay, v.data(), static_cast<int>(v.size()));
  return s;
}
// The values 1.0 to m are all different, so a value that is dropped, repeated or put in the wrong
// record changes the text.
std::vector<value> reals(int m) {
  std::vector<value> v;
  for (int k = 1; k <= m; ++k) v.push_back(fval(static_cast<float>(k)));
  return v;
}
// Lengths leave out the line feed. An empty string gives an empty list, while a lone line feed
// gives {0}, so "no record" and "one empty record" stay distinct for the callers.
std::vector<std::size_t> reclens(const std::string& s) {
  std::vector<std::size_t> n;
  std::size_t b = 0;
  for (std::size_t e; (e = s.find('\n', b)) != std::string::npos; b = e + 1)
    n.push_back(e - b);
  // After the loop b stands just past the last line feed. It equals the size only when the text
  // ends with a complete record.
  EXPECT_EQ(b, s.size()) << "text after the last line feed";
  return n;
}

}  // namespace

// ---------------------------------------------------------- field writers ----

TEST(Fields, Integer) {
  // The width counts the minus sign: -99 fills three places, while -100 needs four and turns the
  // whole field into asterisks. A number that does not fit is not cut or widened.
  struct {
    int v, w;
    const char* text;
  } cases[] = {
      {2000, 6, "  2000"}, {0, 3, "  0"},         {-5, 3, " -5"},
      {-99, 3, "-99"},     {-100, 3, "***"},      {1000, 3, "***"},
      {9999, 4, "9999"},   {10000, 4, "****"},    {INT_MIN, 6, "******"},
      {INT_MAX, 6, "******"},
  };
  for (auto& c : cases) EXPECT_EQ(fmti(c.v, c.w), c.text) << c.v;
}

// Six decimals and the point take 7 of the 13 places, leaving 6 for the sign and whole digits. So
// 999999.9375 just fits, and so does -99999.99, but -100000.0 would need 14 characters and gives
// asterisks.
TEST(Fields, FixedF136) {
  struct {
    float v;
    const char* text;
  } cases[] = {
      {2.0f, "     2.000000"},
      {-0.01f, "    -0.010000"},  // -0.0099999998
      {0.0f, "     0.000000"},
      {-0.0f, "    -0.000000"},
      {-1.0e-9f, "    -0.000000"},  // rounds to zero, keeps its sign
      {4.9e-7f, "     0.000000"},
      {5.1e-7f, "     0.000001"},
      {0.5078125f, "     0.507812"},  // exact halfway cases: to even
      {0.5234375f, "     0.523438"},
      {-0.5078125f, "    -0.507812"},
      {123.456f, "   123.456001"},  // exact binary value 123.45600128...
      {999999.9375f, "999999.937500"},  // largest value below 10^6
      {999999.99f, "*************"},    // is 1000000.0 in single precision
      {1.0e6f, "*************"},
      {-99999.99f, "-99999.992188"},
      {-100000.0f, "*************"},
      {3.0e38f, "*************"},
      {qnan, "          NaN"},
      {inf, "     Infinity"},
      {-inf, "    -Infinity"},
  };
  for (auto& c : cases) {
    // The text is checked first and then the width by itself. The width holds for asterisks, NaN
    // and the infinities too, so columns stay aligned whatever the value.
    EXPECT_EQ(fmtf(c.v, 13, 6), c.text) << c.v;
    EXPECT_EQ(fmtf(c.v, 13, 6).size(), 13u);
  }
}

// The mantissa is written as 0.dddddd, so the exponent is one more than in the usual d.ddd form:
// 2.548 gives 0.254800E+01. Rounding can carry out of the mantissa: 999999.5 is 0.9999995 times
// 10^6, which rounds to 1.000000 and has to be rewritten as 0.100000 with exponent 07.
TEST(Fields, ExponentE136) {
  struct {
    float v;
    const char* text;
  } cases[] = {
      {2.548f, " 0.254800E+01"},
      {9.0f, " 0.900000E+01"},
      {1.4286f, " 0.142860E+01"},
      {0.0f, " 0.000000E+00"},
      {-0.0f, "-0.000000E+00"},
      {-1234.5678f, "-0.123457E+04"},
      {0.1f, " 0.100000E+00"},
      {0.99999994f, " 0.100000E+01"},   // mantissa rounds up to 1.0
      {-9.9999995f, "-0.100000E+02"},
      {999999.5f, " 0.100000E+07"},     // exact halfway, to even: carries
      {0.5078125f, " 0.507812E+00"},    // exact halfway, to even
      {1.0e-10f, " 0.100000E-09"},
      {FLT_MAX, " 0.340282E+39"},
      {bits(1), " 0.140130E-44"},       // smallest subnormal
      {qnan, "          NaN"},
      {inf, "     Infinity"},
      {-inf, "    -Infinity"},
  };
  for (auto& c : cases) EXPECT_EQ(fmte(c.v, 13, 6), c.text) << c.v;
}

// The words need 3, 8 and 9 places for NaN, Infinity and -Infinity. Each is written whole or
// replaced by asterisks, so -Infinity fails in the width of 8 that Infinity exactly fills.
TEST(Fields, SpecialValuesInNarrowFields) {
  EXPECT_EQ(fmtf(qnan, 3, 1), "NaN");
  EXPECT_EQ(fmtf(qnan, 2, 1), "**");
  EXPECT_EQ(fmtf(-inf, 8, 1), "********");
  EXPECT_EQ(fmte(inf, 8, 1), "Infinity");
}

// ---------------------------------------------------------------- layouts ----

TEST(Layouts, RecordsOfALongOrShortList) {
  // Each value takes 13 characters, two to a record in lay2f and six in lay6f. Seven values in
  // lay6f give 78 and 13. Twelve give two full records with no empty one after them, while an
  // empty list still writes one empty record.
  struct {
    layout lay;
    int m;
    std::vector<std::size_t> lens;
  } cases[] = {
      {lay2f, 1, {13}},
      {lay2f, 2, {26}},
      {lay2f, 3, {26, 13}},
      {lay6f, 0, {0}},
      {lay6f, 1, {13}},
      {lay6f, 6, {78}},
      {lay6f, 7, {78, 13}},
      {lay6f, 12, {78, 78}},
      {lay6f, 15, {78, 78, 39}},
  };
  for (auto& c : cases)
    EXPECT_EQ(reclens(lst(c.lay, reals(c.m))), c.lens) << c.m;
  EXPECT_EQ(lst(lay6f, reals(7)),
            "     1.000000     2.000000     3.000000     4.000000     5.000000"
            "     6.000000\n     7.000000\n");
}

TEST(Layouts, TextRecords) {
  // Each case goes through the whole layout, so it checks the fixed text, the field widths and the
  // spacing together. The value 12345 in the four-place field of laydiv shows that overflow stays
  // within its own field and leaves the text before it intact.
  struct {
    layout lay;
    std::vector<value> v;
    const char* text;
  } cases[] = {
      {layinp,
       {ival(2000), ival(2), ival(3), fval(2.548f), fval(9.0f)},
       "NX=  2000  P=  2  Q=  3  C1= 0.254800E+01  C2= 0.900000E+01\n"},
      {layinp,
       {ival(800), ival(1), ival(1), fval(1.4286f), fval(2.1426f)},
       "NX=   800  P=  1  Q=  1  C1= 0.142860E+01  C2= 0.214260E+01\n"},
      // The text before the first field without a value is still written.
      {layinp, {ival(347)}, "NX=   347  P=\n"},
      {laydiv, {ival(400)}, "NUMBER OF GRID DIVISIONS= 400\n"},
      {laydiv, {ival(12345)}, "NUMBER OF GRID DIVISIONS=****\n"},
      {layrep, {ival(3)}, "NUMBER OF REPETITIONS TO NARROW SEARCH=  3\n"},
      {lay2f, {fval(-3.0f), fval(-0.01f)}, "    -3.000000    -0.010000\n"},
      {lay2f, {fval(-3.0f), fval(-0.02f)}, "    -3.000000    -0.020000\n"},
      {lay2f, {fval(0.5f), fval(2.0f)}, "     0.500000     2.000000\n"},
  };
  for (auto& c : cases) EXPECT_EQ(lst(c.lay, c.v), c.text);
  // The fields with their labels take 9, 7, 7, 18 and 18 characters, 59 in all, and the line feed
  // makes 60.
  EXPECT_EQ(lst(layinp, {ival(2000), ival(2), ival(3), fval(2.548f),
                         fval(9.0f)}).size(), 60u);
}

// ------------------------------------------------------ the two files ----

TEST(Files, Residuals) {
  // 2.0e6 needs 14 characters with six decimals, so its record is 13 asterisks and the records
  // keep one length.
  const float z[] = {1.5f, -0.25f, 2.0e6f};
  EXPECT_EQ(resids(z, 3),
            "     1.500000\n    -0.250000\n*************\n");
  // A count of zero or below gives no text at all, not even an empty record, unlike an empty list
  // in lay6f.
  EXPECT_EQ(resids(z, 0), "");
  EXPECT_EQ(resids(z, -2), "");
}

TEST(Files, ReportOfAGridRun) {
  const float etalim[] = {-3.0f, -0.01f, -3.0f, -0.02f, 0.5f, 2.0f};
  // Packed upper triangle, row after row: (1,1), (1,2), (1,3), (2,2), (2,3), (3,3). Row 2 of the
  // printed matrix therefore starts with 2.0, taken from (1,2), followed by 4.0 and 5.0.
  const float covvec[] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
  const float eta[] = {-0.5f, -2.0f, 0.95f};
  const float stdev[] = {0.03f, 0.1f, qnan};
  float covmat[9];
  // Starts at a value that no count can take, so the check for 6 below proves that report set it.
  int conv2m = -7;
  std::string r = report(800, 1, 1, 1.4286f, 2.1426f, 1, 100, 1, etalim,
                         -1.625f, covvec, 3, eta, stdev, covmat, 3, conv2m);
  EXPECT_EQ(r,
            "INPUTS TO THE NON-GAUSSIAN MLE SUBROUTINE\n"
            "NX=   800  P=  1  Q=  1  C1= 0.142860E+01  C2= 0.214260E+01\n"
            "SUPPRESS THE STOCHASTIC ROUTINES\n"
            "NUMBER OF GRID DIVISIONS= 100\n"
            "NUMBER OF REPETITIONS TO NARROW SEARCH=  1\n"
            "\n"
            "COEFFICIENT/PARAMETER LIMITS\n"
            "    -3.000000    -0.010000\n"
            "    -3.000000    -0.020000\n"
            "     0.500000     2.000000\n"
            "\n"
            "THE MLE(LOG) FOR THE FOLLOWING OUTPUT\n"
            "    -1.625000\n"
            "\n"
            "THE COVARIANCE MATRIX\n"
            "     1.000000     2.000000     3.000000\n"
            "     2.000000     4.000000     5.000000\n"
            "     3.000000     5.000000     6.000000\n"
            "\n"
            "THE PARAMETERS AND THEIR STANDARD DEVIATIONS\n"
            "    -0.500000     0.030000\n"
            "    -2.000000     0.100000\n"
            "     0.950000          NaN\n");
  // Number of packed elements used for three parameters: 3 * 4 / 2 = 6.
  EXPECT_EQ(conv2m, 6);
  const float full[] = {1, 2, 3, 2, 4, 5, 3, 5, 6};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(covmat[k], full[k]) << k;
}

// With an estimate count of zero, report gets null pointers for the covariances, estimates and
// deviations, so it must not read through them. Both headings are still written, with no rows
// beneath, and the one limit pair follows from p + q + 1 = 1.
TEST(Files, ReportOfAStochasticRunWithNoEstimate) {
  const float etalim[] = {0.0f, 0.0f};
  float covmat[1] = {42.0f};
  int conv2m = 5;
  // The value 1 selects the one-line "SUPPRESS" text in the grid run. These three values, one of
  // them negative, all select the two-line text, so the choice is "equal to 1" and not "non-zero".
  for (int supsag : {0, 2, -1}) {
    std::string r = report(1, 0, 0, 2.0f, 2.0f, supsag, 400, 3, etalim, qnan,
                           nullptr, 0, nullptr, nullptr, covmat, 1, conv2m);
    EXPECT_EQ(r,
              "INPUTS TO THE NON-GAUSSIAN MLE SUBROUTINE\n"
              "NX=     1  P=  0  Q=  0  C1= 0.200000E+01  C2= 0.200000E+01\n"
              "LET PROGRAM DETERMINE THE OPTIMAL\n"
              "METHOD TO SEARCH FOR THE SOLUTION\n"
              "NUMBER OF GRID DIVISIONS= 400\n"
              "NUMBER OF REPETITIONS TO NARROW SEARCH=  3\n"
              "\n"
              "COEFFICIENT/PARAMETER LIMITS\n"
              "     0.000000     0.000000\n"
              "\n"
              "THE MLE(LOG) FOR THE FOLLOWING OUTPUT\n"
              "          NaN\n"
              "\n"
              "THE COVARIANCE MATRIX\n"
              "\n"
              "THE PARAMETERS AND THEIR STANDARD DEVIATIONS\n")
        << supsag;
    EXPECT_EQ(conv2m, 0);
  }
  // With no estimates there is nothing to unpack, so the caller's matrix keeps its contents.
  EXPECT_EQ(covmat[0], 42.0f);
}

// The sizes cover a row that fills one record exactly (6), one that spills a single value (7) and
// one that needs three records (15). Passing q = m - 3 with p = 2 makes p + q + 1 equal to m, the
// number of limit pairs.
TEST(Files, CovarianceRowsOfSevenAndFifteen) {
  for (int m : {6, 7, 15}) {
    std::vector<float> covvec(m * (m + 1) / 2);
    // Every packed element holds its own 1-based position, so a value found in the matrix tells
    // which packed element it came from.
    for (std::size_t k = 0; k < covvec.size(); ++k)
      covvec[k] = static_cast<float>(k + 1);
    std::vector<float> etalim(2 * m, 0.0f), eta(m, 0.5f), sd(m, 0.25f);
    std::vector<float> covmat(m * m, -1.0f);
    int conv2m = 0;
    std::string r = report(347, 2, m - 3, 2.0f, 2.0f, 1, 4, 3, etalim.data(),
                           0.0f, covvec.data(), m, eta.data(), sd.data(),
                           covmat.data(), m, conv2m);
    // The heading has 21 characters and a line feed, so adding 22 lands on the first matrix row.
    // The end is taken one past the first of the two line feeds, which keeps the last row a
    // complete record for reclens.
    std::size_t b = r.find("THE COVARIANCE MATRIX\n") + 22;
    std::size_t e = r.find("\n\nTHE PARAMETERS");
    std::string rows = r.substr(b, e + 1 - b);
    std::vector<std::size_t> one;
    // Rounds m / 6 up to get the records of one row. For m = 15 there are three: k = 0 and 1 are
    // full at 78, and k = 2 holds 15 % 6 = 3 values, 39 characters. For m = 6 the second branch is
    // not reached.
    for (int k = 0; k < (m + 5) / 6; ++k)
      one.push_back(k < m / 6 ? 78 : 13 * (m % 6));
    std::vector<std::size_t> want;
    for (int i = 0; i < m; ++i) want.insert(want.end(), one.begin(), one.end());
    EXPECT_EQ(reclens(rows), want) << m;
    EXPECT_EQ(conv2m, m * (m + 1) / 2);
    // Row i is the full row of the symmetric matrix: (i, j) for j < i comes
    // from row j's unpacking.
    auto packed = [m](int i, int j) {  // position of (i, j), i <= j
      // The rows before row i hold m, m - 1, ... elements, and j - i + 1 counts along row i. With
      // m = 7, (2,2) is 7 - 0 + 1 = 8 and (3,3) is 14 - 1 + 1 = 14, just after the 7 + 6 elements
      // of the first two rows.
      return (i - 1) * m - (i - 1) * (i - 2) / 2 + (j - i + 1);
    };
    for (int i = 1; i <= m; ++i)
      for (int j = 1; j <= m; ++j)
        EXPECT_EQ(covmat[(i - 1) + (j - 1) * m],
                  static_cast<float>(i <= j ? packed(i, j) : packed(j, i)));
    // The seventh value of row 1 stands alone on its own record, and row 2 then starts on a new
    // one with 2.0, mirrored from (1,2), and 8.0, the packed element (2,2).
    if (m == 7) {
      EXPECT_NE(rows.find("\n     7.000000\n     2.000000     8.000000"),
                std::string::npos);
    }
  }
}

// ---------------------------------------------------------------- reader ----

namespace {

// A temporary file holding text, positioned at its start.
struct tmptext {
  std::FILE* f;
  explicit tmptext(const std::string& text) : f(std::tmpfile()) {
    // The length comes from the string, not from a terminator, so every byte of the text reaches
    // the file.
    std::fwrite(text.data(), 1, text.size(), f);
    // Going back to the start is also what C requires between writing to a stream and reading from
    // it.
    std::rewind(f);
  }
  // Closing a file made by tmpfile also deletes it, so nothing is left behind, even when a failed
  // assertion leaves the test early.
  ~tmptext() { std::fclose(f); }
};

// Runs in step with want: entry k must read as the pattern want[k]. The list covers signs, a
// missing digit before or after the point, both exponent letters and 1e-50, which underflows to
// zero and is accepted.
const char* const nums[] = {"1.5",       "-2",     "3.25e-3",
                            "+4.",       ".5",     "1E5",
                            "-0.0",      "12e+2",  "7.038531e-26",
                            "1.0000000596046447753906250001",
                            "1e-50",     "-17.25E-1"};
// The nearest single-precision values (the two long ones are where a
// conversion through double precision goes wrong).
const std::uint32_t want[] = {0x3FC00000, 0xC0000000, 0x3B54FDF4, 0x40800000,
                              0x3F000000, 0x47C35000, 0x80000000, 0x44960000,
                              0x15AE43FD, 0x3F800001, 0x00000000, 0xBFDCCCCD};
constexpr int nnum = 12;

// The separator goes between numbers and the tail after the last one. An empty tail makes the last
// number end at the end of the file, with no delimiter after it.
std::string joined(const char* sep, const char* tail) {
  std::string s;
  for (int k = 0; k < nnum; ++k) {
    s += nums[k];
    s += k + 1 < nnum ? sep : tail;
  }
  return s;
}

}  // namespace

TEST(Reader, SeparatorsReadBitIdentically) {
  // Blanks, tabs and line ends around a comma belong to that one separator, so ", " and ",\n  " do
  // not make an empty field. Leading blank lines and a lone carriage return at the end of the file
  // are accepted too.
  const std::string texts[] = {
      joined("\n", "\n"),    joined(" ", ""),       joined(",", "\n"),
      joined(", ", ","),     joined(" ,\t", "\n"),  joined("\r\n", "\r\n"),
      joined("\t\t", "\r"),  "   \n\n" + joined(",\n  ", "\n\n\n"),
      joined(" \r\n,", " "),
  };
  for (const std::string& t : texts) {
    tmptext tf(t);
    float x[nnum];
    rdres r = rdfree(tf.f, nnum, x);
    // x is not initialised, so the test stops here on a failed read instead of comparing elements
    // that may not have been filled.
    ASSERT_EQ(r.stat, rdstat::ok) << t;
    EXPECT_EQ(r.nread, nnum);
    for (int k = 0; k < nnum; ++k) EXPECT_EQ(bitsof(x[k]), want[k]) << k;
  }
}

TEST(Reader, StopsAfterTheLastNumberItNeeds) {
  tmptext tf("1 2 3\n4 5 junk\n");
  float x[4] = {};
  rdres r = rdfree(tf.f, 4, x);
  EXPECT_EQ(r.stat, rdstat::ok);
  EXPECT_EQ(r.nread, 4);
  EXPECT_EQ(x[3], 4.0f);
  // The stream position is part of the result: the rest of the text stays available to the caller,
  // and junk after the last number needed cannot fail the read.
  EXPECT_EQ(std::getc(tf.f), '5');  // only the blank after 4 was taken
}

// Running out of numbers is reported as end of file together with the count read, not as a bad
// field. A comma after the last number is only its separator: "1,2,3,4," gives four values and no
// empty fifth one.
TEST(Reader, ShortFile) {
  struct {
    const char* text;
    int nread;
  } cases[] = {{"", 0}, {"\n\n  \n", 0}, {"1 2 3 4", 4}, {"1,2,3,4,", 4},
               {"1\r\n2\r\n3\r\n4\r\n", 4}};
  for (auto& c : cases) {
    tmptext tf(c.text);
    float x[5];
    rdres r = rdfree(tf.f, 5, x);
    EXPECT_EQ(r.stat, rdstat::eof) << c.text;
    EXPECT_EQ(r.nread, c.nread) << c.text;
  }
}

TEST(Reader, FieldsThatAreNotNumbers) {
  struct {
    const char* text;
    rdstat stat;
    int nread;
    int line;
    const char* field;
  } cases[] = {
      {"1 2 abc 4", rdstat::conv, 2, 1, "abc"},
      {"1\n2\n\n1.5x\n", rdstat::conv, 2, 4, "1.5x"},
      {"1 1e", rdstat::conv, 1, 1, "1e"},
      {"1e+ 2", rdstat::conv, 0, 1, "1e+"},
      {"inf", rdstat::conv, 0, 1, "inf"},
      {"nan", rdstat::conv, 0, 1, "nan"},
      {"0x10", rdstat::conv, 0, 1, "0x10"},
      {"--1", rdstat::conv, 0, 1, "--1"},
      {"1.2.3", rdstat::conv, 0, 1, "1.2.3"},
      {".", rdstat::conv, 0, 1, "."},
      {"+", rdstat::conv, 0, 1, "+"},
      {"1d5", rdstat::conv, 0, 1, "1d5"},
      {"1;2", rdstat::conv, 0, 1, "1;2"},
      {"1\r2", rdstat::conv, 0, 1, "1\r2"},  // a carriage return inside a line
      {"1,,2", rdstat::conv, 1, 1, ""},      // empty field
      {"1, ,2", rdstat::conv, 1, 1, ""},
      {",1 2", rdstat::conv, 0, 1, ""},
      {"1\n\n 1e39", rdstat::range, 1, 3, "1e39"},
      {"-3.5e38", rdstat::range, 0, 1, "-3.5e38"},
  };
  for (auto& c : cases) {
    tmptext tf(c.text);
    float x[4];
    rdres r = rdfree(tf.f, 4, x);
    EXPECT_EQ(r.stat, c.stat) << c.text;
    EXPECT_EQ(r.nread, c.nread) << c.text;
    EXPECT_EQ(r.line, c.line) << c.text;
    EXPECT_EQ(r.field, c.field) << c.text;
  }
}

// Only overflow counts as out of range. The value 1e-45 rounds to the smallest subnormal and is
// accepted.
TEST(Reader, EdgesOfTheRange) {
  tmptext tf("3.4028235e38 -3.4028235e38 1e-45 3.40282356e38");
  float x[4];
  rdres r = rdfree(tf.f, 4, x);
  EXPECT_EQ(r.stat, rdstat::ok);
  EXPECT_EQ(x[0], FLT_MAX);
  EXPECT_EQ(x[1], -FLT_MAX);
  EXPECT_EQ(bitsof(x[2]), 1u);
  EXPECT_EQ(x[3], FLT_MAX);  // below FLT_MAX + half a unit: rounds down
}

TEST(Reader, FieldsUpToTheLimitAreReadWhole) {
  // 1 + 2^-24 lies halfway between 1 and the float after it: a last non-zero
  // digit at the limit decides the rounding, so every digit was taken.
  const std::string half = "1.000000059604644775390625";
  // half is 26 characters long, so this padding and one more digit make a field of exactly maxfld
  // characters. The third case adds two digits and is one character too long.
  const std::string pad(maxfld - half.size() - 1, '0');
  struct {
    std::string text;
    rdstat stat;
    std::uint32_t bits;
  } cases[] = {
      {half + pad + "1", rdstat::ok, 0x3F800001},
      {half + pad + "0", rdstat::ok, 0x3F800000},  // halfway: to even
      {half + pad + "01", rdstat::toolong, 0},
  };
  for (auto& c : cases) {
    tmptext tf("2\n\n" + c.text + " 3");
    float x[3] = {};
    rdres r = rdfree(tf.f, 3, x);
    // The length labels a failure, since the field itself would flood the output.
    EXPECT_EQ(r.stat, c.stat) << c.text.size();
    if (c.stat == rdstat::ok) {
      EXPECT_EQ(bitsof(x[1]), c.bits);
    } else {
      EXPECT_EQ(r.nread, 1);
      EXPECT_EQ(r.line, 3);
      // The reported field stops at the limit, although the text had one more character.
      EXPECT_EQ(r.field.size(), maxfld);
    }
  }
}

namespace {

// A stream of n digits 1 and a blank, made as it is read.
struct digits {
  // Digits still to deliver. Zero means that the closing blank is due, and -1 that the stream is
  // finished.
  long left;
  static ssize_t read(void* cookie, char* buf, size_t size) {
    auto* d = static_cast<digits*>(cookie);
    size_t k = 0;
    // With left = 2 and a large buffer this writes '1', '1' and a blank and returns 3 with left at
    // -1. The next call copies nothing and returns 0, which stdio takes as end of file. A small
    // buffer just spreads the same bytes over more calls.
    for (; k < size && d->left >= 0; ++k, --d->left)
      buf[k] = d->left > 0 ? '1' : ' ';
    return static_cast<ssize_t>(k);
  }
};

long maxrss_kb() {
  struct rusage ru;
  ::getrusage(RUSAGE_SELF, &ru);
  // On Linux this is the peak resident size so far, in kilobytes. The difference of two calls can
  // therefore show memory that was already released before the second one.
  return ru.ru_maxrss;
}

}  // namespace

TEST(Reader, MemoryDoesNotGrowWithTheField) {
  // A field of 50 MB: the resident set grows by far less than the field.
  digits d{50L * 1000 * 1000};
  // Only reading is supplied. The cookie is the address of d, a local variable, so d has to live
  // until fclose, as it does here.
  cookie_io_functions_t io{digits::read, nullptr, nullptr, nullptr};
  std::FILE* f = ::fopencookie(&d, "r", io);
  ASSERT_NE(f, nullptr);
  const long before = maxrss_kb();
  float x[1];
  rdres r = rdfree(f, 1, x);
  const long grown = maxrss_kb() - before;
  std::fclose(f);
  EXPECT_EQ(r.stat, rdstat::toolong);
  // The margin is 8 MB against a field of 50 MB, so buffering the field whole would fail while
  // ordinary stream buffers pass.
  EXPECT_LT(grown, 8 * 1024) << "kB";
}

TEST(Reader, LinesAreCountedPast32Bits) {
  // Started at line 2^31 - 1, the bad field stands on line 2^31 + 2.
  tmptext tf("1\n2\n\n x\n");
  float x[3];
  // The last argument is the number given to the first line. Three line feeds come before the bad
  // field: 2147483647 + 3 = 2147483650, which a 32-bit signed counter cannot hold.
  rdres r = rdfree(tf.f, 3, x, 2147483647);
  EXPECT_EQ(r.stat, rdstat::conv);
  EXPECT_EQ(r.line, 2147483650LL);
}

// ------------------------------------------------------------ one run ----

namespace {

// A stand-in for the estimation entry: records what it was given and returns
// fixed results.
struct seen {
  // Zero after a reset, so a test can tell that the estimation was skipped. The remaining fields
  // have meaning only once calls is above zero.
  int calls = 0;
  int nx, p, q, ndiv, nrep, supsag;
  float c1, c2;
  std::vector<float> x, etalim;
};
seen got;

void fake(const int& nx, const float* x, const int& p, const int& q,
          const float* etalim, const float& c1, const float& c2,
          const int& ndiv, const int& nrep, int& supsag, float*,
          std::complex<float>*, int*, float* z, int& nz, float& xmle,
          float* eta, float* covvec, float* stdev, int& nnzc) {
  got.calls += 1;
  got.nx = nx;
  got.p = p;
  got.q = q;
  got.ndiv = ndiv;
  got.nrep = nrep;
  got.supsag = supsag;
  got.c1 = c1;
  got.c2 = c2;
  got.x.assign(x, x + nx);
  // There is one lower and upper limit for each of the p + q + 1 parameters, six floats for p = q
  // = 1.
  got.etalim.assign(etalim, etalim + 2 * (p + q + 1));
  // Fewer residuals than data values, so the run has to use the returned nz. For x = 1..5 the
  // three residuals are twice x[1] to x[3]: 4, 6, 8.
  nz = nx - 2;
  for (int i = 0; i < nz; ++i) z[i] = x[i + 1] * 2.0f;
  // The argument goes both ways: the incoming value was saved above, and the new one makes the
  // report print the "SUPPRESS" line although the run passed 0.
  supsag = 1;
  xmle = -2.5f;
  // Two estimates although p + q + 1 is 3, so the report must follow this count. The packed values
  // 1, 2, 3 then unpack to the rows 1 2 and 2 3.
  nnzc = 2;
  eta[0] = 0.5f;
  eta[1] = 1.0f;
  stdev[0] = 0.1f;
  stdev[1] = 0.2f;
  covvec[0] = 1.0f;
  covvec[1] = 2.0f;
  covvec[2] = 3.0f;
}

// A file that cannot be opened gives an empty string, the same as an empty file. Tests that need
// the difference use exists or names.
std::string slurp(const char* name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
// Creates the file or replaces its contents, following links. The temporary stream closes at the
// end of the statement, so the text is on file before the next step runs.
void spit(const char* name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}
// stat follows links, so a link to a missing file counts as absent.
bool exists(const char* name) {
  struct stat st;
  return ::stat(name, &st) == 0;
}

// Each test runs in a fresh directory of its own.
class Run : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/runio-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
    // The configuration uses relative file names, so the working directory decides which files a
    // run touches. This also means that tests of this class cannot share a process in parallel.
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    got = seen();
  }
  void TearDown() override {
    // Leaves the directory before it is removed.
    EXPECT_EQ(::chdir("/"), 0);
    std::string cmd = "rm -rf " + dir;
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }
  // Runs the configuration with the stand-in; returns the status and keeps
  // what the run wrote on the terminal.
  int go(bool clear = false) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // The status is kept until both captures have been closed, so the terminal output is collected
    // for failed runs as well.
    int st = runone(cfg(clear), arr(), fake);
    out = ::testing::internal::GetCapturedStdout();
    err = ::testing::internal::GetCapturedStderr();
    return st;
  }
  // Asks for five values with p = q = 1 and two limit pairs. The array sizes of the fixture match
  // these numbers, so a change here needs a change there.
  runcfg cfg(bool clear = false) {
    return {"prog", "DATA.DAT", "MLE.PROG", "Z.PROG", 5, 1, 1, clear,
            pairs, 2, 1.4286f, 2.1426f, 7, 2};
  }
  // The arrays belong to the fixture and keep their contents between runs within one test.
  runarr arr() {
    return {x, z, etalim, rspc, cspc, ispc, eta, covvec, stdev, covmat};
  }
  // The report and residual file of a plain run, which are then removed.
  void plain(std::string& rep, std::string& res) {
    // Gives the expected texts for tests about where output goes. Removing both files afterwards
    // frees their names for links.
    spit("DATA.DAT", "1 2 3 4 5");
    ASSERT_EQ(go(), 0);
    rep = slurp("MLE.PROG");
    res = slurp("Z.PROG");
    std::remove("MLE.PROG");
    std::remove("Z.PROG");
  }
  std::string dir, out, err;
  // Number of the pair counted from 1, then its lower and upper limit. Pair 2 is left out on
  // purpose of the list, so its two places show whether the array was cleared first.
  limpr pairs[2] = {{1, -0.75f, 0.25f}, {3, 0.5f, 2.0f}};
  // Six limits for three parameters, preset to 9 so that an untouched pair can be recognised.
  float x[5], z[5], etalim[6] = {9, 9, 9, 9, 9, 9}, rspc[8];
  std::complex<float> cspc[4];
  int ispc[4];
  float eta[3], covvec[6], stdev[3], covmat[9];
};

}  // namespace

TEST_F(Run, CompletedRunReplacesBothFiles) {
  // Seven numbers for a run that needs five: the last two are ignored and cause no error.
  spit("DATA.DAT", "1 2 3\n4 5 6 7\n");
  // Both earlier files are much longer than the new output, so any old text left after the new end
  // would show in the comparison.
  spit("MLE.PROG", std::string(100000, 'r'));
  spit("Z.PROG", std::string(100000, 'z'));
  ASSERT_EQ(go(), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");
  ASSERT_EQ(got.calls, 1);
  EXPECT_EQ(got.nx, 5);
  EXPECT_EQ(got.x, (std::vector<float>{1, 2, 3, 4, 5}));
  EXPECT_EQ(got.p, 1);
  EXPECT_EQ(got.q, 1);
  EXPECT_EQ(got.supsag, 0);
  EXPECT_EQ(got.ndiv, 7);
  EXPECT_EQ(got.nrep, 2);
  EXPECT_EQ(got.c1, 1.4286f);
  EXPECT_EQ(got.c2, 2.1426f);
  // Without clearing, a pair that the configuration does not set keeps what
  // the array held.
  EXPECT_EQ(got.etalim, (std::vector<float>{-0.75f, 0.25f, 9, 9, 0.5f, 2.0f}));
  EXPECT_EQ(slurp("Z.PROG"), "     4.000000\n     6.000000\n     8.000000\n");
  EXPECT_EQ(slurp("MLE.PROG"),
            "INPUTS TO THE NON-GAUSSIAN MLE SUBROUTINE\n"
            "NX=     5  P=  1  Q=  1  C1= 0.142860E+01  C2= 0.214260E+01\n"
            "SUPPRESS THE STOCHASTIC ROUTINES\n"
            "NUMBER OF GRID DIVISIONS=   7\n"
            "NUMBER OF REPETITIONS TO NARROW SEARCH=  2\n"
            "\n"
            "COEFFICIENT/PARAMETER LIMITS\n"
            "    -0.750000     0.250000\n"
            "     9.000000     9.000000\n"
            "     0.500000     2.000000\n"
            "\n"
            "THE MLE(LOG) FOR THE FOLLOWING OUTPUT\n"
            "    -2.500000\n"
            "\n"
            "THE COVARIANCE MATRIX\n"
            "     1.000000     2.000000\n"
            "     2.000000     3.000000\n"
            "\n"
            "THE PARAMETERS AND THEIR STANDARD DEVIATIONS\n"
            "     0.500000     0.100000\n"
            "     1.000000     0.200000\n");
  EXPECT_EQ(slurp("DATA.DAT"), "1 2 3\n4 5 6 7\n");
}

TEST_F(Run, ClearedLimitsHoldOnlyThePairs) {
  // The last number ends at the end of the file, without a line feed.
  spit("DATA.DAT", "1,2,3,4,5");
  ASSERT_EQ(go(true), 0);
  EXPECT_EQ(got.etalim, (std::vector<float>{-0.75f, 0.25f, 0, 0, 0.5f, 2.0f}));
}

TEST_F(Run, FailedReadsLeaveTheFilesAndSkipTheEstimation) {
  // One character over the limit. The cases below keep only pointers into these two strings, so
  // both must outlive the loop; the message shows the first 40 characters and then dots.
  const std::string longfld = "1 " + std::string(maxfld + 1, '7') + " 3 4 5";
  const std::string longmsg = "prog: DATA.DAT: line 1: value 2 is longer than "
                              "100000 characters: \"" +
                              std::string(40, '7') + "...\"\n";
  // The value number in a message is one more than the values already read: "1 2\n3 x4 5" fails at
  // value 4. Some byte strings are split in two because a hexadecimal escape would otherwise take
  // the following digits as its own.
  struct {
    const char* data;  // nullptr: no data file
    const char* msg;
  } cases[] = {
      {nullptr,
       "prog: DATA.DAT: end of file after 0 of 5 values (the file did not "
       "exist and was created empty)\n"},
      {"", "prog: DATA.DAT: end of file after 0 of 5 values\n"},
      {"1 2\n3 4\n", "prog: DATA.DAT: end of file after 4 of 5 values\n"},
      {"1 2\n3 x4 5\n",
       "prog: DATA.DAT: line 2: value 4 is not a decimal number: \"x4\"\n"},
      {"1 2\n3,,4 5\n",
       "prog: DATA.DAT: line 2: value 4 is empty (a comma with no number "
       "before it)\n"},
      {"1 2 3 4 5e40",
       "prog: DATA.DAT: line 1: value 5 lies outside the single-precision "
       "range: \"5e40\"\n"},
      // Bytes outside printable ASCII are shown, not sent to the terminal.
      {"\xEF\xBB\xBF" "1 2 3 4 5",
       "prog: DATA.DAT: line 1: value 1 is not a decimal number: "
       "\"\\xEF\\xBB\\xBF1\"\n"},
      {"1 2\n3 \x9B" "2J\a 5",
       "prog: DATA.DAT: line 2: value 4 is not a decimal number: "
       "\"\\x9B2J?\"\n"},
      {longfld.c_str(), longmsg.c_str()},
  };
  for (auto& c : cases) {
    // Starts each case without a data file, so the nullptr case really finds none and is not given
    // the previous case's text.
    std::remove("DATA.DAT");
    if (c.data != nullptr) spit("DATA.DAT", c.data);
    spit("MLE.PROG", "old report\n");
    spit("Z.PROG", "old residuals\n");
    EXPECT_EQ(go(), 1);
    EXPECT_EQ(got.calls, 0);
    EXPECT_EQ(err, c.msg);
    EXPECT_EQ(out, "");
    EXPECT_EQ(slurp("MLE.PROG"), "old report\n");
    EXPECT_EQ(slurp("Z.PROG"), "old residuals\n");
    // A missing data file reads as empty here because the run created it.
    EXPECT_EQ(slurp("DATA.DAT"), c.data != nullptr ? c.data : "");
  }
}

TEST_F(Run, OpensTheThreeFilesInOrderAndCreatesThem) {
  // No data file: all three exist afterwards, created empty.
  EXPECT_EQ(go(), 1);
  for (const char* f : {"DATA.DAT", "MLE.PROG", "Z.PROG"}) {
    EXPECT_TRUE(exists(f)) << f;
    EXPECT_EQ(slurp(f), "") << f;
  }
  // A data file that is a link to a missing file: its target is created.
  std::remove("DATA.DAT");
  ASSERT_EQ(::symlink("target.dat", "DATA.DAT"), 0);
  EXPECT_EQ(go(), 1);
  // This is the message for an ordinary empty file, without the remark about a file that did not
  // exist.
  EXPECT_EQ(err, "prog: DATA.DAT: end of file after 0 of 5 values\n");
  EXPECT_TRUE(exists("target.dat"));
  std::remove("DATA.DAT");
  // A report file that cannot be opened ends the run there: the residual
  // file is not created.
  std::remove("Z.PROG");
  std::remove("MLE.PROG");
  // A directory cannot be opened for writing, even by root, so this failure does not depend on who
  // runs the test.
  ASSERT_EQ(::mkdir("MLE.PROG", 0755), 0);
  spit("DATA.DAT", "1 2 3 4 5");
  EXPECT_EQ(go(), 1);
  EXPECT_EQ(err, "prog: MLE.PROG: cannot open: Is a directory\n");
  EXPECT_FALSE(exists("Z.PROG"));
  EXPECT_EQ(got.calls, 0);
}

namespace {

// The names in directory dir, sorted.
using names_t = std::vector<std::string>;
names_t names(const char* dir = ".") {
  names_t v;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    v.push_back(e.path().filename().string());
  // The iterator gives entries in no fixed order, so they are sorted before being compared. A
  // leftover temporary file would appear as an extra name.
  std::sort(v.begin(), v.end());
  return v;
}

struct stat statof(const char* name) {
  // Zeroed, so a failed stat records the failure and returns defined values.
  struct stat st {};
  EXPECT_EQ(::stat(name, &st), 0) << name;
  return st;
}

}  // namespace

TEST_F(Run, FailedWriteKeepsBothEarlierFiles) {
  // A file-size limit of 100 bytes: the new residual file (42 bytes) is
  // complete, the new report cannot be written; neither earlier file is
  // touched and no new file is left behind.
  spit("DATA.DAT", "1 2 3 4 5");
  spit("MLE.PROG", "old report\n");
  spit("Z.PROG", "old residuals\n");
  struct rlimit was;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
  struct rlimit lim = was;
  // Only the soft limit is lowered. The hard limit stays, which lets the process raise the soft
  // one again afterwards.
  lim.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lim), 0);
  const int st = go();
  // Restored before the results are checked, because the limit applies to the whole test process
  // and a failed assertion would leave it in force.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &was), 0);
  EXPECT_EQ(st, 1);
  // The failure comes after the estimation, so the computed results existed and only the writing
  // failed.
  EXPECT_EQ(got.calls, 1);
  EXPECT_EQ(err, "prog: MLE.PROG: cannot write: File too large\n");
  EXPECT_EQ(slurp("MLE.PROG"), "old report\n");
  EXPECT_EQ(slurp("Z.PROG"), "old residuals\n");
  EXPECT_EQ(names(), (names_t{"DATA.DAT", "MLE.PROG", "Z.PROG"}));
}

TEST_F(Run, LinksAreFollowedAndFifosWrittenInPlace) {
  std::string rep, res;
  plain(rep, res);
  // The report is a link to a file elsewhere, with its own permission bits;
  // the residual file is a link to a FIFO, held open here for reading.
  ASSERT_EQ(::mkdir("elsewhere", 0755), 0);
  spit("elsewhere/target", "old report\n");
  // Unusual permission bits, so that finding them afterwards cannot be a by-product of default
  // creation modes.
  ASSERT_EQ(::chmod("elsewhere/target", 0604), 0);
  ASSERT_EQ(::symlink("elsewhere/target", "MLE.PROG"), 0);
  ASSERT_EQ(::mkfifo("elsewhere/fifo", 0644), 0);
  // Opening a FIFO for both reading and writing does not block on Linux and gives the run's writer
  // a reader. O_NONBLOCK makes the later read return at once if nothing was written.
  const int rd = ::open("elsewhere/fifo", O_RDWR | O_NONBLOCK);
  ASSERT_GE(rd, 0);
  ASSERT_EQ(::symlink("elsewhere/fifo", "Z.PROG"), 0);
  ASSERT_EQ(go(), 0);
  EXPECT_EQ(err, "");
  EXPECT_EQ(slurp("elsewhere/target"), rep);
  EXPECT_EQ(statof("elsewhere/target").st_mode & 07777, 0604u);
  char buf[64] = {};
  ASSERT_GT(::readlink("MLE.PROG", buf, sizeof buf - 1), 0);
  EXPECT_STREQ(buf, "elsewhere/target");
  EXPECT_TRUE(S_ISFIFO(statof("elsewhere/fifo").st_mode));
  // One byte more than expected, so surplus output would make the read return a larger count.
  std::string piped(res.size() + 1, '\0');
  EXPECT_EQ(::read(rd, piped.data(), piped.size()),
            static_cast<ssize_t>(res.size()));
  piped.resize(res.size());
  EXPECT_EQ(piped, res);
  ::close(rd);
  EXPECT_EQ(names("elsewhere"), (names_t{"fifo", "target"}));
  EXPECT_EQ(names(), (names_t{"DATA.DAT", "MLE.PROG", "Z.PROG", "elsewhere"}));
}

TEST_F(Run, HardLinkedNamesEachGetTheirOwnFile) {
  std::string rep, res;
  plain(rep, res);
  // Report, residual file and a third name are one file.
  spit("KEEP", "old results\n");
  // All three names now share one inode. Writing through either result name would also change
  // KEEP, and the second result would overwrite the first; replacing the names separately avoids
  // both.
  ASSERT_EQ(::link("KEEP", "MLE.PROG"), 0);
  ASSERT_EQ(::link("KEEP", "Z.PROG"), 0);
  ASSERT_EQ(go(), 0);
  EXPECT_EQ(slurp("Z.PROG"), res);
  EXPECT_EQ(slurp("MLE.PROG"), rep);
  EXPECT_EQ(slurp("KEEP"), "old results\n");
}

TEST_F(Run, NewFilesTakeThePermissionBitsOfTheFilesTheyReplace) {
  spit("DATA.DAT", "1 2 3 4 5");
  spit("MLE.PROG", "old report\n");
  ASSERT_EQ(::chmod("MLE.PROG", 0751), 0);
  // This mask alone would reduce 0751 to 0750, so the full 0751 below must come from the old file.
  // The new residual file follows the mask: 0666 without 027 is 0640.
  const mode_t was = ::umask(027);
  const int st = go();  // Z.PROG is created by the run
  ::umask(was);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(statof("MLE.PROG").st_mode & 07777, 0751u);
  EXPECT_EQ(statof("Z.PROG").st_mode & 07777, 0640u);
}

namespace {

// Runs the configuration with the stand-in in a child process, as the user
// nobody when this is root, under a file-size limit of fsize bytes; its
// messages go to errfile.  Returns the child's exit status.
constexpr uid_t nobody = 65534;
// A separate process confines the change of user and the file-size limit to one run. Codes 90 to
// 92 mark a failed setup step, and -1 a failed fork or wait or a child ended by a signal, so
// neither looks like the run's own 0 or 1.
int runchild(const runcfg& c, const runarr& a, const std::string& errfile,
             rlim_t fsize = RLIM_INFINITY) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (std::freopen(errfile.c_str(), "w", stderr) == nullptr) ::_exit(90);
    // The group is changed first, since the process loses the right to do so once it has given up
    // root.
    if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0))
      ::_exit(91);
    struct rlimit lim {fsize, fsize};
    if (fsize != RLIM_INFINITY && ::setrlimit(RLIMIT_FSIZE, &lim) != 0)
      ::_exit(92);
    const int st = runone(c, a, fake);
    // _exit skips the stdio flush, so the messages are pushed out by hand. It also keeps the child
    // from running the test program's own exit work.
    std::fflush(stderr);
    ::_exit(st);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace

TEST_F(Run, FilesThatCannotBeReplacedAsTheyStandAreWrittenInPlace) {
  // Writable files of root's in a directory that takes no new file of the
  // run's user, or in one that does but where the new file could not keep
  // the owner (root's child runs as nobody; the other cases need root).
  struct {
    // Mode 0555 prevents new entries. Mode 0777 allows them, but a file made by nobody would not
    // belong to root. The sticky bit in 01777 also stops nobody from renaming over root's files.
    mode_t dir;
    bool needroot;
  } cases[] = {{0555, false}, {0777, true}, {01777, true}};
  for (auto& k : cases) {
    if (k.needroot && ::geteuid() != 0) continue;
    spit("DATA.DAT", "1 2 3 4 5");
    spit("MLE.PROG", "old report\n");
    spit("Z.PROG", "old residuals\n");
    for (const char* f : {"DATA.DAT", "MLE.PROG", "Z.PROG"})
      ASSERT_EQ(::chmod(f, 0666), 0);
    // Writing in place keeps the inode number, while replacing the name with a new file would
    // change it.
    const ino_t ino = statof("MLE.PROG").st_ino;
    ASSERT_EQ(::chmod(".", k.dir), 0);
    // The messages go beside the test directory, not inside it: the directory may refuse new
    // files, and the list of names checked below must stay exact.
    const int st = runchild(cfg(), arr(), dir + ".err");
    ASSERT_EQ(::chmod(".", 0700), 0);
    EXPECT_EQ(st, 0) << std::oct << k.dir << ": "
                     << slurp((dir + ".err").c_str());
    EXPECT_EQ(slurp("Z.PROG"), "     4.000000\n     6.000000\n     8.000000\n");
    EXPECT_EQ(slurp("MLE.PROG").substr(0, 42),
              "INPUTS TO THE NON-GAUSSIAN MLE SUBROUTINE\n");
    EXPECT_EQ(statof("MLE.PROG").st_ino, ino);
    EXPECT_EQ(statof("MLE.PROG").st_uid, ::geteuid());
    EXPECT_EQ(names(), (names_t{"DATA.DAT", "MLE.PROG", "Z.PROG"}));
  }
  std::remove((dir + ".err").c_str());
}

TEST_F(Run, AFailedWriteInPlaceComesBeforeAnyReplacement) {
  // The report is a link into a directory that takes no new file, so it is
  // written in place, and fails under the file-size limit; the residual
  // file, beside which a new file can be made, keeps its earlier contents.
  spit("DATA.DAT", "1 2 3 4 5");
  spit("Z.PROG", "old residuals\n");
  ASSERT_EQ(::mkdir("closed", 0755), 0);
  spit("closed/target", "old report\n");
  ASSERT_EQ(::chmod("closed/target", 0666), 0);
  ASSERT_EQ(::chmod("closed", 0555), 0);
  ASSERT_EQ(::symlink("closed/target", "MLE.PROG"), 0);
  if (::geteuid() == 0) {
    // Giving nobody the residual file and opening the directory lets the child replace that file
    // and keep its owner. Only the report is then forced to be written in place.
    ASSERT_EQ(::chown("Z.PROG", nobody, nobody), 0);
    ASSERT_EQ(::chmod(".", 0777), 0);
  }
  // The limit of 100 bytes leaves room for the 42 bytes of residuals but not for the report.
  const int st = runchild(cfg(), arr(), dir + ".err", 100);
  ASSERT_EQ(::chmod(".", 0700), 0);
  ASSERT_EQ(::chmod("closed", 0755), 0);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(slurp((dir + ".err").c_str()),
            "prog: MLE.PROG: cannot write: File too large\n");
  std::remove((dir + ".err").c_str());
  // The old text survives because the in-place write failed before the new residual file took its
  // name. The list of names then shows that the new file was removed.
  EXPECT_EQ(slurp("Z.PROG"), "old residuals\n");
  EXPECT_EQ(names(), (names_t{"DATA.DAT", "MLE.PROG", "Z.PROG", "closed"}));
}
