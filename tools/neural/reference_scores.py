"""Candidates' pseudo-log-likelihoods by transformers (PyTorch, float32): the peer of
tools/neural_bench, the same scoring (tools/neural/pll.py) on the same input.

    /work/venv-ref/bin/python tools/neural/reference_scores.py --threads=1 [--differing] \
        [--full-logits] [--span-share=S] [--limit=N] [--model=FacebookAI/xlm-roberta-base] \
        bench.jsonl > ref.txt

The input holds one JSON object a line: {"before": "...", "candidates": ["...", ...]}. Prints one
JSON array of scores a line, then on standard error the lines, the seconds and lines a second of
the scoring alone (the model's loading left out). --full-logits takes the logits of every position
(model(...).logits) instead of applying the LM head at the masked positions only.
"""

import argparse
import json
import os
import sys
import time

import torch
from transformers import AutoModelForMaskedLM, AutoTokenizer

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pll  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("input")
    parser.add_argument("--model", default="FacebookAI/xlm-roberta-base")
    parser.add_argument("--threads", type=int, default=1)
    parser.add_argument("--differing", action="store_true")
    parser.add_argument("--full-logits", action="store_true")
    parser.add_argument("--limit", type=int, default=0)
    parser.add_argument("--span-share", type=float, default=0.0)
    args = parser.parse_args()
    torch.set_num_threads(args.threads)
    tokenizer = AutoTokenizer.from_pretrained(args.model)
    model = AutoModelForMaskedLM.from_pretrained(args.model, dtype=torch.float32).eval()
    lines = [json.loads(line) for line in open(args.input, encoding="utf-8") if line.strip()]
    if args.limit:
        lines = lines[: args.limit]
    start = time.perf_counter()
    for item in lines:
        scores = pll.score(model, tokenizer, item["before"], item["candidates"],
                           differing=args.differing, full_logits=args.full_logits,
                           span_share=args.span_share)
        print(json.dumps(scores))
    seconds = time.perf_counter() - start
    print(f"reference: {len(lines)} lines in {seconds:.2f} s: {len(lines) / seconds:.2f} lines/s "
          f"({args.threads} threads, {'differing' if args.differing else 'all'} tokens"
          f"{', full logits' if args.full_logits else ''})", file=sys.stderr)


if __name__ == "__main__":
    main()
