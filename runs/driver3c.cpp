// sarvin: ARMA(2,3) of PELDAR with the exponential power density,
// wide limits and 100 divisions (stochastic search).
#include "run.h"

namespace {
constexpr runs::config<2, 3, 2000, 6> cfg{
    "sarvin", "PELDAR.DAT", "MLE.SARVIN", "Z.SARVIN", false,
    {{1, 0.5f, 1.5f},
     {2, 0.25f, 0.65f},
     {3, 0.25f, 0.75f},
     {4, -1.5f, -1.0f},
     {5, 0.25f, 0.5f},
     {6, 0.5f, 2.0f}},
    2.548f, 9.0f, 100, 1};
}  // namespace

int main() { return runs::run(cfg); }
