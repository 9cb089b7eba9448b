"""Fits the language model's weight against the joint search's cost, with 5-fold cross-validation
by document, as the system converter's rescoring combines them (host/conversion/model_rescorer.h):
at a point whose second candidate's cost is at most GATE above the first's, the candidate with the
lowest (1 - w) * cost - w * log-likelihood comes first, w being the short weight where the reading
is at most SHORT characters.

    build-release/tools/nbest_dump KEY.jsonl INPUT.txt > points.jsonl            # every point
    build-release/tools/nbest_dump --gate=4 KEY.jsonl INPUT.txt > asked.jsonl    # the model's
    build-release/tools/neural/neural_bench --differing --span-share=0 asked.jsonl > pll.txt
    build-release/tools/neural/neural_bench --differing --span-share=1 asked.jsonl > together.txt
    python3 tools/neural/fit_rescore.py [--gates=4,3,2] KEY.jsonl points.jsonl asked.jsonl \
        pll.txt+together.txt [KEY2.jsonl points2.jsonl asked2.jsonl pll2.txt+together2.txt ...]

(reference_scores.py gives the score files the same way.) With a pair of score files the share s
of the all-at-once log-likelihood in the candidates' score, (1 - s) * pll + s * together, is fitted
with the weight (each fold choosing both); with one file, its scores are taken as they are. Then,
with those two fixed, each fold chooses SHORT and the short weight (SHORT 0: no reading is short).
Gates above the one asked.jsonl was made with are not measured. A line counts as exact as the
benchmark's scorer counts it (after NFKC, ASCII lower-cased); each file's lines weigh (largest
file's lines / its lines) ^ 0.5, as tune_weights weighs them, in the fitted objective (exact lines
plus character accuracy). Prints, per gate, the share, the weight, SHORT and the short weight
fitted on all lines, the folds' choices, how many points ask the model, and per file the figures
without the model, with the fitted values, and cross-validated.
"""
import json
import sys
import unicodedata

FOLDS = 5
GRID = [i / 40 for i in range(0, 31)]
SHARES = [i / 8 for i in range(0, 9)]
# Readings of at most this many characters may take a weight of their own (0: none do).
SHORTS = [0, 2, 3, 4, 5, 6, 7, 8, 10, 12]


def norm(s):
    return unicodedata.normalize("NFKC", s).lower()


def edit_distance(a, b):
    prev = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        cur = [i]
        for j, cb in enumerate(b, 1):
            cur.append(min(prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (ca != cb)))
        prev = cur
    return prev[-1]


def fold_of(index):
    """tune_weights' folds: FNV-1a of the document (the index up to '#')."""
    h = 2166136261
    for c in index.split("#")[0].encode():
        h = ((h ^ c) * 16777619) & 0xFFFFFFFF
    return h % FOLDS


def load(key_path, points_path, asked_path, scores_path):
    key = {}
    for line in open(key_path, encoding="utf-8"):
        if line.strip():
            j = json.loads(line)
            key[j["index"]] = [norm(e) for e in j["expected"]]
    scores = {}
    asked = [json.loads(l) for l in open(asked_path, encoding="utf-8") if l.strip()]
    parts = []
    for path in scores_path.split("+"):
        answers = [json.loads(l) for l in open(path, encoding="utf-8") if l.strip()]
        if len(asked) != len(answers):
            sys.exit(f"fit_rescore: {path} has {len(answers)} lines for {len(asked)} points")
        parts.append(answers)
    together = parts[1] if len(parts) > 1 else parts[0]
    for a, s, t in zip(asked, parts[0], together):
        scores[(a["item"], a["point"])] = (s, t)
    items = {}
    for line in open(points_path, encoding="utf-8"):
        p = json.loads(line)
        ll = scores.get((p["item"], p["point"]))
        items.setdefault(p["item"], []).append((p["candidates"], p["costs"], ll, len(p["reading"])))
    return [(index, fold_of(index), key[index], points) for index, points in items.items()]


def choose(point, fit, gate):
    texts, costs, pair, length = point
    if pair is None or len(texts) < 2 or costs[1] - costs[0] > gate:
        return texts[0] if texts else ""
    ll = [(1 - fit.share) * a + fit.share * b for a, b in zip(*pair)]
    n = min(len(texts), len(ll))
    w = fit.short_weight if length <= fit.short else fit.weight
    best = min(range(n), key=lambda c: ((1 - w) * costs[c] - w * ll[c], c))
    return texts[best]


class Fit:
    """The share, the weight, and the weight at readings of at most `short` characters."""

    def __init__(self, share=0.0, weight=0.0, short=0, short_weight=0.0):
        self.share, self.weight, self.short, self.short_weight = share, weight, short, short_weight

    def __str__(self):
        return f"{self.share:g}/{self.weight:g}/{self.short}/{self.short_weight:g}"


class Scorer:
    def __init__(self, files):
        self.files = files
        self.cache = {}

    def line(self, line, fit, gate):
        out = norm("".join(choose(p, fit, gate) for p in line[3]))
        k = (line[0], out)
        if k not in self.cache:
            want = line[2]
            if out in want:
                self.cache[k] = (1.0, 1.0)
            else:
                d = min(edit_distance(out, x) / max(1, len(x)) for x in want)
                self.cache[k] = (0.0, max(0.0, 1.0 - d))
        return self.cache[k]

    def figures(self, fit, gate, fold=None, held=True):
        res = []
        for lines in self.files:
            sel = [l for l in lines if fold is None or ((l[1] == fold) == held)]
            s = [self.line(l, fit, gate) for l in sel]
            res.append((sum(a for a, _ in s), sum(b for _, b in s), len(s)))
        return res


def objective(res):
    big = max(r[2] for r in res)
    return sum((big / r[2]) ** 0.5 * (r[0] + r[1]) for r in res if r[2])


def main():
    args = sys.argv[1:]
    gates = [4.0, 3.0, 2.0]
    if args and args[0].startswith("--gates="):
        gates = [float(g) for g in args.pop(0)[8:].split(",")]
    if not args or len(args) % 4:
        sys.exit(__doc__)
    names = [args[i + 1] for i in range(0, len(args), 4)]
    paired = all("+" in args[i + 3] for i in range(0, len(args), 4))
    shares = SHARES if paired else [0.0]
    scorer = Scorer([load(*args[i:i + 4]) for i in range(0, len(args), 4)])
    for gate in gates:
        def best(fold=None):
            # The share and the weight first, then the weight at short readings beside them.
            score = lambda fit: objective(scorer.figures(fit, gate, fold, False))
            first = max((Fit(s, w) for s in shares for w in GRID), key=score)
            return max([Fit(first.share, first.weight, n, w) for n in SHORTS for w in GRID],
                       key=score)
        full = best()
        cv = [[0, 0.0, 0] for _ in names]
        folds = []
        for fold in range(FOLDS):
            fit = best(fold)
            folds.append(str(fit))
            for f, r in enumerate(scorer.figures(fit, gate, fold, True)):
                for i in range(3):
                    cv[f][i] += r[i]
        asked = sum(1 for lines in scorer.files for l in lines for p in l[3]
                    if p[2] is not None and len(p[0]) > 1 and p[1][1] - p[1][0] <= gate)
        total = sum(len(l[3]) for lines in scorer.files for l in lines)
        print(f"gate {gate:g}: share {full.share:g}, weight {full.weight:g}, at readings of at most"
              f" {full.short} characters {full.short_weight:g} (folds {' '.join(folds)}), "
              f"the model asked at {asked} of {total} points")
        base = scorer.figures(Fit(), gate)
        fitted = scorer.figures(full, gate)
        for f, name in enumerate(names):
            b, r, c = base[f], fitted[f], cv[f]
            print(f"  {name}: {r[2]} lines; without the model {b[0] / b[2]:.3f} / {b[1] / b[2]:.4f}"
                  f", fitted {r[0] / r[2]:.3f} / {r[1] / r[2]:.4f}, cross-validated"
                  f" {c[0] / c[2]:.3f} / {c[1] / c[2]:.4f} (exact / characters)")


if __name__ == "__main__":
    main()
