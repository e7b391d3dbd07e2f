// hirvel: ARMA(1,1) of TIRVOL with the Student t(4) density, close limits
// around one point (a non-invertible moving average) and a grid of 5 divisions.
#include "run.h"

namespace {
constexpr runs::config<1, 1, 800, 3> cfg{
    "hirvel", "TIRVOL.DAT", "MLE.HIRVEL", "Z.HIRVEL", false,
    {{1, -0.5183f, -0.51829f},
     {2, -2.0166f, -2.016599f},
     {3, 0.951163f, 0.951164f}},
    1.4286f, 2.1426f, 5, 1};
}  // namespace

int main() { return runs::run(cfg); }
