// Scale search, integer draws, ranking and the coefficient searches.
#include <cmath>

#include "search.h"

namespace est {

// --------------------------------------------------------- scale search ----

// ------------------------------------------------------- integer draws ----

// lo + (hi-lo+1)*u in single precision, truncated toward zero.  A uniform
// value at or just below 1.0 could round the sum up to hi+1; the result is
// kept within lo..hi.
int ixrand(int lo, int hi) {
  static int idm = -1;  // negative: always continues the stream
  float u = sunif(idm);
  int irange = hi - lo + 1;
  float t = static_cast<float>(irange) * u;
  t = static_cast<float>(lo) + t;
  int ir = static_cast<int>(t);
  return ir > hi ? hi : ir;
}

// -------------------------------------------------------------- ranking ----

// --------------------------------------------------- coefficient search ----

}  // namespace est
