#!/usr/bin/env bash
# Our scorer beside transformers' on the same input, the same model and thread count: for 1 and 4
# threads and both masking modes, each tool in turn on the first N lines, then their lines a
# second, the ratio and the largest difference between their scores.
#
#   tools/neural/side_by_side.sh BENCH.jsonl [N] [BUILD_DIR] [PYTHON]
#
# BENCH.jsonl as tools/neural/make_bench_input.py makes it; N lines (default 20); BUILD_DIR the
# release build holding tools/neural/neural_bench (default build-release); PYTHON one with torch
# and transformers (default /work/venv-ref/bin/python). THREADS="1 4" and MODES="all differing"
# choose the runs; SHARE the share of the all-at-once log-likelihood in the scores (default 0.375,
# the program's).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
input="$1"
lines="${2:-20}"
build="${3:-$here/../../build-release}"
python="${4:-/work/venv-ref/bin/python}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
rate() { sed -n 's/.*: \([0-9.]*\) lines\/s.*/\1/p' "$1" | tail -1; }
for threads in ${THREADS:-1 4}; do
  for mode in ${MODES:-all differing}; do
    flag=(--span-share="${SHARE:-0.375}")
    [ "$mode" = differing ] && flag+=(--differing)
    "$python" "$here/reference_scores.py" --threads="$threads" --limit="$lines" "${flag[@]}" \
      "$input" >"$out/ref.txt" 2>"$out/ref.err"
    "$build/tools/neural/neural_bench" --threads="$threads" --limit="$lines" "${flag[@]}" \
      "$input" >"$out/ours.txt" 2>"$out/ours.err"
    ref="$(rate "$out/ref.err")"
    ours="$(rate "$out/ours.err")"
    echo "$threads threads, $mode tokens: ours $ours lines/s, transformers $ref lines/s," \
      "ratio $(python3 -c "print(f'{$ours / $ref:.2f}')"); load $(cut -d' ' -f1 /proc/loadavg)"
    echo "  $(python3 "$here/compare_scores.py" "$out/ours.txt" "$out/ref.txt")"
    echo "  $(grep -o 'masked rows, .*' "$out/ours.err")"
  done
done
