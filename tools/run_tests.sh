#!/usr/bin/env bash
# Installs what the tests need when it is missing (tools/needs.sh: Debian
# packages through apt-get, as root or with sudo), builds the programs and
# runs every test, in three stages:
#   plain     build/ as it is, the whole suite;
#   sanitize  build-sanitize/ (ZX_SANITIZE=ON: AddressSanitizer and
#             UndefinedBehaviorSanitizer on both rule sets), the whole suite
#             but the reproducibility check (label "reproducible", a build
#             of its own that the plain stage has made);
#   valgrind  the programs of build/ run again under valgrind's memcheck, for
#             every test but the sweeps (label "sweep", far too many runs)
#             and the reproducibility check.
# ZX_TEST_STAGES picks stages (default "plain sanitize valgrind"), ZX_JOBS the
# parallel jobs (default: the number of processors).
#
# A package that cannot be installed stops the run before the tests, with
# the list and the line that installs it; ZX_ALLOW_MISSING_TOOLS=1 runs
# without it instead, and the summary at the end names that opt-out, the
# packages and every test that was skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${ZX_JOBS:-$(nproc 2>/dev/null || echo 2)}
stages=${ZX_TEST_STAGES:-plain sanitize valgrind}

has_stage() { [[ " $stages " == *" $1 "* ]]; }

summary=()
skipped=()
print_summary() {
  local status=$?
  echo
  echo "== tools/run_tests.sh summary =="
  if [ ${#summary[@]} -eq 0 ]; then
    echo "no stage ran"
  else
    printf '%s\n' "${summary[@]}"
  fi
  if [ "${ZX_ALLOW_MISSING_TOOLS:-}" = 1 ]; then
    echo "opt-out ZX_ALLOW_MISSING_TOOLS=1: missing packages: ${zx_missing[*]:-none}"
  fi
  if [ ${#skipped[@]} -gt 0 ]; then
    echo "skipped tests (${#skipped[@]}):"
    printf '  %s\n' "${skipped[@]}"
  fi
  [ "$status" -eq 0 ] && echo "result: passed" || echo "result: FAILED"
}
trap print_summary EXIT

# ctest in one stage: the result line and the skipped tests go to the summary.
run_ctest() {
  local stage=$1 dir=$2 log status=0
  shift 2
  log=$dir/ctest-$stage.log
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs" "$@" 2>&1 | tee "$log" ||
    status=$?
  local result
  result=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1 || true)
  summary+=("$stage: ${result:-no result} ($dir)")
  while IFS= read -r line; do
    skipped+=("$stage: $line")
  done < <(sed -nE 's/^[[:space:]]*[0-9]+ - (.*) \(Skipped\)$/\1/p' "$log")
  return "$status"
}

# shellcheck source=tools/needs.sh
. tools/needs.sh
groups=(build test)
has_stage valgrind && groups+=(valgrind)
zx_need "${groups[@]}"
valgrind_missing=0
for p in ${zx_missing[@]+"${zx_missing[@]}"}; do [ "$p" = valgrind ] && valgrind_missing=1; done

if has_stage plain || has_stage valgrind; then
  cmake -S . -B build
  cmake --build build -j "$jobs"
fi
if has_stage plain; then
  run_ctest plain build
fi

if has_stage sanitize; then
  cmake -S . -B build-sanitize -DZX_SANITIZE=ON
  cmake --build build-sanitize -j "$jobs"
  run_ctest sanitize build-sanitize -LE reproducible
fi

if has_stage valgrind; then
  if [ "$valgrind_missing" = 1 ]; then
    summary+=("valgrind: skipped, valgrind is not installed (ZX_ALLOW_MISSING_TOOLS=1)")
  else
    # Any memcheck error or definite/indirect leak makes the program end with
    # 99 and write to standard error, which every black-box test compares;
    # children are followed (a test may start a program through a shell).
    valgrind=$(command -v valgrind)
    export ZX_TEST_WRAPPER="$valgrind -q --trace-children=yes --error-exitcode=99 --leak-check=full \
--errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect"
    run_ctest valgrind build -LE 'sweep|reproducible'
  fi
fi
