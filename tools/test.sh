#!/usr/bin/env bash
# Builds everything and runs the whole test suite, then builds again with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs the unit tests and
# the fast programs' tests under them.  Fails on any failure or report.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"
(cd build && ctest -j"$jobs" --output-on-failure)

cmake -S . -B build-san -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNGMLE_SANITIZE=ON -DNGMLE_BENCH=OFF
cmake --build build-san -j"$jobs"
(cd build-san && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest -j"$jobs" --output-on-failure -L 'unit|fast')
