// wobrin: ARMA(1,1) of TIRVOL with the Student t(4) density, wide limits
// and 100 divisions.
#include "run.h"

namespace {
constexpr runs::config<1, 1, 800, 3> cfg{
    "wobrin", "TIRVOL.DAT", "MLE.WOBRIN", "Z.WOBRIN", false,
    {{1, -3.0f, -0.01f},
     {2, -3.0f, -0.02f},
     {3, 0.5f, 2.0f}},
    1.4286f, 2.1426f, 100, 1};
}  // namespace

int main() { return runs::run(cfg); }
