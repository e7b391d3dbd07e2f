// Free-form reader, field writers, layouts, the report and residual files,
// and the steps of one run.
#include "runio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace runs {

// ---------------------------------------------------------------- reader ----

namespace {

bool isdig(char ch) { return ch >= '0' && ch <= '9'; }

// A decimal number: [+-] digits [. digits] or [+-] . digits, then an optional
// exponent e or E with an optional sign and at least one digit.
bool isdec(const std::string& s) {
  std::size_t k = 0;
  const std::size_t n = s.size();
  if (k < n && (s[k] == '+' || s[k] == '-')) ++k;
  std::size_t ndig = 0;
  while (k < n && isdig(s[k])) ++k, ++ndig;
  if (k < n && s[k] == '.') {
    ++k;
    while (k < n && isdig(s[k])) ++k, ++ndig;
  }
  if (ndig == 0) return false;
  if (k < n && (s[k] == 'e' || s[k] == 'E')) {
    ++k;
    if (k < n && (s[k] == '+' || s[k] == '-')) ++k;
    std::size_t nexp = 0;
    while (k < n && isdig(s[k])) ++k, ++nexp;
    if (nexp == 0) return false;
  }
  return k == n;
}

}  // namespace

rdres rdfree(std::FILE* f, int nx, float* x, std::int64_t first) {
  rdres r;
  if (nx <= 0) return r;
  std::string fld;
  bool sepcom = true;  // a comma may not come next: start, or just after one
  std::int64_t line = first;
  std::int64_t fline = first;
  // Ends the pending field: false when it is not a number (r says why).
  auto endfld = [&]() {
    if (fld.empty()) return true;
    r.line = fline;
    if (!isdec(fld)) {
      r.stat = rdstat::conv;
      r.field = fld;
      return false;
    }
    // strtof rounds the decimal value once, directly to single precision;
    // the grammar above keeps out everything but plain decimal numbers, and
    // the C locale of the program gives the decimal point.
    float v = std::strtof(fld.c_str(), nullptr);
    if (std::isinf(v)) {
      r.stat = rdstat::range;
      r.field = fld;
      return false;
    }
    x[r.nread] = v;
    r.nread += 1;
    fld.clear();
    sepcom = false;
    return true;
  };
  for (;;) {
    if (r.nread == nx) return r;
    int ch = std::getc(f);
    if (ch == EOF) {
      if (std::ferror(f)) {
        r.stat = rdstat::error;
        r.errnum = errno;
        return r;
      }
      if (!endfld()) return r;
      if (r.nread < nx) r.stat = rdstat::eof;
      return r;
    }
    if (ch == '\r') {
      int nxt = std::getc(f);
      if (nxt != EOF) std::ungetc(nxt, f);
      if (nxt == '\n' || nxt == EOF) ch = ' ';
    }
    if (ch == ' ' || ch == '\t' || ch == '\n') {
      if (!endfld()) return r;
      if (ch == '\n') line += 1;
    } else if (ch == ',') {
      if (fld.empty() && sepcom) {
        r.stat = rdstat::conv;
        r.line = line;
        r.field.clear();
        return r;
      }
      if (!endfld()) return r;
      sepcom = true;
    } else {
      if (fld.empty()) fline = line;
      if (fld.size() == maxfld) {
        r.stat = rdstat::toolong;
        r.line = fline;
        r.field = fld;
        return r;
      }
      fld += static_cast<char>(ch);
    }
  }
}

// ---------------------------------------------------------- field writers ----

namespace {

std::string rjust(const std::string& s, int w) {
  if (static_cast<int>(s.size()) > w) return std::string(w, '*');
  return std::string(w - s.size(), ' ') + s;
}

// NaN and the infinities in any real field.
bool special(float v, int w, std::string& out) {
  if (std::isnan(v)) {
    out = rjust("NaN", w);
  } else if (std::isinf(v)) {
    out = rjust(v < 0.0f ? "-Infinity" : "Infinity", w);
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::string fmti(int v, int w) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", v);
  return rjust(buf, w);
}

std::string fmtf(float v, int w, int d) {
  std::string out;
  if (special(v, w, out)) return out;
  // The float widened to double is the same value; glibc prints its exact
  // decimal expansion rounded to d places, halfway cases to even, with the
  // sign of the sign bit.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", d, static_cast<double>(v));
  return rjust(buf, w);
}

std::string fmte(float v, int w, int d) {
  std::string out;
  if (special(v, w, out)) return out;
  std::string digits;
  int expo = 0;
  if (v == 0.0f) {
    digits.assign(d, '0');
  } else {
    // d significant digits rounded from the exact value: D.DDDDDe+XX is
    // 0.DDDDDD times 10^(XX+1); a rounding up to 10.0 has already moved into
    // the exponent.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", d - 1,
                  std::fabs(static_cast<double>(v)));
    const char* e = std::strchr(buf, 'e');
    for (const char* c = buf; c < e; ++c)
      if (isdig(*c)) digits += *c;
    expo = std::atoi(e + 1) + 1;
  }
  char ebuf[16];
  std::snprintf(ebuf, sizeof ebuf, "E%c%02d", expo < 0 ? '-' : '+',
                expo < 0 ? -expo : expo);
  std::string s;
  s += std::signbit(v) ? '-' : ' ';
  s += "0.";
  s += digits;
  s += ebuf;
  return rjust(s, w);
}

// ---------------------------------------------------------------- layouts ----

void putlst(std::string& out, layout lay, const value* v, int nv) {
  int first = 0;
  while (first < lay.nitem && lay.items[first].kind == 'T') ++first;
  int k = 0;
  int j = 0;
  for (;;) {
    if (j == lay.nitem) {
      out += '\n';
      if (k >= nv || first == lay.nitem) return;
      j = first;
      continue;
    }
    const item& it = lay.items[j];
    j += 1;
    if (it.kind == 'T') {
      out += it.text;
      continue;
    }
    if (k >= nv) {
      out += '\n';
      return;
    }
    const value& x = v[k];
    k += 1;
    if (it.kind == 'I') {
      out += fmti(x.i, it.w);
    } else if (it.kind == 'F') {
      out += fmtf(x.f, it.w, it.d);
    } else {
      out += fmte(x.f, it.w, it.d);
    }
  }
}

namespace {
constexpr item f136{'F', 13, 6, nullptr};
const item items6f[] = {f136, f136, f136, f136, f136, f136};
const item items2f[] = {f136, f136};
const item itemsinp[] = {
    {'T', 0, 0, "NX="},   {'I', 6, 0, nullptr},  {'T', 0, 0, "  P="},
    {'I', 3, 0, nullptr}, {'T', 0, 0, "  Q="},   {'I', 3, 0, nullptr},
    {'T', 0, 0, "  C1="}, {'E', 13, 6, nullptr}, {'T', 0, 0, "  C2="},
    {'E', 13, 6, nullptr}};
const item itemsdiv[] = {{'T', 0, 0, "NUMBER OF GRID DIVISIONS="},
                         {'I', 4, 0, nullptr}};
const item itemsrep[] = {{'T', 0, 0, "NUMBER OF REPETITIONS TO NARROW SEARCH="},
                         {'I', 3, 0, nullptr}};
}  // namespace

const layout lay6f{items6f, 6};
const layout lay2f{items2f, 2};
const layout layinp{itemsinp, 10};
const layout laydiv{itemsdiv, 2};
const layout layrep{itemsrep, 2};

// ------------------------------------------------------ the two files ----

std::string resids(const float* z, int nz) {
  std::string out;
  for (int i = 1; i <= nz; ++i) {
    value v = fval(z[i - 1]);
    putlst(out, lay6f, &v, 1);
  }
  return out;
}

std::string report(int nx, int p, int q, float c1, float c2, int supsag,
                   int ndiv, int nrep, const float* etalim, float xmle,
                   const float* covvec, int nnzc, const float* eta,
                   const float* stdev, float* covmat, int ldcov, int& conv2m) {
  std::string out;
  auto text = [&](const char* s) {
    out += s;
    out += '\n';
  };
  auto empty = [&]() { putlst(out, lay6f, nullptr, 0); };
  auto cm = [&](int i, int j) -> float& {
    return covmat[(i - 1) + static_cast<std::ptrdiff_t>(j - 1) * ldcov];
  };

  text("INPUTS TO THE NON-GAUSSIAN MLE SUBROUTINE");
  const value inp[] = {ival(nx), ival(p), ival(q), fval(c1), fval(c2)};
  putlst(out, layinp, inp, 5);
  if (supsag == 1) {
    text("SUPPRESS THE STOCHASTIC ROUTINES");
  } else {
    text("LET PROGRAM DETERMINE THE OPTIMAL");
    text("METHOD TO SEARCH FOR THE SOLUTION");
  }
  const value div = ival(ndiv);
  putlst(out, laydiv, &div, 1);
  const value rep = ival(nrep);
  putlst(out, layrep, &rep, 1);
  empty();

  text("COEFFICIENT/PARAMETER LIMITS");
  const int n = p + q + 1;
  for (int i = 1; i <= n; ++i) {
    const value lim[] = {fval(etalim[2 * i - 2]), fval(etalim[2 * i - 1])};
    putlst(out, lay2f, lim, 2);
  }
  empty();

  text("THE MLE(LOG) FOR THE FOLLOWING OUTPUT");
  const value mle = fval(xmle);
  putlst(out, lay2f, &mle, 1);
  empty();

  // Each row is printed right after its own unpacking; its entries left of
  // the diagonal come from the rows unpacked before it.
  text("THE COVARIANCE MATRIX");
  std::vector<value> row(nnzc > 0 ? nnzc : 0);
  conv2m = 0;
  for (int i = 1; i <= nnzc; ++i) {
    for (int j = i; j <= nnzc; ++j) {
      conv2m = conv2m + 1;
      cm(i, j) = covvec[conv2m - 1];
      cm(j, i) = cm(i, j);
    }
    for (int j = 1; j <= nnzc; ++j) row[j - 1] = fval(cm(i, j));
    putlst(out, lay6f, row.data(), nnzc);
  }
  empty();

  text("THE PARAMETERS AND THEIR STANDARD DEVIATIONS");
  for (int i = 1; i <= nnzc; ++i) {
    const value es[] = {fval(eta[i - 1]), fval(stdev[i - 1])};
    putlst(out, lay2f, es, 2);
  }
  return out;
}

// ------------------------------------------------------------ one run ----

namespace {

// Prints "name: file: what" on standard error.
void fail(const runcfg& c, const char* file, const std::string& what) {
  std::fprintf(stderr, "%s: %s: %s\n", c.name, file, what.c_str());
}

std::string syserr(const char* what, int errnum) {
  return std::string(what) + ": " + std::strerror(errnum);
}

// The field as it may be shown: its first 40 bytes, a control character as
// '?' and any other byte outside printable ASCII as \xHH, so that no byte of
// the data reaches the terminal as anything but visible text.
std::string shown(const std::string& s) {
  std::string t;
  for (char ch : s.substr(0, 40)) {
    const unsigned char b = static_cast<unsigned char>(ch);
    if (b < 0x20 || b == 0x7f) {
      t += '?';
    } else if (b >= 0x80) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      t += hex;
    } else {
      t += ch;
    }
  }
  if (s.size() > 40) t += "...";
  return t;
}

// Opens the data file for reading, creating it empty when absent.
int opendata(const char* name, bool& created) {
  created = false;
  int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd >= 0 || errno != ENOENT) return fd;
  fd = ::open(name, O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    created = true;
    return fd;
  }
  if (errno != EEXIST) return fd;
  // Created meanwhile, or a symbolic link to a missing file: open it as it
  // now is, creating the link's target.
  return ::open(name, O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
}

// Writes all of s to fd at its current position.
bool putall(int fd, const std::string& s, int& errnum) {
  const char* b = s.data();
  std::size_t left = s.size();
  while (left > 0) {
    ssize_t k = ::write(fd, b, left);
    if (k < 0) {
      if (errno == EINTR) continue;
      return errnum = errno, false;
    }
    b += k;
    left -= static_cast<std::size_t>(k);
  }
  return true;
}

// Replaces the contents of the open file fd by s in place: a regular file is
// cut to length 0 first; the writing starts at its first byte.
bool replace(int fd, const std::string& s, int& errnum) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return errnum = errno, false;
  if (S_ISREG(st.st_mode)) {
    if (::ftruncate(fd, 0) != 0) return errnum = errno, false;
    if (::lseek(fd, 0, SEEK_SET) < 0) return errnum = errno, false;
  }
  return putall(fd, s, errnum);
}

// An output file of the run and the new file that is to replace it.  A
// regular file is replaced whole: the new contents go to a new file beside
// it (beside a symbolic link's target) with its owner, group and permission
// bits, which is renamed over it once every output is written, so that a
// failure on the way leaves the earlier file as it was.  Any other kind of
// file (a device, a FIFO), and a regular file beside which no such new file
// can be made, is written in place as it stands.
struct outfile {
  const char* name;  // the name of the run, for messages
  int fd;            // the file as opened at the start of the run
  std::string path;  // the file to replace: the name, or a link's target
  std::string tmp;   // the new file; empty when written in place
};

// The file that name stands for now: name itself, or the file a link names.
bool target(const char* name, std::string& path, int& errnum) {
  struct stat lst;
  if (::lstat(name, &lst) != 0) return errnum = errno, false;
  if (!S_ISLNK(lst.st_mode)) {
    path = name;
    return true;
  }
  char* real = ::realpath(name, nullptr);
  if (real == nullptr) return errnum = errno, false;
  path = real;
  std::free(real);
  return true;
}

// The directory of path, and the name of a new file beside it.
std::string dirof(const std::string& path) {
  const std::size_t k = path.rfind('/');
  if (k == std::string::npos) return ".";
  return k == 0 ? "/" : path.substr(0, k);
}
std::string tmpof(const std::string& path) {
  const std::size_t k = path.rfind('/');
  return path.substr(0, k + 1) + "." + path.substr(k + 1) + ".XXXXXX";
}

// Removes o's new file, if any.
void unstage(outfile& o) {
  if (o.tmp.empty()) return;
  ::unlink(o.tmp.c_str());
  o.tmp.clear();
}

// Writes s out for o: completely to a new file beside o's file, flushed to
// disk, or, where that cannot be (see outfile), in place.  A name that no
// longer stands for the file opened at the start is written in place too.
// On failure nothing new is left behind.
bool stage(outfile& o, const std::string& s, int& errnum) {
  struct stat st;
  if (::fstat(o.fd, &st) != 0) return errnum = errno, false;
  struct stat now;
  if (!S_ISREG(st.st_mode) || !target(o.name, o.path, errnum) ||
      ::stat(o.path.c_str(), &now) != 0 || now.st_dev != st.st_dev ||
      now.st_ino != st.st_ino)
    return replace(o.fd, s, errnum);
  std::string tmpl = tmpof(o.path);
  const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) {
    if (errno == EACCES || errno == EPERM || errno == EROFS)
      return replace(o.fd, s, errnum);
    return errnum = errno, false;
  }
  o.tmp = tmpl;
  if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
    // Not the caller's to give away: the earlier file stays as it is owned.
    ::close(fd);
    unstage(o);
    return replace(o.fd, s, errnum);
  }
  bool ok = ::fchmod(fd, st.st_mode & 0777) == 0 || (errnum = errno, false);
  ok = ok && putall(fd, s, errnum);
  ok = ok && (::fsync(fd) == 0 || (errnum = errno, false));
  if (::close(fd) != 0 && ok) ok = (errnum = errno, false);
  if (!ok) unstage(o);
  return ok;
}

// Puts o's new file in place of the earlier one and flushes the directory.
// Where the rename is refused (a file mounted on its own, a directory
// whose files only their owners may replace), o is written in place.
bool commit(outfile& o, const std::string& s, int& errnum) {
  if (o.tmp.empty()) return true;
  if (::rename(o.tmp.c_str(), o.path.c_str()) != 0) {
    errnum = errno;
    unstage(o);
    if (errnum == EBUSY || errnum == EPERM || errnum == EACCES ||
        errnum == EXDEV)
      return replace(o.fd, s, errnum);
    return false;
  }
  o.tmp.clear();
  // The rename is on disk once its directory is; a directory that cannot be
  // flushed (some file systems refuse it) does not undo the replacement.
  const int dfd =
      ::open(dirof(o.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

// Opens /dev/null on each of the standard descriptors that is closed, so
// that no file of the run takes its number and no message lands in one.
bool stdfds() {
  for (int fd = 0; fd <= 2; ++fd)
    if (::fcntl(fd, F_GETFD) < 0 && ::open("/dev/null", O_RDWR) != fd)
      return false;
  return true;
}

}  // namespace

int runone(const runcfg& c, const runarr& a, entry e) {
  // Before anything else: the standard descriptors, and a write past the
  // file-size limit failing with an error rather than killing the run.
  if (!stdfds()) {
    const int errnum = errno;
    if (::fcntl(2, F_GETFD) >= 0)
      fail(c, "/dev/null", syserr("cannot open", errnum));
    return 1;
  }
  std::signal(SIGXFSZ, SIG_IGN);

  // 1. The three files, in this order; none is truncated here.
  bool created = false;
  int fdd = opendata(c.data, created);
  if (fdd < 0) {
    fail(c, c.data, syserr("cannot open", errno));
    return 1;
  }
  std::FILE* df = ::fdopen(fdd, "r");
  if (df == nullptr) {
    fail(c, c.data, syserr("cannot open", errno));
    ::close(fdd);
    return 1;
  }
  int fdr = ::open(c.rept, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fdr < 0) {
    fail(c, c.rept, syserr("cannot open", errno));
    std::fclose(df);
    return 1;
  }
  int fdz = ::open(c.resid, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fdz < 0) {
    fail(c, c.resid, syserr("cannot open", errno));
    std::fclose(df);
    ::close(fdr);
    return 1;
  }
  auto closeall = [&]() {
    std::fclose(df);
    ::close(fdr);
    ::close(fdz);
  };

  // 2. The series.
  const int nx = c.nx;
  rdres rd = rdfree(df, nx, a.x);
  if (rd.stat != rdstat::ok) {
    std::string what;
    const std::string at = "line " + std::to_string(rd.line) + ": value " +
                           std::to_string(rd.nread + 1) + " ";
    switch (rd.stat) {
      case rdstat::eof:
        what = "end of file after " + std::to_string(rd.nread) + " of " +
               std::to_string(nx) + " values";
        if (created) what += " (the file did not exist and was created empty)";
        break;
      case rdstat::conv:
        what = rd.field.empty()
                   ? at + "is empty (a comma with no number before it)"
                   : at + "is not a decimal number: \"" + shown(rd.field) +
                         "\"";
        break;
      case rdstat::range:
        what = at + "lies outside the single-precision range: \"" +
               shown(rd.field) + "\"";
        break;
      case rdstat::toolong:
        what = at + "is longer than " + std::to_string(maxfld) +
               " characters: \"" + shown(rd.field) + "\"";
        break;
      default:
        what = syserr("cannot read", rd.errnum);
        break;
    }
    fail(c, c.data, what);
    closeall();
    return 1;
  }

  // 3. The settings, in this order.
  const int p = c.p;
  const int q = c.q;
  const int n = p + q + 1;
  if (c.clear) {
    for (int i = 1; i <= n; ++i) {
      a.etalim[2 * i - 2] = 0.0f;
      a.etalim[2 * i - 1] = 0.0f;
    }
  }
  for (int k = 0; k < c.npair; ++k) {
    a.etalim[2 * c.pair[k].i - 2] = c.pair[k].lo;
    a.etalim[2 * c.pair[k].i - 1] = c.pair[k].hi;
  }
  const float c1 = c.c1;
  const float c2 = c.c2;
  const int ndiv = c.ndiv;
  const int nrep = c.nrep;
  int supsag = 0;

  // 4. The estimation.
  int nz = 0;
  float xmle = 0.0f;
  int nnzc = 0;
  e(nx, a.x, p, q, a.etalim, c1, c2, ndiv, nrep, supsag, a.rspc, a.cspc,
    a.ispc, a.z, nz, xmle, a.eta, a.covvec, a.stdev, nnzc);

  // 5, 6. The residual file completely, then the report: both are written
  // out first (to new files, or in place), and only then does each new file
  // replace its earlier file, the residual file first.
  int conv2m = 0;
  const std::string text[2] = {
      resids(a.z, nz),
      report(nx, p, q, c1, c2, supsag, ndiv, nrep, a.etalim, xmle, a.covvec,
             nnzc, a.eta, a.stdev, a.covmat, n, conv2m)};
  outfile out[2] = {{c.resid, fdz, {}, {}}, {c.rept, fdr, {}, {}}};
  int errnum = 0;
  for (auto step : {stage, commit}) {
    for (int k = 0; k < 2; ++k) {
      if (step(out[k], text[k], errnum)) continue;
      fail(c, out[k].name, syserr("cannot write", errnum));
      for (outfile& o : out) unstage(o);
      closeall();
      return 1;
    }
  }

  // 7. Close in the order opened.
  std::fclose(df);
  int status = 0;
  if (::close(fdr) != 0) {
    fail(c, c.rept, syserr("cannot close", errno));
    status = 1;
  }
  if (::close(fdz) != 0) {
    fail(c, c.resid, syserr("cannot close", errno));
    status = 1;
  }
  return status;
}

}  // namespace runs
