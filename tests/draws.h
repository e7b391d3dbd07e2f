// Test helpers around the process-wide uniform stream: counting the values a
// routine drew, and finding a seed whose next draws meet a condition.
#pragma once

#include "internal.h"

namespace draws {

inline void reseed(int seed) {
  int s = seed;
  est::sunif(s);
}

// Values drawn since the stream was seeded with seed (the seeding call's own
// value not counted), found by locating the stream's next value in a fresh
// run from that seed.  Reseeds the stream; -1 when not found within limit.
inline long since(int seed, long limit = 4000000) {
  int cont = -1;
  float next = est::sunif(cont);
  reseed(seed);
  for (long k = 0; k <= limit; ++k)
    if (est::sunif(cont) == next) return k;
  return -1;
}

// The first seed from 1 on after whose seeding call pred() (which draws from
// the stream) holds.  The caller reseeds with it to replay those draws.
template <class P>
int seedWhere(P pred) {
  for (int s = 1; s < (1 << 24); ++s) {
    reseed(s);
    if (pred()) return s;
  }
  return -1;
}

}  // namespace draws
