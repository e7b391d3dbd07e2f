// Input and output of the run programs: the free-form reader of the data
// file, the field writers and layouts of the report and residual files, and
// the steps of one run around the single call of the estimation entry.
#pragma once

#include <complex>
#include <cstdint>
#include <cstdio>
#include <string>

namespace runs {

// ---------------------------------------------------------------- reader ----

// Outcome of a free-form read.
enum class rdstat {
  ok,       // all nx values read
  eof,      // the file ended after nread values
  conv,     // field number nread+1 is not a decimal number
  range,    // field number nread+1 lies beyond the single-precision range
  toolong,  // field number nread+1 is longer than maxfld characters
  error,    // the file layer failed (errnum holds the system's error number)
};

// The longest field the reader takes, in characters: far more than any
// number needs to be rounded correctly, and a bound on the reader's memory
// whatever the input.
constexpr std::size_t maxfld = 100000;

struct rdres {
  rdstat stat = rdstat::ok;
  int nread = 0;          // values stored in x(1..nread)
  std::int64_t line = 1;  // line of the offending field (conv, range, toolong)
  std::string field;      // text of the offending field (conv, range, toolong)
  int errnum = 0;         // errno of a failed read (error)
};

// Reads x(1..nx) from f: decimal numbers (sign, digits with or without a
// decimal point, optional exponent e or E) separated by blanks, tabs, line
// ends or one comma with optional blanks around it; a carriage return before
// a line end, or at the end of the file, counts as a blank.  Each number is
// rounded once, directly to the nearest single-precision value.  Reading
// stops at the character that ends the nx-th number; nothing after it is
// read.  An empty field (a comma before the first number, or two commas with
// nothing but blanks between them) is a conversion error; a field of more
// than maxfld characters ends the read.  Lines are counted from first, in 64
// bits.
rdres rdfree(std::FILE* f, int nx, float* x, std::int64_t first = 1);

// ---------------------------------------------------------- field writers ----

// Iw: right-justified integer; w asterisks when it needs more than w places.
std::string fmti(int v, int w);
// Fw.d: rounded from the exact binary value to d decimals (halfway cases to
// even), right-justified; w asterisks when it needs more than w places.
std::string fmtf(float v, int w, int d);
// Ew.d: sign position, "0.", d significant digits, "E", exponent sign and two
// digits; a mantissa that rounds up to 1.0 becomes 0.100..0 with the exponent
// raised by one; zero has exponent +00.
std::string fmte(float v, int w, int d);
// In all three real forms the minus sign follows the sign bit (so a negative
// value that rounds to zero, and a negative zero, keep it), and NaN and the
// infinities are written "NaN", "Infinity", "-Infinity", right-justified, or
// as w asterisks when the field is narrower than that text.

// ---------------------------------------------------------------- layouts ----

// One element of a layout: a text copied unchanged, or a field of width w
// (and d digits after the point for the real forms).
struct item {
  char kind;  // 'T' text, 'I', 'F' or 'E' field
  int w;
  int d;
  const char* text;
};

struct layout {
  const item* items;
  int nitem;
};

// One value of a list: an integer for an I field, a real for the others.
struct value {
  bool isint;
  int i;
  float f;
};
inline value ival(int v) { return {true, v, 0.0f}; }
inline value fval(float v) { return {false, 0, v}; }

// Appends the records that a layout gives a list of nv values to out, each
// ended by a line feed: texts are copied, each field takes the next value; a
// field reached with the list exhausted ends the record; the end of the
// layout with values left ends the record and starts a new one at the
// layout's first field.
void putlst(std::string& out, layout lay, const value* v, int nv);

extern const layout lay6f;   // 6F13.6
extern const layout lay2f;   // 2F13.6
extern const layout layinp;  // inputs: NX, P, Q, C1, C2
extern const layout laydiv;  // number of grid divisions
extern const layout layrep;  // number of repetitions

// ------------------------------------------------------ the two files ----

// The residual file: z(1..nz) one to a record in 6F13.6; nothing when nz <= 0.
std::string resids(const float* z, int nz);

// The report.  etalim is (2, p+q+1) column by column; covvec holds the packed
// upper triangle of the nnzc x nnzc covariance, which is unpacked into covmat
// (leading dimension ldcov, column by column) row by row as each row is
// printed; conv2m is the running position in covvec.
std::string report(int nx, int p, int q, float c1, float c2, int supsag,
                   int ndiv, int nrep, const float* etalim, float xmle,
                   const float* covvec, int nnzc, const float* eta,
                   const float* stdev, float* covmat, int ldcov, int& conv2m);

// ------------------------------------------------------------ one run ----

// The estimation entry, as the run calls it.
using entry = void (*)(const int&, const float*, const int&, const int&,
                       const float*, const float&, const float&, const int&,
                       const int&, int&, float*, std::complex<float>*, int*,
                       float*, int&, float&, float*, float*, float*, int&);

// A limit pair (low, high) of parameter i.
struct limpr {
  int i;
  float lo;
  float hi;
};

// The settings of one program.
struct runcfg {
  const char* name;   // the program's name, for messages
  const char* data;   // data file
  const char* rept;   // report file
  const char* resid;  // residual file
  int nx;
  int p;
  int q;
  bool clear;         // set every limit to 0.0 before the pairs
  const limpr* pair;  // the limit pairs, in parameter order
  int npair;
  float c1;
  float c2;
  int ndiv;
  int nrep;
};

// The program's arrays, of the sizes its orders and series length give.
struct runarr {
  float* x;
  float* z;
  float* etalim;
  float* rspc;
  std::complex<float>* cspc;
  int* ispc;
  float* eta;
  float* covvec;
  float* stdev;
  float* covmat;  // n x n, n = p+q+1
};

// One run: opens the data, report and residual files in this order (each
// created when absent, none truncated), reads the series, sets the settings,
// calls the entry once, then replaces the contents of the residual file and
// of the report, and closes the three files in the order opened.  Each
// regular output file is replaced whole: both outputs are written out (new
// files flushed beside the files they replace) before either new file is
// renamed over its earlier file, the residual file first.  A device, a FIFO,
// a file beside which no new file with its owner can be made, and a file
// whose rename is refused are written in place.  Returns 0 after a completed
// run, which writes nothing to the terminal.  A failure writes one message
// naming the file to standard error and returns 1; it leaves the report and
// residual files as they were, except one already written in place or
// renamed when a later step fails (a failure before the call does not call
// the entry).  First of all it opens /dev/null on any closed standard
// descriptor and ignores the file-size signal, so that a write past the
// limit fails with an error instead of ending the process.
int runone(const runcfg& c, const runarr& a, entry e);

}  // namespace runs
