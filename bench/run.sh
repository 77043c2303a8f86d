#!/usr/bin/env bash
# Benchmark: each program over a batch of inputs, against cp moving the same
# bytes, and the peak memory of one conversion.
#
#   bash bench/run.sh [SNA Z80 TAP [ROUNDS]]     (default 500 500 200 3)
#
# make_examples writes the batch into build/bench/in: SNA 48 KB snapshots,
# Z80 128 KB version 3.0 snapshots with all eight banks filled, and TAP
# tapes of 20 tape files each (a program, a screen, code, arrays). Each
# program converts its batch, one process per file as a user's shell loop
# would run it. The baseline runs, for each input of the batch, one cp of
# that input and of a file of the size of its output (a real output of the
# same batch): the same bytes read and written, one process per file. Both
# are timed ROUNDS times in turn and the fastest round of each counts.
# The ratio program / cp is the figure to watch (target: 1.5 at most); peak
# memory is the maximum resident set of one conversion from /usr/bin/time -v
# (target: under 4 MB), with cp's for comparison.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

sna_count=${1:-500}
z80_count=${2:-500}
tap_count=${3:-200}
rounds=${4:-3}

# GNU time gives the peak memory; the benchmark installs nothing itself.
if [ ! -x /usr/bin/time ]; then
  echo "bench: /usr/bin/time (GNU time) is missing; install it with: sudo apt-get install time" >&2
  exit 1
fi

cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
bin=$root/build/bin

work=$root/build/bench
rm -rf "$work"
mkdir -p "$work"
"$root/build/tools/make_examples" batch "$work/in" "$sna_count" "$z80_count" "$tap_count"

now() { echo "$EPOCHREALTIME"; }
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }

# run_program KIND PROGRAM: converts every input of KIND in a fresh output
# directory (morvane writes beside its input, so its inputs are copied there
# first, outside the timing); prints the seconds.
run_program() {
  local kind=$1 program=$2 out=$work/out-$1 start end
  rm -rf "$out"
  mkdir -p "$out"
  local inputs=("$work/in/$kind"/*)
  if [ "$program" = morvane ]; then
    cp "${inputs[@]}" "$out"/
    inputs=("$out"/*)
  fi
  cd "$out"
  start=$(now)
  for f in "${inputs[@]}"; do "$bin/$program" "$f" >/dev/null 2>&1; done
  end=$(now)
  cd "$root"
  calc "$end - $start"
}

# run_copy KIND REFERENCE: one cp per input of the input and the reference
# output into a fresh directory; prints the seconds.
run_copy() {
  local kind=$1 reference=$2 out=$work/copy-$1 start end
  rm -rf "$out"
  mkdir -p "$out"
  local inputs=("$work/in/$kind"/*)
  start=$(now)
  for f in "${inputs[@]}"; do cp "$f" "$reference" "$out"/; done
  end=$(now)
  calc "$end - $start"
}

min() { if [ -z "$1" ]; then echo "$2"; else calc "($2 < $1) ? $2 : $1"; fi; }

peak_kb() {  # peak_kb DIR COMMAND...: maximum resident set in KB
  local dir=$1
  shift
  (cd "$dir" && /usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p')
}

printf '%-8s %6s %10s %10s %10s %7s %12s %10s\n' program files "in KB" "out KB" "prog s" "cp s" "prog/cp" "peak KB"
for job in "tessolk sna scl" "morvane z80 scl" "quillet tap trd"; do
  set -- $job
  program=$1 kind=$2 extension=$3
  inputs=("$work/in/$kind"/*)
  files=0
  [ -e "${inputs[0]}" ] && files=${#inputs[@]}
  if [ ! -x "$bin/$program" ] || [ "$files" -eq 0 ]; then
    printf '%-8s %6d   (not built, or no inputs)\n' "$program" "$files"
    continue
  fi
  best_program="" best_copy=""
  for ((round = 0; round < rounds; ++round)); do
    best_program=$(min "$best_program" "$(run_program "$kind" "$program")")
    outputs=("$work/out-$kind"/*."$extension")
    reference=${outputs[0]}
    cp "$reference" "$work/reference.$extension"
    best_copy=$(min "$best_copy" "$(run_copy "$kind" "$work/reference.$extension")")
  done
  in_kb=$(du -sk --apparent-size "$work/in/$kind" | cut -f1)
  out_kb=$(du -skc --apparent-size "$work/out-$kind"/*."$extension" | tail -n 1 | cut -f1)
  outputs=("$work/out-$kind"/*."$extension")
  if [ "${#outputs[@]}" -ne "$files" ]; then
    echo "bench: $program wrote ${#outputs[@]} outputs for $files inputs" >&2
    exit 1
  fi
  # Peak memory of one conversion, in a scratch copy of the first input.
  scratch=$work/peak-$kind
  rm -rf "$scratch"
  mkdir -p "$scratch"
  cp "${inputs[0]}" "$scratch/"
  peak=$(peak_kb "$scratch" "$bin/$program" "$(basename "${inputs[0]}")")
  ratio=$(calc "$best_program / $best_copy")
  printf '%-8s %6d %10d %10d %10.3f %7.3f %12.2f %10d\n' \
    "$program" "$files" "$in_kb" "$out_kb" "$best_program" "$best_copy" "$ratio" "$peak"
done
references=("$work"/reference.*)
reference=${references[-1]}
cp_peak=$(peak_kb "$work" cp "$reference" "$work/peak-copy")
echo
echo "cp of one output file, for comparison: peak $cp_peak KB"
echo "targets: prog/cp at most 1.50, peak under 4096 KB"
