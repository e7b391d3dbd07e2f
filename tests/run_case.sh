#!/usr/bin/env bash
# Runs one program in a fresh scratch directory and checks what it leaves.
#
#   run_case.sh MODE EXE NAME DATA NX SCRATCH DATADIR [NZ NPAR NZERO NNZC METHOD [GOLDEN]]
#
# EXE is the program, NAME its upper-case name (report MLE.NAME, residuals
# Z.NAME), DATA its data file with NX numbers, DATADIR the shipped data.
# Modes:
#   missing   no data file: the run fails, leaving an empty data file and
#             empty report and residual files
#   short     NX-1 numbers: the run fails; the earlier report and residual
#             files are left as they were
#   notnum    a field that is not a number: likewise
#   complete  the shipped data: the run completes silently, replaces earlier
#             files, writes NZ residual records and a report of NPAR limit
#             pairs (NZERO of them 0.0, 0.0), NNZC estimates and the method
#             lines of METHOD (grid or stochastic); a second run in another
#             directory writes the same bytes
#   golden    complete, and both files equal GOLDEN/MLE.NAME and GOLDEN/Z.NAME
#   closed    started with standard input, output and error closed, a run
#             that fails in the read leaves the earlier files as they were
#   zero      the data file is a link to /dev/zero: the read ends at a field
#             too long, with one message
#   fsize     the shipped data under a file-size limit too small for the
#             residual file: the run fails with one message, the earlier
#             files are as they were and no new file is left behind
#   links     the shipped data with the report a link to a file elsewhere,
#             then with the report and residual names hard links to one
#             file: each gets the same bytes as a plain run
#   data      EXE is the data simulator: it remakes DATADIR's three files
set -u
mode=$1 exe=$(realpath "$2") name=$3 data=$4 nx=$5 scratch=$6 datadir=$7
nz=${8:-} npar=${9:-} nzero=${10:-} nnzc=${11:-} method=${12:-} golden=${13:-}
rept=MLE.$name resid=Z.$name
status=0

fail() {
  echo "FAIL: $*" >&2
  status=1
}

fresh() {
  rm -rf "$1" && mkdir -p "$1"
}

# Runs the program in directory $1, under a file-size limit of $2 blocks
# when given; sets rc, out and err.
runin() {
  (cd "$1" && ulimit -f "${2:-unlimited}" && "$exe" >stdout.txt 2>stderr.txt)
  rc=$?
  out=$(cat "$1/stdout.txt")
  err=$(cat "$1/stderr.txt")
}

# A failed run: non-zero status, one message naming file $2 (the data file
# when not given) and containing $1, nothing on standard output.
expect_failure() {
  local file=${2:-$data}
  [ "$rc" -ne 0 ] || fail "exit status 0 after a failed run"
  [ -z "$out" ] || fail "standard output: $out"
  [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] || fail "not one message: $err"
  case $err in
    *"$file"*"$1"*) ;;
    *) fail "message does not name $file with '$1': $err" ;;
  esac
}

# Earlier report and residual files, kept for comparison.
plant_old() {
  printf 'an earlier report\n' >"$1/$rept"
  printf 'earlier residuals\n' >"$1/$resid"
}
expect_old() {
  [ "$(cat "$1/$rept")" = "an earlier report" ] || fail "$rept changed"
  [ "$(cat "$1/$resid")" = "earlier residuals" ] || fail "$resid changed"
}

# Directory $1 holds exactly the names that follow.
expect_names() {
  local dir=$1
  shift
  [ "$(ls -A "$dir" | sort)" = "$(printf '%s\n' "$@" | sort)" ] ||
    fail "$dir holds: $(ls -A "$dir" | tr '\n' ' ')"
}

# Lines of file $1 from the one after the line equal to $2 up to the next
# empty line (or the end).
section() {
  awk -v h="$2" 'on && $0 == "" { exit } on { print } $0 == h { on = 1 }' "$1"
}

check_report() {
  local r=$1/$rept z=$1/$resid
  [ "$(wc -l <"$z")" -eq "$nz" ] || fail "$resid: $(wc -l <"$z") records, not $nz"
  awk 'length($0) != 13 { bad = 1 } END { exit bad }' "$z" ||
    fail "$resid: a record that is not one F13.6 field"
  [ "$(sed -n 1p "$r")" = "INPUTS TO THE NON-GAUSSIAN MLE SUBROUTINE" ] ||
    fail "$rept: first heading"
  [ "$(sed -n 2p "$r" | wc -c)" -eq 60 ] || fail "$rept: inputs record length"
  local m3 m4
  m3=$(sed -n 3p "$r") m4=$(sed -n 4p "$r")
  if [ "$method" = grid ]; then
    [ "$m3" = "SUPPRESS THE STOCHASTIC ROUTINES" ] &&
      [ "${m4#NUMBER OF GRID DIVISIONS=}" != "$m4" ] ||
      fail "$rept: not the grid-search line"
  else
    [ "$m3" = "LET PROGRAM DETERMINE THE OPTIMAL" ] &&
      [ "$m4" = "METHOD TO SEARCH FOR THE SOLUTION" ] ||
      fail "$rept: not the two stochastic-search lines"
  fi
  local lim cov est
  lim=$(section "$r" "COEFFICIENT/PARAMETER LIMITS")
  [ "$(printf '%s\n' "$lim" | grep -c '^.\{26\}$')" -eq "$npar" ] ||
    fail "$rept: not $npar limit pairs"
  [ "$(printf '%s\n' "$lim" | grep -cx '     0.000000     0.000000')" -eq "$nzero" ] ||
    fail "$rept: not $nzero pairs of 0.0"
  cov=$(section "$r" "THE COVARIANCE MATRIX")
  local per=$(((nnzc + 5) / 6)) width=$((13 * (nnzc < 6 ? nnzc : 6)))
  [ "$(printf '%s\n' "$cov" | grep -c .)" -eq $((nnzc * per)) ] ||
    fail "$rept: covariance is not $nnzc rows"
  [ "$nnzc" -gt 6 ] || [ "$(printf '%s\n' "$cov" | grep -c "^.\{$width\}\$")" -eq "$nnzc" ] ||
    fail "$rept: covariance is not $nnzc x $nnzc"
  est=$(section "$r" "THE PARAMETERS AND THEIR STANDARD DEVIATIONS")
  [ "$(printf '%s\n' "$est" | grep -c '^.\{26\}$')" -eq "$nnzc" ] ||
    fail "$rept: not $nnzc estimates"
  [ "$(tail -c 1 "$r" | od -An -c | tr -d ' ')" = '\n' ] || fail "$rept: last record"
}

case $mode in
  missing)
    fresh "$scratch"
    runin "$scratch"
    expect_failure "0 of $nx"
    [ -f "$scratch/$data" ] && [ ! -s "$scratch/$data" ] ||
      fail "no empty $data left behind"
    for f in "$rept" "$resid"; do
      [ -f "$scratch/$f" ] && [ ! -s "$scratch/$f" ] || fail "$f not created empty"
    done
    ;;
  short)
    fresh "$scratch"
    seq 1 $((nx - 1)) >"$scratch/$data"
    plant_old "$scratch"
    runin "$scratch"
    expect_failure "$((nx - 1)) of $nx"
    expect_old "$scratch"
    ;;
  notnum)
    fresh "$scratch"
    seq 1 "$nx" | sed '7s/.*/1.0O/' >"$scratch/$data"
    plant_old "$scratch"
    runin "$scratch"
    expect_failure "value 7 is not a decimal number"
    expect_old "$scratch"
    ;;
  closed)
    fresh "$scratch"
    seq 1 $((nx - 1)) >"$scratch/$data"
    plant_old "$scratch"
    (cd "$scratch" && "$exe" <&- >&- 2>&-)
    rc=$?
    [ "$rc" -ne 0 ] || fail "exit status 0 after a failed read"
    expect_old "$scratch"
    expect_names "$scratch" "$data" "$rept" "$resid"
    ;;
  zero)
    fresh "$scratch"
    ln -s /dev/zero "$scratch/$data"
    plant_old "$scratch"
    runin "$scratch"
    expect_failure "value 1 is longer than 100000 characters"
    expect_old "$scratch"
    ;;
  fsize)
    fresh "$scratch"
    cp "$datadir/$data" "$scratch/"
    plant_old "$scratch"
    runin "$scratch" 4
    expect_failure "cannot write: File too large" "$resid"
    expect_old "$scratch"
    expect_names "$scratch" "$data" "$rept" "$resid" stderr.txt stdout.txt
    ;;
  links)
    fresh "$scratch"
    for d in plain soft hard elsewhere; do mkdir "$scratch/$d"; done
    for d in plain soft hard; do cp "$datadir/$data" "$scratch/$d/"; done
    runin "$scratch/plain"
    [ "$rc" -eq 0 ] || fail "plain run: exit status $rc: $err"
    printf 'an earlier report\n' >"$scratch/elsewhere/target"
    ln -s ../elsewhere/target "$scratch/soft/$rept"
    printf 'earlier results\n' >"$scratch/hard/shared"
    ln "$scratch/hard/shared" "$scratch/hard/$rept"
    ln "$scratch/hard/shared" "$scratch/hard/$resid"
    for d in soft hard; do
      runin "$scratch/$d"
      [ "$rc" -eq 0 ] || fail "run $d: exit status $rc: $err"
      cmp -s "$scratch/plain/$resid" "$scratch/$d/$resid" || fail "$d: $resid differs"
    done
    [ -L "$scratch/soft/$rept" ] &&
      [ "$(readlink "$scratch/soft/$rept")" = ../elsewhere/target ] ||
      fail "$rept is no longer the link"
    cmp -s "$scratch/plain/$rept" "$scratch/elsewhere/target" ||
      fail "the link's target does not hold the report"
    expect_names "$scratch/elsewhere" target
    cmp -s "$scratch/plain/$rept" "$scratch/hard/$rept" || fail "hard: $rept differs"
    [ "$(cat "$scratch/hard/shared")" = "earlier results" ] ||
      fail "the third hard link lost its contents"
    ;;
  complete | golden)
    for d in one two; do
      fresh "$scratch/$d"
      cp "$datadir/$data" "$scratch/$d/"
      head -c 300000 /dev/zero | tr '\0' 'x' >"$scratch/$d/$rept"
      head -c 300000 /dev/zero | tr '\0' 'y' >"$scratch/$d/$resid"
      runin "$scratch/$d"
      [ "$rc" -eq 0 ] || fail "run $d: exit status $rc: $err"
      [ -z "$out$err" ] || fail "run $d wrote on the terminal: $out$err"
      check_report "$scratch/$d"
    done
    for f in "$rept" "$resid"; do
      cmp -s "$scratch/one/$f" "$scratch/two/$f" || fail "$f differs between two runs"
    done
    cmp -s "$datadir/$data" "$scratch/one/$data" || fail "$data changed"
    if [ "$mode" = golden ]; then
      for f in "$rept" "$resid"; do
        cmp "$golden/$f" "$scratch/one/$f" || fail "$f differs from $golden/$f"
      done
    fi
    ;;
  data)
    fresh "$scratch"
    "$exe" "$scratch" || fail "simulator failed"
    for f in PELDAR.DAT MUSKEN.DAT TIRVOL.DAT; do
      cmp "$datadir/$f" "$scratch/$f" || fail "$f is not what the simulator writes"
    done
    ;;
  *)
    echo "run_case.sh: unknown mode $mode" >&2
    exit 2
    ;;
esac
[ "$status" -eq 0 ] && rm -rf "$scratch"
exit "$status"
