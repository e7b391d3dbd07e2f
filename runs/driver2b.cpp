// felrap: ARMA(2,12) of MUSKEN with the Laplace density, only the lag-2
// autoregressive and lag-12 moving-average coefficients free, wide limits and
// 100 divisions.
#include "run.h"

namespace {
constexpr runs::config<2, 12, 347, 3> cfg{
    "felrap", "MUSKEN.DAT", "MLE.FELRAP", "Z.FELRAP", true,
    {{2, -0.991f, -0.005f},
     {14, -0.99f, -0.01f},
     {15, 50.0f, 150.0f}},
    2.0f, 2.0f, 100, 3};
}  // namespace

int main() { return runs::run(cfg); }
