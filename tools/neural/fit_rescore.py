"""Fits the language model's weight against the joint search's cost, with 5-fold cross-validation
by document, as the system converter's rescoring combines them (host/conversion/model_rescorer.h):
at a point whose second candidate's cost is at most GATE above the first's, the candidate with the
lowest (1 - w) * cost - w * log-likelihood comes first.

    build-release/tools/nbest_dump KEY.jsonl INPUT.txt > points.jsonl            # every point
    build-release/tools/nbest_dump --gate=4 KEY.jsonl INPUT.txt > asked.jsonl    # the model's
    build-release/tools/neural/neural_bench --differing asked.jsonl > scores.txt
    python3 tools/neural/fit_rescore.py [--gates=4,3,2] KEY.jsonl points.jsonl asked.jsonl \
        scores.txt [KEY2.jsonl points2.jsonl asked2.jsonl scores2.txt ...]

(reference_scores.py gives scores.txt the same way.) Gates above the one asked.jsonl was made with
are not measured. A line counts as exact as the benchmark's scorer counts it (after NFKC, ASCII
lower-cased); each file's lines weigh (largest file's lines / its lines) ^ 0.5, as tune_weights
weighs them, in the fitted objective (exact lines plus character accuracy). Prints, per gate, the
weight fitted on all lines, the folds' weights, how many points ask the model, and per file the
figures without the model, with the fitted weight, and cross-validated.
"""
import json
import sys
import unicodedata

FOLDS = 5
GRID = [i / 40 for i in range(0, 31)]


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
    answers = [json.loads(l) for l in open(scores_path, encoding="utf-8") if l.strip()]
    if len(asked) != len(answers):
        sys.exit(f"fit_rescore: {scores_path} has {len(answers)} lines for {len(asked)} points")
    for a, s in zip(asked, answers):
        scores[(a["item"], a["point"])] = s
    items = {}
    for line in open(points_path, encoding="utf-8"):
        p = json.loads(line)
        ll = scores.get((p["item"], p["point"]))
        items.setdefault(p["item"], []).append((p["candidates"], p["costs"], ll))
    return [(index, fold_of(index), key[index], points) for index, points in items.items()]


def choose(point, w, gate):
    texts, costs, ll = point
    if ll is None or len(texts) < 2 or costs[1] - costs[0] > gate:
        return texts[0] if texts else ""
    n = min(len(texts), len(ll))
    best = min(range(n), key=lambda c: ((1 - w) * costs[c] - w * ll[c], c))
    return texts[best]


class Scorer:
    def __init__(self, files):
        self.files = files
        self.cache = {}

    def line(self, line, w, gate):
        out = norm("".join(choose(p, w, gate) for p in line[3]))
        k = (line[0], out)
        if k not in self.cache:
            want = line[2]
            if out in want:
                self.cache[k] = (1.0, 1.0)
            else:
                d = min(edit_distance(out, x) / max(1, len(x)) for x in want)
                self.cache[k] = (0.0, max(0.0, 1.0 - d))
        return self.cache[k]

    def figures(self, w, gate, fold=None, held=True):
        res = []
        for lines in self.files:
            sel = [l for l in lines if fold is None or ((l[1] == fold) == held)]
            s = [self.line(l, w, gate) for l in sel]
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
    scorer = Scorer([load(*args[i:i + 4]) for i in range(0, len(args), 4)])
    for gate in gates:
        best = lambda fold=None: max(
            GRID, key=lambda w: objective(scorer.figures(w, gate, fold, False)))
        full = best()
        cv = [[0, 0.0, 0] for _ in names]
        ws = []
        for fold in range(FOLDS):
            w = best(fold)
            ws.append(w)
            for f, r in enumerate(scorer.figures(w, gate, fold, True)):
                for i in range(3):
                    cv[f][i] += r[i]
        asked = sum(1 for lines in scorer.files for l in lines for p in l[3]
                    if p[2] is not None and len(p[0]) > 1 and p[1][1] - p[1][0] <= gate)
        total = sum(len(l[3]) for lines in scorer.files for l in lines)
        print(f"gate {gate:g}: weight {full:g} (folds {' '.join(f'{w:g}' for w in ws)}), "
              f"the model asked at {asked} of {total} points")
        base = scorer.figures(0.0, gate)
        fitted = scorer.figures(full, gate)
        for f, name in enumerate(names):
            b, r, c = base[f], fitted[f], cv[f]
            print(f"  {name}: {r[2]} lines; without the model {b[0] / b[2]:.3f} / {b[1] / b[2]:.4f}"
                  f", fitted {r[0] / r[2]:.3f} / {r[1] / r[2]:.4f}, cross-validated"
                  f" {c[0] / c[2]:.3f} / {c[1] / c[2]:.4f} (exact / characters)")


if __name__ == "__main__":
    main()
