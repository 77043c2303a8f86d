#!/usr/bin/env bash
# Benchmark: tapesnap's rate, emulated seconds over wall seconds, beside
# SkoolKit's tap2sna.py on the same tapes:
#
#   bash bench/tapesnap.sh [-r ROUNDS] [TAPE...]   (default 5 rounds; E2E_ROMS
#                                                   or ../shared/trdos/roms
#                                                   holds 48.rom)
#
# Built in build-bench/ as Release. With no TAPE, the make_examples tape
# whose code loads 24,000 bytes with every edge played. Each run is made in
# a fresh directory with the tape copied in; the fastest of ROUNDS counts,
# tapesnap and tap2sna taken in turn so that load from elsewhere falls on
# both alike. The emulated seconds are those tapesnap reports. tap2sna.py
# (its C simulator, its default settings: no contention, its own shortcuts
# for known loaders) is the one TAP2SNA names, else the one on PATH; without
# it that column is left out.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
rounds=5
if [ "${1:-}" = "-r" ]; then
  rounds=$2
  shift 2
fi
rom=${E2E_ROMS:-$root/../shared/trdos/roms}/48.rom
[ -f "$rom" ] || { echo "bench: no 48K ROM at $rom (E2E_ROMS names its folder)" >&2; exit 1; }
tap2sna=${TAP2SNA:-$(command -v tap2sna.py || true)}
build=$root/build-bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j 2 --target tapesnap make_examples >/dev/null
bin=$build/bin
work=$build/bench-tapesnap
rm -rf "$work"
mkdir -p "$work"
tapes=("$@")
if [ ${#tapes[@]} -eq 0 ]; then
  "$build/tools/make_examples" routes "$work/in" "$rom"
  tapes=("$work/in/snapshot.tap")
fi

# micro DIR COMMAND...: the microseconds COMMAND takes in DIR
micro() {
  local dir=$1 t0 t1
  shift
  cd "$dir"
  t0=${EPOCHREALTIME/[.,]/}
  "$@" >/dev/null 2>&1 || true
  t1=${EPOCHREALTIME/[.,]/}
  cd "$root"
  echo $((t1 - t0))
}
min() { if [ -z "$1" ] || [ "$2" -lt "$1" ]; then echo "$2"; else echo "$1"; fi; }
calc() { awk "BEGIN { printf \"%.3f\", $1 }"; }
fresh() { rm -rf "$1" && mkdir -p "$1" && cp "$2" "$1/tape.${2##*.}"; }

printf '%-40s %10s %10s %8s %12s %8s\n' tape emulated "tapesnap" rate "tap2sna" ratio
for tape in "${tapes[@]}"; do
  ext=${tape##*.}
  fresh "$work/run" "$tape"
  line=$(cd "$work/run" && "$bin/tapesnap" --rom "$rom" "tape.$ext" 2>&1 || true)
  # "..., N s emulated", or "no stop within N s" where it gives no snapshot
  emulated=$(echo "$line" | sed -n 's/.* \([0-9.]*\) s emulated.*/\1/p; s/.*no stop within \([0-9.]*\) s.*/\1/p')
  [ -n "$emulated" ] || { echo "bench: tapesnap gave no time for $tape: $line" >&2; exit 1; }
  best="" best_sk=""
  for ((round = 0; round < rounds; ++round)); do
    fresh "$work/run" "$tape"
    best=$(min "$best" "$(micro "$work/run" "$bin/tapesnap" --rom "$rom" "tape.$ext")")
    if [ -n "$tap2sna" ]; then
      fresh "$work/run" "$tape"
      best_sk=$(min "$best_sk" "$(micro "$work/run" python3 "$tap2sna" "tape.$ext" out.z80)")
    fi
  done
  sk="-" ratio="-"
  if [ -n "$best_sk" ]; then
    sk="$(calc "$best_sk / 1000000") s"
    ratio=$(calc "$best / $best_sk")
  fi
  printf '%-40s %8s s %8s s %8s %12s %8s\n' "$(basename "$tape" | cut -c1-40)" "$emulated" \
    "$(calc "$best / 1000000")" "$(calc "$emulated * 1000000 / $best")x" "$sk" "$ratio"
done
echo "fastest of $rounds rounds; ratio: tapesnap's time over tap2sna's (below 1: tapesnap ahead)"
uptime
