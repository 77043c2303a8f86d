#!/usr/bin/env bash
# Fuzzes the cores in process with libFuzzer (clang, Debian packages clang and
# the libclang-rt-N-dev of the installed clang, which tools/needs.sh names).
#
#   tools/libfuzz.sh [SECONDS [WORKERS [RUNS]]]
#
# Builds the fuzz targets of tests/fuzz/ with clang++ and
# -fsanitize=fuzzer,address,undefined in build-libfuzz/ (or $ZX_LIBFUZZ_DIR),
# writes their seed corpora with the tests' builders, and runs each target for
# SECONDS (default 30) in a scratch directory of its own
# (<dir>/run/<target>/: corpus/, artifacts/, logs). WORKERS (default 1) runs
# that many processes of each target at once on one shared corpus; RUNS, when
# given, ends each process after that many executions (whichever of time and
# runs comes first). An input that takes 10 s or more counts as a timeout,
# and 2 GB as out of memory.
#
# ZX_LIBFUZZ_TARGETS narrows the campaigns to some of the targets (all those
# of ZX_FUZZ_TARGETS in cmake/Parts.cmake by default).
#
# Prints and keeps in <dir>/libfuzz-summary.txt one line per target: the
# executions, the coverage and features of the final corpus, its size and the
# findings (crash, leak, timeout and oom inputs, copied to
# <dir>/findings/<target>/). Ends with status 1 when any target found
# anything or could not run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
. tools/parts.sh
seconds=${1:-30}
workers=${2:-1}
runs=${3:-}
dir=${ZX_LIBFUZZ_DIR:-build-libfuzz}
case $dir in /*) ;; *) dir=$root/$dir ;; esac
cxx=${ZX_LIBFUZZ_CXX:-clang++}

command -v "$cxx" >/dev/null || { echo "libfuzz.sh: $cxx not found (Debian package clang)" >&2; exit 1; }

targets=(${ZX_LIBFUZZ_TARGETS:-$(zx_list ZX_FUZZ_TARGETS)})

mkdir -p "$dir"
CXX=$cxx cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZX_LIBFUZZER=ON \
  -DZX_BUILD_TESTS=OFF >"$dir/configure.log" 2>&1 || { tail -40 "$dir/configure.log" >&2; exit 1; }
cmake --build "$dir" -j "${ZX_LIBFUZZ_BUILD_JOBS:-8}" --target libfuzz_all >"$dir/build.log" 2>&1 ||
  { tail -40 "$dir/build.log" >&2; exit 1; }

rm -rf "$dir/seeds" "$dir/findings"
"$dir/tests/fuzz/make_libfuzz_seeds" "$dir/seeds"

# The longest input of every target: 4 KB holds a compressed 128 KB
# snapshot with all its banks nearly empty (a run gives at most 255 bytes,
# so a bank takes some 260) and a tape of several files.
max_len=4096

summary=$dir/libfuzz-summary.txt
: >"$summary"
status=0
for target in "${targets[@]}"; do
  bin=$dir/fuzz/$target
  seeds=$dir/seeds/${target%_dos}
  work=$dir/run/$target
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  flags=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len"
         -artifact_prefix="$work/artifacts/" -print_final_stats=1)
  [ -n "$runs" ] && flags+=(-runs="$runs")
  start=$(date +%s)
  set +e
  if [ "$workers" -gt 1 ]; then
    # Each job writes fuzz-<n>.log into the current directory.
    (cd "$work" && "$bin" "${flags[@]}" -jobs="$workers" -workers="$workers" corpus "$seeds" \
      >"$work/main.log" 2>&1)
  else
    (cd "$work" && "$bin" "${flags[@]}" corpus "$seeds" >"$work/fuzz-0.log" 2>&1)
  fi
  rc=$?
  set -e
  elapsed=$(($(date +%s) - start))

  execs=$(cat "$work"/fuzz-*.log 2>/dev/null | sed -n 's/^stat::number_of_executed_units: //p' |
    awk '{ s += $1 } END { print s + 0 }')
  # The coverage of the whole corpus the processes left, seeds included.
  "$bin" -runs=0 -max_len="$max_len" "$work/corpus" "$seeds" >"$work/coverage.log" 2>&1 || true
  inited=$(grep -m1 'INITED' "$work/coverage.log" || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$inited")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$inited")
  corp=$(find "$work/corpus" -type f | wc -l)
  findings=$(find "$work/artifacts" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
    -o -name 'oom-*' \) | wc -l)
  if [ "$findings" -gt 0 ]; then
    mkdir -p "$dir/findings/$target"
    cp "$work"/artifacts/* "$dir/findings/$target/"
  fi
  verdict=ok
  if [ "$findings" -gt 0 ]; then
    verdict=FINDINGS
  elif [ "$rc" -ne 0 ] || [ "$execs" -eq 0 ] || [ -z "$cov" ]; then
    verdict="FAILED (status $rc)"
  fi
  [ "$verdict" = ok ] || status=1
  line=$(printf '%-13s %11s executions in %5ss (%s worker(s)), cov %s, ft %s, corpus %s, findings %s: %s' \
    "$target" "$execs" "$elapsed" "$workers" "${cov:-?}" "${ft:-?}" "$corp" "$findings" "$verdict")
  echo "$line" | tee -a "$summary"
done
exit $status
