#!/usr/bin/env bash
# Builds the project and runs one program (tolmek when none is named) on the
# shipped data in a fresh scratch directory, then shows where its report and
# residual files are and prints the report.
#
#   tools/run.sh [tolmek|sarvin|felrap|gusmot|quendo|wobrin|cadmel|hirvel]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
prog=${1:-tolmek}
case $prog in
  tolmek | sarvin) data=PELDAR.DAT ;;
  felrap | gusmot | quendo) data=MUSKEN.DAT ;;
  wobrin | cadmel | hirvel) data=TIRVOL.DAT ;;
  *)
    echo "usage: tools/run.sh [tolmek|sarvin|felrap|gusmot|quendo|wobrin|cadmel|hirvel]" >&2
    exit 2
    ;;
esac
up=$(printf '%s' "$prog" | tr '[:lower:]' '[:upper:]')

tools/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target "$prog" >/dev/null

scratch=$(mktemp -d "${TMPDIR:-/tmp}/$prog.XXXXXX")
cp "data/$data" "$scratch/"
echo "Running $prog on $data in $scratch ..."
(cd "$scratch" && "$root/build/runs/$prog")
echo "Report:    $scratch/MLE.$up"
echo "Residuals: $scratch/Z.$up ($(wc -l <"$scratch/Z.$up") records)"
echo
cat "$scratch/MLE.$up"
