#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench/) and runs every one of them.
# Extra arguments go to each benchmark program, e.g. --benchmark_filter=popfnc.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DNGMLE_TESTS=OFF >/dev/null
cmake --build build-bench -j4
for b in build-bench/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
