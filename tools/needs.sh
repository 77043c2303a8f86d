#!/usr/bin/env bash
# Makes sure that the Debian packages a task needs are installed: the ones
# that are missing are installed with apt-get (as root, or through sudo),
# after an apt-get update.
#
#   bash tools/needs.sh GROUP...          or, from a script: . tools/needs.sh; zx_need GROUP...
#
# Groups: build (compiler, CMake, libspectrum and libz80ex), test (GoogleTest, the field's own tools,
# the page formatters, the packaging tools), emulator (what
# ../shared/trdos/tape_vs_disk.py runs: Python, Fuse, scl2trd, zmakebas),
# valgrind, fuzz (AFL++, clang and its libFuzzer runtime). Each package is probed by a command or a file
# that it provides, so the probe works anywhere; installing needs apt-get.
#
# A package that cannot be had (no apt-get, neither root nor sudo, not in
# the archive) stops the task with the list of what is missing and the line
# that installs it, unless ZX_ALLOW_MISSING_TOOLS=1: then the task goes on,
# the tests that need the package are skipped, and tools/run_tests.sh names
# the opt-out and the skipped tests in its summary.
#
#   ZX_NO_INSTALL=1       only probe and report, install nothing
#   ZX_NEEDS_DRY_RUN=1    print the apt-get commands instead of running them
#
# zx_need leaves the packages still missing in the array zx_missing.

# libFuzzer's runtime is packaged per clang version (libclang-rt-14-dev for
# Debian bookworm's clang 14): the one of the clang++ that is installed, else
# the archive's default (libclang-rt-dev), which goes with the default clang
# that the same apt-get installs.
zx_fuzzer_runtime() {
  local version=""
  if command -v clang++ >/dev/null 2>&1; then
    version=$(clang++ -dumpversion 2>/dev/null || true)
    # Where -dumpversion gives no version, the first line of --version does.
    [[ $version =~ ^[0-9]+ ]] ||
      version=$(clang++ --version 2>/dev/null | sed -n '1s/.*clang version \([0-9][0-9]*\).*/\1/p' || true)
  fi
  if [[ $version =~ ^([0-9]+) ]]; then
    echo "libclang-rt-${BASH_REMATCH[1]}-dev"
  else
    echo libclang-rt-dev
  fi
}

# package: its probes ("command", "/file/glob", or "a,b" for both), any one
# of which passes.
zx_probes() {
  case $1 in
    cmake) echo cmake ;;
    g++) echo g++ ;;
    make) echo make ;;
    gzip) echo gzip ;;
    pkg-config) echo pkg-config ;;
    libspectrum-dev) echo /usr/include/libspectrum.h ;;
    libz80ex-dev) echo /usr/include/z80ex/z80ex.h ;;
    libbz2-dev) echo /usr/include/bzlib.h ;;
    libgtest-dev) echo "/usr/include/gtest/gtest.h /usr/local/include/gtest/gtest.h" ;;
    fuse-emulator-utils) echo "snapconv,snapdump,tapeconv,tzxlist,scl2trd" ;;
    zmakebas) echo zmakebas ;;
    fuse-emulator-sdl) echo fuse-sdl ;;
    python3) echo python3 ;;
    mandoc) echo mandoc ;;
    groff-base) echo groff ;;
    dpkg) echo dpkg-deb ;;
    dpkg-dev) echo dpkg-shlibdeps ;;
    lintian) echo lintian ;;
    valgrind) echo valgrind ;;
    afl++) echo "afl-fuzz,afl-clang-fast,afl-clang-fast++" ;;
    clang) echo "clang,clang++" ;;
    # The runtime's directory under the resource directory is lib/linux or,
    # in a per-target layout, lib/<target triple>.
    libclang-rt-dev) echo "/usr/lib/llvm-*/lib/clang/*/lib/*/libclang_rt.fuzzer*.a" ;;
    libclang-rt-*-dev)
      local major=${1#libclang-rt-}
      echo "/usr/lib/llvm-${major%-dev}/lib/clang/*/lib/*/libclang_rt.fuzzer*.a"
      ;;
    *) echo "$1" ;;
  esac
}

zx_group() {
  case $1 in
    build) echo cmake g++ make gzip pkg-config libspectrum-dev libz80ex-dev libbz2-dev ;;
    test) echo libgtest-dev fuse-emulator-utils zmakebas mandoc groff-base dpkg dpkg-dev lintian ;;
    # every package the script runs, though test has the last two as well
    emulator) echo python3 fuse-emulator-sdl fuse-emulator-utils zmakebas ;;
    valgrind) echo valgrind ;;
    fuzz) echo afl++ clang "$(zx_fuzzer_runtime)" ;;
    *) echo "needs.sh: unknown group $1" >&2; return 1 ;;
  esac
}

# True when one of the package's probes passes; a probe "a,b" needs both.
zx_installed() {
  local probe part ok f parts
  for probe in $(zx_probes "$1"); do
    ok=1
    IFS=, read -r -a parts <<<"$probe"
    for part in "${parts[@]}"; do
      if [[ $part == /* ]]; then
        # shellcheck disable=SC2086 # the glob is meant
        for f in $part; do [ -e "$f" ] && continue 2; done
        ok=0
      else
        command -v "$part" >/dev/null 2>&1 || ok=0
      fi
    done
    [ "$ok" = 1 ] && return 0
  done
  return 1
}

zx_missing_of() {
  local group pkg
  zx_missing=()
  for group in "$@"; do
    for pkg in $(zx_group "$group"); do
      # a package that two groups name is listed once
      [[ " ${zx_missing[*]-} " == *" $pkg "* ]] && continue
      zx_installed "$pkg" || zx_missing+=("$pkg")
    done
  done
}

zx_need() {
  zx_missing_of "$@" || return 1
  [ ${#zx_missing[@]} -eq 0 ] && return 0

  local sudo="" run=""
  [ "${ZX_NEEDS_DRY_RUN:-}" = 1 ] && run="echo would run:"
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 && sudo=sudo
  fi
  if [ "${ZX_NO_INSTALL:-}" != 1 ] && command -v apt-get >/dev/null 2>&1 &&
     { [ "$(id -u)" -eq 0 ] || [ -n "$sudo" ]; }; then
    echo "needs.sh: installing ${zx_missing[*]}" >&2
    $run $sudo apt-get update >&2 || true
    $run $sudo env DEBIAN_FRONTEND=noninteractive \
      apt-get install -y --no-install-recommends "${zx_missing[@]}" >&2 || true
    zx_missing_of "$@"
    [ ${#zx_missing[@]} -eq 0 ] && return 0
  fi

  {
    echo "needs.sh: missing Debian packages: ${zx_missing[*]}"
    echo "  install them with: sudo apt-get update && sudo apt-get install ${zx_missing[*]}"
  } >&2
  if [ "${ZX_ALLOW_MISSING_TOOLS:-}" = 1 ]; then
    echo "needs.sh: going on without them (ZX_ALLOW_MISSING_TOOLS=1): the tests that need them are skipped" >&2
    return 0
  fi
  echo "  or set ZX_ALLOW_MISSING_TOOLS=1 to skip the tests that need them" >&2
  return 1
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  [ $# -gt 0 ] || { echo "usage: bash tools/needs.sh GROUP... (build test emulator valgrind fuzz)" >&2; exit 1; }
  zx_need "$@"
fi
