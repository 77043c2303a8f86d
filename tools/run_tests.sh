#!/usr/bin/env bash
# Builds the programs and runs every test, in three stages:
#   plain     build/ as it is, the whole suite;
#   sanitize  build-sanitize/ (ZX_SANITIZE=ON: AddressSanitizer and
#             UndefinedBehaviorSanitizer on both rule sets), the whole suite;
#   valgrind  the programs of build/ run again under valgrind's memcheck, for
#             every test but the sweeps (label "sweep", far too many runs).
# ZX_TEST_STAGES picks stages (default "plain sanitize valgrind"); the valgrind
# stage is skipped with a note when valgrind is not installed.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
stages=${ZX_TEST_STAGES:-plain sanitize valgrind}

has_stage() { [[ " $stages " == *" $1 "* ]]; }

if has_stage plain || has_stage valgrind; then
  cmake -S . -B build
  cmake --build build -j "$jobs"
fi
if has_stage plain; then
  ctest --test-dir build --output-on-failure -j "$jobs"
fi

if has_stage sanitize; then
  cmake -S . -B build-sanitize -DZX_SANITIZE=ON
  cmake --build build-sanitize -j "$jobs"
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
fi

if has_stage valgrind; then
  if valgrind=$(command -v valgrind); then
    # Any memcheck error or definite/indirect leak makes the program end with
    # 99 and write to standard error, which every black-box test compares;
    # children are followed (a test may start a program through a shell).
    export ZX_TEST_WRAPPER="$valgrind -q --trace-children=yes --error-exitcode=99 --leak-check=full \
--errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect"
    ctest --test-dir build --output-on-failure -j "$jobs" -LE sweep
  else
    echo "valgrind not installed: the valgrind stage is skipped" >&2
  fi
fi
