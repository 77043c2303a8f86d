#!/usr/bin/env bash
# Benchmark: each program over batches of inputs, one process per file as a
# user's shell loop runs it, against its floor and against cp.
#
#   bash bench/run.sh [FILES [ROUNDS]]     (default 40 30)
#
# The programs are built in build-bench/ as Release, linked as always (the
# C++ runtime inside, the C library shared). The floor, bench/floor.c, is
# built with the same compiler and link options: it reads the input whole
# and writes a file of the size of the program's output, and for quillet
# also creates, writes, reads back and removes one staging file per tape
# file in the current directory. It is the least a conversion can cost.
#
# make_examples writes FILES inputs of each kind into build-bench/bench/in:
# SNA 48 KB snapshots, Z80 128 KB version 3.0 snapshots with all eight banks
# filled, TAP tapes of 20 tape files each and the same tapes as TZX files
# (quillet's second row; its floor reads and writes the same bytes, and
# the route a user took before, tapeconv to a TAP and quillet of that, is
# timed beside it). A round runs, for each program,
# one batch of the program, one of the floor and one of cp (cp of the input
# and of a file of the output's size), interleaved file by file, so that
# load from elsewhere falls on all three alike; each batch writes into a
# fresh directory. The fastest batch of each over ROUNDS rounds counts.
# Printed per program: milliseconds per file of program, floor and cp; the
# ratios program/floor (target: 1.30 at most) and program/cp; the peak
# resident memory of one conversion of program and floor (GNU time's %M).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

files=${1:-40}
rounds=${2:-30}

# GNU time gives the peak memory; the benchmark installs nothing itself.
if [ ! -x /usr/bin/time ]; then
  echo "bench: /usr/bin/time (GNU time) is missing; install it with: sudo apt-get install time" >&2
  exit 1
fi

build=$root/build-bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j 2 --target morvane tessolk quillet make_examples >/dev/null
tapeconv=$(command -v tapeconv || true)
if [ -z "$tapeconv" ]; then
  echo "bench: tapeconv (Debian package fuse-emulator-utils) is missing" >&2
  exit 1
fi
bin=$build/bin

work=$build/bench
rm -rf "$work"
mkdir -p "$work"
# The programs' own link options: the C++ runtime is linked in, which a C
# program does not have; libgcc is linked in as theirs is.
${CC:-cc} -std=c99 -O3 -static-libgcc -o "$work/floor" bench/floor.c
floor=$work/floor
"$build/tools/make_examples" batch "$work/in" "$files" "$files" "$files"

calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }
min() { if [ -z "$1" ] || [ "$2" -lt "$1" ]; then echo "$2"; else echo "$1"; fi; }

# fresh DIR [FILES...]: an empty directory DIR, with FILES copied into it.
fresh() {
  local dir=$1
  shift
  rm -rf "$dir"
  mkdir -p "$dir"
  if [ $# -gt 0 ]; then cp "$@" "$dir"/; fi
}

# run_round PROGRAM KIND EXTENSION: one batch of the program, one of the
# floor and one of cp, file by file in turn (the program on a file, the
# floor on it, cp of it), each in a fresh directory of its own. Sets
# sum_program, sum_floor and sum_copy to the microseconds of each batch;
# the clock is read without a process of its own.
run_round() {
  local program=$1 kind=$2 extension=$3 k t0 t1 t2 t3 flags=""
  [ "$program" = quillet ] && flags=-t
  local inputs=("$work/in/$kind"/*)
  local names=("${inputs[@]##*/}")
  names=("${names[@]/%.$kind/.$extension}")
  local sizes
  mapfile -t sizes < <(cd "$work/first-$kind" && stat -c %s "${names[@]}")
  # morvane writes beside its input: it converts copies in its directory.
  local converted=("${inputs[@]}")
  if [ "$program" = morvane ]; then
    fresh "$work/run-program" "${inputs[@]}"
    converted=("${inputs[@]##*/}")
    converted=("${converted[@]/#/$work/run-program/}")
  else
    fresh "$work/run-program"
  fi
  fresh "$work/run-floor"
  fresh "$work/run-copy"
  fresh "$work/run-route"
  sum_program=0 sum_floor=0 sum_copy=0 sum_route=0
  for ((k = 0; k < ${#inputs[@]}; ++k)); do
    cd "$work/run-program"
    t0=${EPOCHREALTIME/[.,]/}
    "$bin/$program" "${converted[k]}" >/dev/null 2>&1
    t1=${EPOCHREALTIME/[.,]/}
    cd "$work/run-floor"
    t2=${EPOCHREALTIME/[.,]/}
    "$floor" $flags "${inputs[k]}" "${names[k]}" "${sizes[k]}" >/dev/null 2>&1
    t3=${EPOCHREALTIME/[.,]/}
    sum_program=$((sum_program + t1 - t0))
    sum_floor=$((sum_floor + t3 - t2))
    t0=${EPOCHREALTIME/[.,]/}
    cp "${inputs[k]}" "$work/reference.$extension" "$work/run-copy"/
    t1=${EPOCHREALTIME/[.,]/}
    sum_copy=$((sum_copy + t1 - t0))
    if [ "$kind" = tzx ]; then
      # The route before quillet read TZX: tapeconv's TAP, then quillet of it.
      cd "$work/run-route"
      t0=${EPOCHREALTIME/[.,]/}
      "$tapeconv" "${inputs[k]}" "route.tap" >/dev/null 2>&1
      "$bin/$program" route.tap >/dev/null 2>&1
      t1=${EPOCHREALTIME/[.,]/}
      sum_route=$((sum_route + t1 - t0))
    fi
  done
  cd "$root"
}

peak_kb() {  # peak_kb DIR COMMAND...: maximum resident set in KB
  local dir=$1
  shift
  (cd "$dir" && /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1)
}

jobs=("tessolk sna scl" "morvane z80 scl" "quillet tap trd" "quillet tzx trd")
declare -A best_program best_floor best_copy
best_route=""

# One untimed run of each program gives the outputs' names and sizes, and
# the reference output that cp copies.
for job in "${jobs[@]}"; do
  set -- $job
  program=$1 kind=$2 extension=$3
  inputs=("$work/in/$kind"/*)
  fresh "$work/first-$kind" "${inputs[@]}"
  (cd "$work/first-$kind" && for f in *."$kind"; do "$bin/$program" "$f" >/dev/null 2>&1; done)
  outputs=("$work/first-$kind"/*."$extension")
  if [ "${#outputs[@]}" -ne "${#inputs[@]}" ]; then
    echo "bench: $program wrote ${#outputs[@]} outputs for ${#inputs[@]} inputs" >&2
    exit 1
  fi
  cp "${outputs[0]}" "$work/reference.$extension"
done

for ((round = 0; round < rounds; ++round)); do
  for job in "${jobs[@]}"; do
    set -- $job
    run_round "$@"
    best_program[$1.$2]=$(min "${best_program[$1.$2]:-}" "$sum_program")
    best_floor[$1.$2]=$(min "${best_floor[$1.$2]:-}" "$sum_floor")
    best_copy[$1.$2]=$(min "${best_copy[$1.$2]:-}" "$sum_copy")
    [ "$2" = tzx ] && best_route=$(min "$best_route" "$sum_route")
  done
done

printf '%-12s %5s %9s %9s %9s %11s %8s %9s %9s\n' \
  program files "prog ms" "floor ms" "cp ms" prog/floor prog/cp "peak KB" "floor KB"
for job in "${jobs[@]}"; do
  set -- $job
  program=$1 kind=$2 extension=$3
  inputs=("$work/in/$kind"/*)
  first=$(basename "${inputs[0]}")
  size=$(stat -c %s "$work/reference.$extension")
  flags=""
  [ "$program" = quillet ] && flags=-t
  fresh "$work/run" "${inputs[0]}"
  peak=$(peak_kb "$work/run" "$bin/$program" "$first")
  fresh "$work/run" "${inputs[0]}"
  floor_peak=$(peak_kb "$work/run" "$floor" $flags "$first" "out.$extension" "$size")
  n=${#inputs[@]}
  p=${best_program[$program.$kind]} f=${best_floor[$program.$kind]} c=${best_copy[$program.$kind]}
  label=$program
  [ "$kind" = tzx ] && label="$program TZX"
  printf '%-12s %5d %9.3f %9.3f %9.3f %11.2f %8.2f %9d %9d\n' "$label" "$n" \
    "$(calc "$p / 1000 / $n")" "$(calc "$f / 1000 / $n")" "$(calc "$c / 1000 / $n")" \
    "$(calc "$p / $f")" "$(calc "$p / $c")" "$peak" "$floor_peak"
  [ "$kind" = tzx ] && tzx_program=$p tzx_files=$n
done
echo
printf 'TZX before: tapeconv + quillet of its TAP %.3f ms per file; quillet of the TZX / that %.2f\n' \
  "$(calc "$best_route / 1000 / $tzx_files")" "$(calc "$tzx_program / $best_route")"
echo
echo "fastest of $rounds rounds; target: prog/floor at most 1.30"
uptime
