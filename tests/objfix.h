// An objective block over workspaces carved as the library entry carves
// them: the real and complex workspaces at their full sizes for nparm =
// p+q+1 and nx, each slice at its start, so the objective sees exactly the
// room it has inside the library.
#pragma once

#include <cmath>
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
    const int i1 = 114 * np + 101;
    const int i2 = i1 + 2 * nx + 2 * np + 200;
    const int i3 = i2 + 400;
    auto r = [&](int start) { return rspc.data() + (start - 1); };
    c.nx = nx;
    c.nz = nx;
    c.maxlag = est::maxlag;
    c.iq = static_cast<int>(::sqrtf(static_cast<float>(nx)));
    c.p = p;
    c.q = q;
    c.sertol = est::sertol;
    c.sigmin = sigmin;
    c.sigmax = sigmax;
    c.x = x.data();
    c.z = z.data();
    c.xpad = r(i1);
    c.xfilt = r(i1 + nx + np + 100);
    c.cfilt = r(i2);
    c.afilt = r(i2 + 100);
    c.phiprd = r(i2 + 200);
    c.toser = r(i2 + 300);
    c.coefpi = r(i3);
    c.coefpo = r(i3 + np);
    c.coefti = r(i3 + 2 * np);
    c.coefto = r(i3 + 3 * np);
    c.rcoeff = r(i3 + 4 * np);
    c.pmwork = r(i3 + 5 * np);
    c.rqwork = r(i3 + 6 * np);
    c.rootp = cspc.data();
    c.rootq = cspc.data() + np;
    c.rtin = cspc.data() + 2 * np;
    c.rtout = cspc.data() + 3 * np;
  }

  float operator()(const std::vector<float>& point) {
    return est::popfnc(point.data(), p + q, c);
  }
};
