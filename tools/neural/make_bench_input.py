"""Makes a scoring benchmark's input from a development file (JSONL: index, expected).

    python3 tools/neural/make_bench_input.py /work/shared/bench/docs-dev.jsonl > bench.jsonl

Each output line is {"before": ..., "candidates": [...]}: before is the expected text of the
sentences before it in the same document (the index up to '#'), the candidates the expected text
and three variants with a small change each (a kanji swapped for another of the file's, two
characters turned into hiragana of the reading's, a character dropped), as a search's n-best
differ. Seeded: the same input gives the same file. This stands in for the search's own n-best.
"""

import json
import random
import sys


def is_kanji(c):
    return "\u4e00" <= c <= "\u9fff"


def to_hiragana(text):
    return "".join(chr(ord(c) - 0x60) if "\u30a1" <= c <= "\u30f6" else c for c in text)


def variants(rng, text, reading, kanji_pool):
    out = []
    kanji_at = [i for i, c in enumerate(text) if is_kanji(c)]
    if kanji_at:
        i = rng.choice(kanji_at)
        out.append(text[:i] + rng.choice(kanji_pool) + text[i + 1:])
    if len(text) > 4:
        i = rng.randrange(1, len(text) - 3)
        j = min(len(reading) - 2, max(0, i * len(reading) // len(text)))
        out.append(text[:i] + to_hiragana(reading[j:j + 3]) + text[i + 2:])
    while len(out) < 3 and len(text) > 2:
        i = rng.randrange(1, len(text) - 1)
        candidate = text[:i] + text[i + 1:]
        if candidate not in out and candidate != text:
            out.append(candidate)
        elif len(out) < 3:
            out.append(text + "。")
    return out[:3]


def main():
    rng = random.Random(29)
    items = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
    kanji_pool = sorted({c for item in items for c in item["expected"][0] if is_kanji(c)})
    document, before = None, ""
    for item in items:
        doc = item["index"].split("#")[0]
        if doc != document:
            document, before = doc, ""
        text = item["expected"][0]
        candidates = [text] + variants(rng, text, item.get("reading", ""), kanji_pool)
        print(json.dumps({"before": before, "candidates": candidates}, ensure_ascii=False))
        before += text


if __name__ == "__main__":
    main()
