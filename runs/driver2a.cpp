// quendo: ARMA(2,12) of MUSKEN with the Laplace density, only the lag-2
// autoregressive and lag-12 moving-average coefficients free, close limits
// around one point and a grid of 4 divisions.
#include "run.h"

namespace {
constexpr runs::config<2, 12, 347, 3> cfg{
    "quendo", "MUSKEN.DAT", "MLE.QUENDO", "Z.QUENDO", true,
    {{2, -0.02691f, -0.0269f},
     {14, -0.702128f, -0.702126f},
     {15, 89.0f, 90.0f}},
    2.0f, 2.0f, 4, 3};
}  // namespace

int main() { return runs::run(cfg); }
