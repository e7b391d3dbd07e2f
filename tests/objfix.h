// An objective block over workspaces carved as the library entry carves
// them: the real and complex workspaces at their full sizes for nparm =
// p+q+1 and nx, each slice at its start, so the objective sees exactly the
// room it has inside the library.
#pragma once

#include <vector>

#include "internal.h"

struct objfix {
  int p, q, nparm;
  std::vector<float> x, z, rspc;
  std::vector<est::cfloat> cspc;
  est::objctx c{};

  objfix(std::vector<float> series, int p_, int q_, float sigmin, float sigmax)
      : p(p_), q(q_), nparm(p_ + q_ + 1), x(std::move(series)) {
    const int nx = static_cast<int>(x.size());
    const int np = nparm;
    z.assign(nx > 0 ? nx : 1, 0.0f);
    rspc.assign(ngmle_irw(np, nx), 0.0f);
    cspc.assign(ngmle_icw(np), est::cfloat(0.0f, 0.0f));
    c = est::objblk(nx, x.data(), p, q, sigmin, sigmax, z.data(), rspc.data(),
                    cspc.data());
  }

  float operator()(const std::vector<float>& point) {
    return est::popfnc(point.data(), p + q, c);
  }
};
