// tolmek: ARMA(2,3) of PELDAR with the exponential power density,
// close limits around one point and a grid of 2 divisions.
#include "run.h"

namespace {
constexpr runs::config<2, 3, 2000, 6> cfg{
    "tolmek", "PELDAR.DAT", "MLE.TOLMEK", "Z.TOLMEK", false,
    {{1, 1.314f, 1.315f},
     {2, 0.4375f, 0.4378f},
     {3, 0.522f, 0.523f},
     {4, -1.2505f, -1.25f},
     {5, 0.37f, 0.3725f},
     {6, 0.998f, 0.999f}},
    2.548f, 9.0f, 2, 1};
}  // namespace

int main() { return runs::run(cfg); }
