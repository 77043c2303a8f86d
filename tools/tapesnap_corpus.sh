#!/usr/bin/env bash
# Measures tapesnap over a folder of real tapes (the README's figure):
#
#   tools/tapesnap_corpus.sh BIN_DIR TAPES_DIR [WORK_DIR]
#
# Takes every TAP and TZX file below TAPES_DIR (a TZX through tapeconv's TAP
# of it, Debian package fuse-emulator-utils) onto a disk with quillet and
# keeps those that trdboot refuses because machine code reads the tape. Each
# of those goes through tapesnap (the 48K ROM of E2E_ROMS or
# ../shared/trdos/roms), and each snapshot's magic set through morvane onto a
# Pentagon with TR-DOS (tests/emulator/tapesnap_fuse.py, Fuse). Prints one
# line per tape (SNAP-FAIL with tapesnap's message, or the resume check's
# PASS or FAIL) and the counts last.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "$1" && pwd)
tapes=$(cd "$2" && pwd)
work=${3:-$(mktemp -d)}
mkdir -p "$work"
trdos=$root/../shared/trdos
rom=${E2E_ROMS:-$trdos/roms}/48.rom
# A missing tool would make every tape look skipped: stop instead.
for tool in "$bin/quillet" "$bin/trdboot" "$bin/tapesnap" "$bin/morvane" "$rom"; do
  [ -e "$tool" ] || { echo "tapesnap_corpus.sh: no $tool" >&2; exit 1; }
done
command -v tapeconv >/dev/null ||
  { echo "tapesnap_corpus.sh: no tapeconv (Debian package fuse-emulator-utils)" >&2; exit 1; }
refused=0 snapped=0 resumed=0
while IFS= read -r tape; do
  d=$(mktemp -d "$work/t.XXXXXX")
  case "${tape,,}" in
    *.tzx) tapeconv "$tape" "$d/disk.tap" >/dev/null 2>&1 || { rm -rf "$d"; continue; } ;;
    *) cp "$tape" "$d/disk.tap" ;;
  esac
  (cd "$d" && "$bin/quillet" disk.tap >/dev/null 2>&1 && "$bin/trdboot" disk.trd >/dev/null 2>err.txt)
  if ! grep -q "machine code reads the tape" "$d/err.txt" 2>/dev/null; then
    rm -rf "$d"
    continue
  fi
  refused=$((refused + 1))
  name=${tape#"$tapes"/}
  ext=${tape##*.}
  cp "$tape" "$d/game.$ext"
  if ! (cd "$d" && "$bin/tapesnap" --rom "$rom" "game.$ext") >"$d/snap.txt" 2>&1; then
    echo "SNAP-FAIL $name: $(cat "$d/snap.txt")"
    continue
  fi
  snapped=$((snapped + 1))
  line=$(cd "$d" && python3 "$root/tests/emulator/tapesnap_fuse.py" "$trdos" "$bin" "game.$ext" game.z80 -)
  status=$?
  # A check that broke before its verdict line is a failure too.
  [ -n "$line" ] || line="FAIL game.$ext: the resume check printed nothing (status $status)"
  case $line in PASS*) resumed=$((resumed + 1)) ;; esac
  echo "${line/game.$ext/$name} ($(sed 's/^game[^:]*: game.z80: //' "$d/snap.txt"))"
done < <(find "$tapes" -type f \( -iname '*.tap' -o -iname '*.tzx' \) | sort)
echo "refused because machine code reads the tape: $refused; snapshots: $snapped; magic sets resumed: $resumed"
