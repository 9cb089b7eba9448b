#!/usr/bin/env bash
# Checks our scorer on the real FacebookAI/xlm-roberta-base against transformers: the candidates of
# real_model_cases.jsonl scored by neural_bench (the pseudo-log-likelihoods over all tokens and over
# the differing ones alone, and the differing ones' all-at-once log-likelihoods) must give what
# tools/neural/reference_scores.py gave once (real_model_expected_*.txt), within 2e-3 nats (float32
# sums over twelve blocks). The program's score is a fixed blend of the last two.
#
#   tools/neural/check_real_model.sh [BUILD_DIR]     (default build/; needs tools/neural_bench)
#
# The model is found in the Hugging Face cache (HF_HUB_CACHE, HF_HOME, ~/.cache/huggingface/hub)
# and downloaded there when missing. To make the expected files again after changing the cases:
#   /work/venv-ref/bin/python tools/neural/reference_scores.py [--differing [--span-share=1]] \
#       tools/neural/real_model_cases.jsonl > tools/neural/real_model_expected_MODE.txt
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build}"
bench="$build/tools/neural/neural_bench"
[ -x "$bench" ] || { echo "check_real_model: $bench is not built" >&2; exit 1; }
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
failed=0
for mode in all differing together; do
  flag=(--span-share=0)
  [ "$mode" = differing ] && flag=(--differing --span-share=0)
  [ "$mode" = together ] && flag=(--differing --span-share=1)
  "$bench" --model=FacebookAI/xlm-roberta-base "${flag[@]}" "$here/real_model_cases.jsonl" \
    >"$out/$mode.txt" 2>"$out/$mode.err" || { cat "$out/$mode.err" >&2; exit 1; }
  echo -n "check_real_model: $mode tokens: "
  python3 "$here/compare_scores.py" --tolerance=2e-3 "$out/$mode.txt" \
    "$here/real_model_expected_$mode.txt" || failed=1
done
exit $failed
