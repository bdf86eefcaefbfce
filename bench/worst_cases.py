"""The worst cases: replay_bench's generated traces at the sizes asked for, and how each
benchmark's time grows with the size (the slope of a least-squares line through log time against
log size: 1 is linear, 2 quadratic). The benchmarks that keep every version are left out: at the
middle, every version of the rope holds a path as long as the insertions before it, and the
versions of a few thousand insertions would hold gigabytes."""

import math
import time

from bench_runs import (fail, full_label, optional, ordered, print_rows, progress,
                        repetitions_text, run_benchmarks)

PATTERNS = {
    "middle": "inserted at the middle of the text",
    "ends": "inserted at the start and at the end in turn",
    "random": "inserted at random positions",
}
DEFAULT_SIZES = (500, 1000, 2000, 4000, 8000)
MAX_SIZE = 1_000_000  # the most insertions replay_bench --generate makes
WITHOUT_VERSIONS = "-Versions"  # replay_bench's filter: every benchmark but those


def growth_exponent(sizes, times):
    """The slope of the least-squares line through (log size, log time)."""
    xs = [math.log(s) for s in sizes]
    ys = [math.log(t) for t in times]
    mx, my = sum(xs) / len(xs), sum(ys) / len(ys)
    sxx = sum((x - mx) ** 2 for x in xs)
    return sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sxx


def run_worst_cases(sizes, repetitions, bench, min_time):
    """Per pattern: the sizes (two at least, ascending), and per benchmark its medians (ms) by
    size (None where it was skipped), its cost per insertion at the largest size and its growth
    exponent (None unless it ran at every size)."""
    out = {}
    runs = [(pattern, at, size) for pattern in PATTERNS for at, size in enumerate(sizes)]
    started = time.monotonic()
    for index, (pattern, at, size) in enumerate(runs, 1):
        results, skipped, _ = run_benchmarks(repetitions, ["--generate", f"{pattern}:{size}"],
                                             bench, min_time, show=False,
                                             filter=WITHOUT_VERSIONS)
        if not results:
            fail(f"the benchmark reported no results for {pattern}:{size}")
        entry = out.setdefault(pattern, {"description": PATTERNS[pattern], "sizes": sizes,
                                         "results": {}, "skipped": {}})
        for name in ordered(results):
            r = entry["results"].setdefault(
                full_label(name), {"benchmark": name, "median_ms": [None] * len(sizes)})
            r["median_ms"][at] = results[name]["ms"]
        for name, message in skipped.items():
            entry["skipped"][f"{full_label(name)} at {size}"] = message
        progress(f"run_report: worst case {index} of {len(runs)} ({pattern}:{size}) done, "
                 f"{time.monotonic() - started:.0f} s so far")
    for entry in out.values():
        for r in entry["results"].values():
            complete = None not in r["median_ms"]
            r["ns_per_insertion_at_largest"] = \
                r["median_ms"][-1] * 1e6 / sizes[-1] if complete else None
            r["exponent"] = growth_exponent(sizes, r["median_ms"]) if complete else None
    return out


def print_worst_cases(cases, repetitions):
    runs = repetitions_text(repetitions)
    for pattern, entry in cases.items():
        sizes = entry["sizes"]
        print()
        print(f"Worst case '{pattern}': a text that never joins, {entry['description']}; "
              f"ms, {runs}")
        rows = [("",) + tuple(f"{s:,}" for s in sizes) + ("ns/ins at largest", "exponent")]
        for shown, r in entry["results"].items():
            times = [optional(ms, "{:.3f}") for ms in r["median_ms"]]
            rows.append((shown,) + tuple(times) + (
                optional(r["ns_per_insertion_at_largest"], "{:.1f}"),
                optional(r["exponent"], "{:.2f}")))
        print_rows(rows)
        for what, message in entry["skipped"].items():
            print(f"skipped {what}: {message}")
