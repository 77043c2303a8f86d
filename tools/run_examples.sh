#!/usr/bin/env bash
# Builds the programs and converts the sample files of examples/ in
# build/examples-out (the programs write into the current directory, or
# beside the input, so the samples are copied there first), then makes
# quillet's disks run from TR-DOS with trdboot. trdboot refuses a disk it
# cannot prove safe, with status 1; the run shows that and goes on. Then
# tapedisk makes each tape a disk that runs, in build/examples-out/disks;
# with ZX_ROM=FILE (a 48K ROM, the user's own: none is shipped) it also
# takes the snapshot route of the machine-code sample. Last, all the tapes
# go onto one collection, samples.trd, whose boot is a menu of them.
set -euo pipefail
cd "$(dirname "$0")/.."
# The compiler, CMake and the field's libraries (tools/needs.sh build).
bash tools/needs.sh build
cmake -S . -B build
cmake --build build -j "$(nproc 2>/dev/null || echo 2)"
out=build/examples-out
rm -rf "$out"
mkdir -p "$out"
cp examples/*.sna examples/*.z80 examples/*.tap examples/*.tzx "$out"/
cd "$out"
bin=../bin
run() {
  echo "\$ $*"
  "$bin/$@"
}
for f in *.sna; do run tessolk "$f"; done
for f in *.z80; do run morvane "$f"; done
for f in *.tap *.tzx; do run quillet "$f"; done
for f in *.trd; do run trdboot "$f" || echo "(status $?: left as quillet wrote it)"; done
mkdir disks
cd disks
bin=../../bin
for f in ../*.tap ../*.tzx; do run tapedisk "$f"; done
if [ -n "${ZX_ROM:-}" ]; then
  run tapedisk --rom "$ZX_ROM" --snapshot ../loader.tap
else
  echo "(ZX_ROM=FILE, a 48K ROM, also runs tapedisk --rom FILE --snapshot ../loader.tap)"
fi
run tapedisk --collection samples ../*.tap ../*.tzx
cd ..
echo
ls -l
