#!/usr/bin/env bash
# Fuzzes the programs with AFL++ (Debian package afl++).
#
#   tools/fuzz.sh [SECONDS [DOS_SECONDS]]
#
# Builds every program of cmake/Parts.cmake with afl-clang-fast++ and
# AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/ (or
# $ZX_FUZZ_DIR), writes the seed corpus that the test builders make
# (tests/hardening/seeds.cpp), and runs one bounded campaign per program:
# SECONDS (default 60) for each Linux build, DOS_SECONDS (default 20, 0 to
# leave them out) for each DOS build (the programs of ZX_DOS_PROGRAMS). Each
# campaign feeds its input file on the command line and runs in a scratch
# directory of its own, since the programs write their output into the
# current directory or beside the input, or replace the input itself
# (trdboot). A run that takes longer than a second counts as a hang (five for
# tapesnap and tapedisk, built to give each tape at most 60 s of emulated time; they run on
# the 48K ROM of E2E_ROMS or ../shared/trdos/roms, and are left out, with a
# line that says so, where there is none).
#
# ZX_FUZZ_PROGRAMS narrows the campaigns to some of the programs (names out
# of ZX_PROGRAMS); an unknown name, or none, stops the run with status 2.
#
# Prints and keeps in <dir>/fuzz-summary.txt the executions, crashes and
# hangs of each campaign; findings are copied to <dir>/findings/<build>/.
# Ends with status 1 when any campaign found a crash or a hang or could not
# run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
. tools/parts.sh
seconds=${1:-60}
dos_seconds=${2:-20}
dir=${ZX_FUZZ_DIR:-build-fuzz}
case $dir in /*) ;; *) dir=$root/$dir ;; esac

all_programs=$(zx_list ZX_PROGRAMS)
dos_programs=$(zx_list ZX_DOS_PROGRAMS)
programs=()
read -r -a requested <<<"${ZX_FUZZ_PROGRAMS:-$all_programs}"
for p in "${requested[@]}"; do
  case " $all_programs " in
    *" $p "*) programs+=("$p") ;;
    *) echo "fuzz.sh: unknown program \"$p\" in ZX_FUZZ_PROGRAMS (the programs: $all_programs)" >&2; exit 2 ;;
  esac
done
[ ${#programs[@]} -gt 0 ] || { echo "fuzz.sh: ZX_FUZZ_PROGRAMS names no program (the programs: $all_programs)" >&2; exit 2; }

for tool in afl-fuzz afl-clang-fast afl-clang-fast++; do
  command -v "$tool" >/dev/null || { echo "fuzz.sh: $tool not found (Debian package afl++)" >&2; exit 1; }
done
targets=(make_fuzz_seeds)
for p in "${programs[@]}"; do
  targets+=("$p")
  zx_in "$p" $dos_programs && targets+=("${p}_dos")
done

# The sanitizers are those of AFL's compiler wrapper; they have to be in the
# environment while compiling and linking.
export AFL_USE_ASAN=1 AFL_USE_UBSAN=1 AFL_QUIET=1
# tapesnap's and tapedisk's runs are bounded to 60 s of emulated time each.
CC=afl-clang-fast CXX=afl-clang-fast++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZX_TAPESNAP_LIMIT_SECONDS=60 >/dev/null
cmake --build "$dir" -j "$(nproc 2>/dev/null || echo 2)" --target "${targets[@]}" >"$dir/build.log" 2>&1 ||
  { tail -40 "$dir/build.log" >&2; exit 1; }
unset AFL_USE_ASAN AFL_USE_UBSAN AFL_QUIET

rm -rf "$dir/seeds" "$dir/campaigns" "$dir/findings"
"$dir/tests/hardening/make_fuzz_seeds" "$dir/seeds" >/dev/null

export AFL_SKIP_CPUFREQ=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 AFL_NO_UI=1 AFL_NO_AFFINITY=1
export AFL_NO_CRASH_README=1

stat_of() {  # stat_of FILE KEY...: the first of the keys present in fuzzer_stats
  local file=$1 key value
  shift
  for key in "$@"; do
    value=$(awk -F' *: *' -v k="$key" '$1 == k { print $2 }' "$file")
    [ -n "$value" ] && { echo "$value"; return; }
  done
  echo "?"
}

summary=$dir/fuzz-summary.txt
: >"$summary"
failed=0
for p in "${programs[@]}"; do
  for flavour in linux dos; do
    if [ "$flavour" = linux ]; then
      name=$p bin=$dir/bin/$p budget=$seconds
    else
      zx_in "$p" $dos_programs || continue
      name=${p}_dos bin=$dir/bin/dos/$p budget=$dos_seconds
    fi
    [ "$budget" -gt 0 ] || continue
    work=$dir/campaigns/$name
    # tapesnap runs on the 48K ROM, which is not ours to ship (E2E_ROMS, else
    # ../shared/trdos/roms); without it its campaign is not run, and said.
    extra=() limit=1000
    if [ "$p" = tapesnap ] || [ "$p" = tapedisk ]; then
      rom=${E2E_ROMS:-$root/../shared/trdos/roms}/48.rom
      if [ ! -f "$rom" ]; then
        echo "$name: not fuzzed: no $rom" | tee -a "$summary"
        continue
      fi
      extra=(--rom "$(cd "$(dirname "$rom")" && pwd)/48.rom") limit=5000
    fi
    mkdir -p "$work/cwd"
    input=$work/cwd/input.$(zx_list "ZX_INPUT_$p")
    # Every seed converts (or is refused) with status 0 through the same
    # input path: the campaign really reaches the program's conversion.
    for seed in "$dir/seeds/$p"/*; do
      cp "$seed" "$input"
      if ! (cd "$work/cwd" && "$bin" ${extra[@]+"${extra[@]}"} "$input") >"$work/seed.log" 2>&1; then
        echo "$name: seed $(basename "$seed") does not convert, see $work/seed.log" | tee -a "$summary"
        failed=1
        continue 2
      fi
    done
    rm -f "$work/cwd"/*
    status=0
    # afl-fuzz writes each test case to the file named by -f, which the
    # program gets as its argument (this afl-fuzz leaves @@ alone with -f).
    # It removes and writes that file anew before every run, so a program
    # that replaces its input (trdboot) starts each run from the test case,
    # never from the image the run before it left.
    (cd "$work/cwd" && afl-fuzz -i "$dir/seeds/$p" -o "$work/out" -f "$input" -t "$limit" -m none \
      -V "$budget" -- "$bin" ${extra[@]+"${extra[@]}"} "$input") >"$work/afl.log" 2>&1 || status=$?
    stats=$work/out/default/fuzzer_stats
    if [ "$status" -ne 0 ] || [ ! -f "$stats" ]; then
      echo "$name: afl-fuzz could not run (status $status), see $work/afl.log" | tee -a "$summary"
      tail -20 "$work/afl.log" >&2
      failed=1
      continue
    fi
    crashes=$(find "$work/out/default/crashes" -type f -name 'id:*' | wc -l)
    hangs=$(find "$work/out/default/hangs" -type f -name 'id:*' | wc -l)
    printf '%s: %s s, %s executions, %s paths, %s crashes, %s hangs\n' "$name" "$budget" \
      "$(stat_of "$stats" execs_done)" "$(stat_of "$stats" corpus_count paths_total)" \
      "$crashes" "$hangs" | tee -a "$summary"
    if [ "$crashes" -gt 0 ] || [ "$hangs" -gt 0 ]; then
      failed=1
      mkdir -p "$dir/findings/$name"
      find "$work/out/default/crashes" "$work/out/default/hangs" -type f -name 'id:*' \
        -exec cp {} "$dir/findings/$name/" \;
    fi
  done
done
[ "$failed" -eq 0 ] || echo "fuzz.sh: findings in $dir/findings" >&2
exit "$failed"
