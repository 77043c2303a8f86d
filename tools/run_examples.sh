#!/usr/bin/env bash
# Builds the programs and converts the sample files of examples/ in
# build/examples-out (the programs write into the current directory, or
# beside the input, so the samples are copied there first).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build
cmake --build build -j "$(nproc 2>/dev/null || echo 2)"
out=build/examples-out
rm -rf "$out"
mkdir -p "$out"
cp examples/* "$out"/
cd "$out"
bin=../bin
for f in *.sna; do [ -e "$f" ] && { echo "\$ tessolk $f"; "$bin/tessolk" "$f"; }; done
for f in *.z80; do [ -e "$f" ] && { echo "\$ morvane $f"; "$bin/morvane" "$f"; }; done
for f in *.tap; do [ -e "$f" ] && { echo "\$ quillet $f"; "$bin/quillet" "$f"; }; done
echo
ls -l
