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
# The emulator tests (label "emulator": tapes and their disks run on Fuse by
# ../shared/trdos/tape_vs_disk.py) need third-party ROMs that are not ours to
# ship, in ../shared/trdos/roms or the folder E2E_ROMS names. Without them, or
# without the script, they are not run, and the summary names them and why;
# nothing else is left out. Fuse runs are slow: they run in the plain stage
# only, never under the sanitizers or valgrind.
#
# The tests of tapesnap (label "rom") run an emulated 48K Spectrum and 128 on
# their ROMs, 48.rom and 128.rom of the same folder; without them they are
# not run, and the summary names them and why. They run in every stage.
#
# A package that cannot be installed stops the run before the tests, with
# the list and the line that installs it; ZX_ALLOW_MISSING_TOOLS=1 runs
# without it instead, and the summary at the end names that opt-out, the
# packages and every test that was skipped.
set -euo pipefail
# A relative E2E_ROMS is read from where the script was started.
if [ -n "${E2E_ROMS:-}" ] && [ -d "$E2E_ROMS" ]; then E2E_ROMS=$(cd "$E2E_ROMS" && pwd); fi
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

# Whether the emulator tests can run: the script and the four ROMs it reads.
trdos=$(cd .. && pwd)/shared/trdos  # as the tests find it: ZX_TRDOS_DIR
roms=${E2E_ROMS:-$trdos/roms}
emulator_absent=""
if [ ! -f "$trdos/tape_vs_disk.py" ]; then
  emulator_absent="no $trdos/tape_vs_disk.py"
else
  for rom in 48.rom 128.rom pentagon.rom trdos.rom; do
    if [ ! -f "$roms/$rom" ]; then
      emulator_absent="no $rom in $roms (the ROMs are not ours to ship: E2E_ROMS names a folder \
that holds 48.rom, 128.rom, pentagon.rom and trdos.rom)"
      break
    fi
  done
fi
[ -z "$emulator_absent" ] && export E2E_ROMS="$roms"
# Whether the ROMs of the "rom" tests are there; "|rom" leaves them out.
rom_absent=""
rom_out=""
for rom in 48.rom 128.rom; do
  if [ ! -f "$roms/$rom" ]; then
    rom_absent="no $rom in $roms (not ours to ship: E2E_ROMS names a folder that holds 48.rom \
and 128.rom)"
    rom_out="|rom"
    break
  fi
done
[ -z "$rom_absent" ] && export E2E_ROMS="$roms"
# Names the "rom" tests in the summary of a stage that leaves them out.
say_rom_not_run() {
  [ -z "$rom_absent" ] && return 0
  summary+=("$1: the rom tests were not run: $rom_absent")
  while IFS= read -r name; do
    [ -n "$name" ] && summary+=("  not run: $name")
  done < <(ctest --test-dir "$2" -N -L '^rom$' | sed -nE 's/^ *Test +#[0-9]+: ([^ ]+).*/\1/p')
}

# shellcheck source=tools/needs.sh
. tools/needs.sh
groups=(build test)
# Fuse and Python only where the emulator tests will run.
has_stage plain && [ -z "$emulator_absent" ] && groups+=(emulator)
has_stage valgrind && groups+=(valgrind)
zx_need "${groups[@]}"
valgrind_missing=0
for p in ${zx_missing[@]+"${zx_missing[@]}"}; do [ "$p" = valgrind ] && valgrind_missing=1; done

if has_stage plain || has_stage valgrind; then
  cmake -S . -B build
  cmake --build build -j "$jobs"
fi
if has_stage plain; then
  say_rom_not_run plain build
  if [ -z "$emulator_absent" ]; then
    if [ -n "$rom_out" ]; then run_ctest plain build -LE '^rom$'; else run_ctest plain build; fi
  else
    not_run=$(ctest --test-dir build -N -L '^emulator$' | sed -nE 's/^ *Test +#[0-9]+: ([^ ]+).*/\1/p')
    summary+=("plain: the emulator tests were not run: $emulator_absent")
    while IFS= read -r name; do
      [ -n "$name" ] && summary+=("  not run: $name")
    done <<<"$not_run"
    run_ctest plain build -LE "^(emulator$rom_out)\$"
  fi
fi

if has_stage sanitize; then
  cmake -S . -B build-sanitize -DZX_SANITIZE=ON
  cmake --build build-sanitize -j "$jobs"
  say_rom_not_run sanitize build-sanitize
  run_ctest sanitize build-sanitize -LE "reproducible|emulator$rom_out"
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
    say_rom_not_run valgrind build
    run_ctest valgrind build -LE "sweep|reproducible|emulator$rom_out"
  fi
fi
