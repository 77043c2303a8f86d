#!/usr/bin/env bash
# Benchmark: tapedisk against the programs it stands for, run one after the
# other as a user ran them before it:
#
#   bash bench/tapedisk.sh [ROUNDS]          (default 20; E2E_ROMS or
#                                             ../shared/trdos/roms holds 48.rom)
#
# Built in build-bench/ as Release. Two tapes of make_examples routes: the
# files route (a loader that trdboot rewrites) against quillet and then
# trdboot, and the snapshot route (code that loads 24,000 bytes with every
# edge played) against tapesnap and then morvane. The fastest run of each
# over ROUNDS rounds counts, the three taken in turn so that load from
# elsewhere falls on all alike. Targets: files route at most 1.20 of its
# pair, snapshot route at most 1.10 of its pair.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
rounds=${1:-20}
rom=${E2E_ROMS:-$root/../shared/trdos/roms}/48.rom
[ -f "$rom" ] || { echo "bench: no 48K ROM at $rom (E2E_ROMS names its folder)" >&2; exit 1; }
build=$root/build-bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j 2 --target tapedisk quillet trdboot tapesnap morvane make_examples >/dev/null
bin=$build/bin
work=$build/bench-tapedisk
rm -rf "$work"
mkdir -p "$work"
"$build/tools/make_examples" routes "$work/in" "$rom"

# micro DIR COMMAND...: the microseconds COMMAND takes in DIR
micro() {
  local dir=$1 t0 t1
  shift
  cd "$dir"
  t0=${EPOCHREALTIME/[.,]/}
  "$@" >/dev/null 2>&1
  t1=${EPOCHREALTIME/[.,]/}
  cd "$root"
  echo $((t1 - t0))
}
fresh() { rm -rf "$1" && mkdir -p "$1" && cp "$work/in/$2" "$1"/; }
min() { if [ -z "$1" ] || [ "$2" -lt "$1" ]; then echo "$2"; else echo "$1"; fi; }
calc() { awk "BEGIN { printf \"%.3f\", $1 }"; }

best_files="" best_pair_files="" best_snap="" best_pair_snap=""
for ((round = 0; round < rounds; ++round)); do
  fresh "$work/a" files.tap
  best_files=$(min "$best_files" "$(micro "$work/a" "$bin/tapedisk" files.tap)")
  fresh "$work/b" files.tap
  q=$(micro "$work/b" "$bin/quillet" files.tap)
  t=$(micro "$work/b" "$bin/trdboot" files.trd)
  best_pair_files=$(min "$best_pair_files" $((q + t)))
  fresh "$work/c" snapshot.tap
  best_snap=$(min "$best_snap" "$(micro "$work/c" "$bin/tapedisk" --rom "$rom" snapshot.tap)")
  fresh "$work/d" snapshot.tap
  s=$(micro "$work/d" "$bin/tapesnap" --rom "$rom" snapshot.tap)
  m=$(micro "$work/d" "$bin/morvane" snapshot.z80)
  best_pair_snap=$(min "$best_pair_snap" $((s + m)))
done
[ -f "$work/a/files.trd" ] && [ -f "$work/c/snapshot.trd" ] ||
  { echo "bench: tapedisk wrote no disk" >&2; exit 1; }
grep -q . <(cd "$work/c" && "$bin/tapedisk" --rom "$rom" snapshot.tap | grep "snapshot at") ||
  { echo "bench: snapshot.tap did not take the snapshot route" >&2; exit 1; }

printf '%-16s %12s %14s %8s\n' route "tapedisk ms" "the pair ms" ratio
printf '%-16s %12s %14s %8s\n' "files" "$(calc "$best_files / 1000")" \
  "$(calc "$best_pair_files / 1000")" "$(calc "$best_files / $best_pair_files")"
printf '%-16s %12s %14s %8s\n' "snapshot" "$(calc "$best_snap / 1000")" \
  "$(calc "$best_pair_snap / 1000")" "$(calc "$best_snap / $best_pair_snap")"
echo "fastest of $rounds rounds; targets: files at most 1.20 of quillet + trdboot, snapshot at most 1.10 of tapesnap + morvane"
uptime
