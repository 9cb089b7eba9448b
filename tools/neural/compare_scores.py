"""The largest difference between two files of scores (one JSON array a line), as printed by
tools/neural_bench and tools/neural/reference_scores.py:

    python3 tools/neural/compare_scores.py [--tolerance=NATS] ours.txt ref.txt

With --tolerance, exits 1 when a score differs by more than that.
"""

import json
import sys


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--tolerance=")]
    tolerance = [float(a.split("=", 1)[1]) for a in sys.argv[1:] if a.startswith("--tolerance=")]
    a = [json.loads(line) for line in open(args[0]) if line.strip()]
    b = [json.loads(line) for line in open(args[1]) if line.strip()]
    assert len(a) == len(b), (len(a), len(b))
    worst, where = 0.0, None
    same_best = 0
    for n, (x, y) in enumerate(zip(a, b)):
        assert len(x) == len(y), n
        for i, (p, q) in enumerate(zip(x, y)):
            if abs(p - q) > worst:
                worst, where = abs(p - q), (n, i, p, q)
        same_best += max(range(len(x)), key=x.__getitem__) == max(range(len(y)), key=y.__getitem__)
    print(f"{len(a)} lines: largest difference {worst:.6f} nats at {where}; "
          f"the same best candidate on {same_best} of {len(a)}")
    if tolerance and worst > tolerance[0]:
        print(f"more than {tolerance[0]} nats apart", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
