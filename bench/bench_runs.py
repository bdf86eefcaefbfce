"""What every bench report shares: where the build is, the benchmarks replay_bench registers and
how they are shown, one run of replay_bench and its figures, and a plain-text table."""

import json
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build", "bench")
BENCH = os.path.join(BUILD, "bench", "replay_bench")
BASELINE = "BM_StringReplay"

sys.path.append(os.path.join(ROOT, "tools"))
# How a name from outside is shown on the terminal, the same as the port-checking tools show it.
from first_divergence import printable  # noqa: E402  (in tools/)

# Known benchmarks: display name, kind, and the goal as a ratio to the std::string median.
# Benchmarks not listed here are shown under their own names, after these.
KNOWN = {
    "BM_GapBufferReplay": ("GapBuffer", "structure", 0.15),
    "BM_LineRopeReplay": ("LineRope", "structure", 0.33),
    "BM_StringReplay": ("std::string", "baseline", None),
    "BM_LineStringReplay": ("std::string + line offsets", "peer", None),
    "BM_CropeReplay": ("__gnu_cxx::crope", "peer", None),
    "BM_CordReplay": ("absl::Cord", "peer", None),
}

UNIT_TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def fail(message):
    print(f"run_report: {message}", file=sys.stderr)
    sys.exit(1)


def source_text(source):
    """A run's trace as messages show it: the built-in trace, a generated one, or a trace file by
    its printable name."""
    if not source:
        return "the built-in trace"
    option, value = source
    return f"{option} {printable(value) if option == '--trace' else value}"


def path_text(path):
    """A file's printable name, from the checkout when it lies inside."""
    inside = os.path.commonpath([path, ROOT]) == ROOT
    return printable(os.path.relpath(path, ROOT) if inside else path)


def bench_command(bench, repetitions, source, min_time=None):
    """replay_bench's command line for one run; `source` is ["--trace", FILE], ["--generate",
    "PATTERN:N"] or [] (the built-in trace)."""
    # Repetitions of all benchmarks interleaved in random order, each after a short warm-up: a
    # slow drift of this shared machine then weighs on every benchmark alike, not on whichever
    # happened to run during it, and the ratios of one run stay comparable.
    command = [bench, f"--benchmark_repetitions={repetitions}",
               "--benchmark_enable_random_interleaving=true",
               f"--benchmark_min_warmup_time={0.2 if min_time is None else min_time}",
               "--benchmark_report_aggregates_only=true", "--benchmark_format=json"]
    if min_time is not None:
        command.append(f"--benchmark_min_time={min_time}")
    return command + source


def run_benchmarks(repetitions, source, bench=BENCH, min_time=None, show=True):
    """Runs replay_bench once; returns (results, skipped, context), results and skipped keyed by
    benchmark name."""
    if not os.access(bench, os.X_OK):
        fail(f"{printable(bench)} is not built")
    command = bench_command(bench, repetitions, source, min_time)
    if show:
        options = command[1:len(command) - len(source)]
        shown = [path_text(bench)] + options + ([source_text(source)] if source else [])
        print(f"running: {' '.join(shown)}", flush=True)
    run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if run.returncode != 0:
        sys.stderr.write(run.stderr)
        fail(f"the benchmark run failed ({source_text(source)})")
    try:
        report = json.loads(run.stdout)
    except json.JSONDecodeError as e:
        fail(f"the benchmark printed no JSON report: {e}")

    # Each benchmark's aggregates by name (median, cv, ...; None for a plain run).
    aggregates, skipped = {}, {}
    for entry in report.get("benchmarks", []):
        name = entry.get("run_name", entry["name"])
        if entry.get("error_occurred"):
            skipped[name] = entry.get("error_message", "error")
            continue
        aggregates.setdefault(name, {})[entry.get("aggregate_name")] = entry
    results = {}
    for name, by_kind in aggregates.items():
        # A single repetition has no aggregates: its one run is its median.
        median = by_kind.get("median", by_kind.get(None))
        if median is None:
            continue
        cv = by_kind.get("cv")
        results[name] = {
            "ms": median["real_time"] * UNIT_TO_MS[median.get("time_unit", "ns")],
            "allocs": median.get("allocs_per_replay"),
            # The spread of the repetitions: their standard deviation over their mean.
            "cv": cv["real_time"] if cv is not None else None,
        }
    return results, skipped, report.get("context", {})


def ordered(results):
    known = [name for name in KNOWN if name in results]
    return known + sorted(name for name in results if name not in KNOWN)


def series(results):
    """The names in some mappings from name to figures (each trace's or worst case's results),
    each once, in the order they first come."""
    return list(dict.fromkeys(name for figures in results for name in figures))


def label(name):
    return KNOWN[name][0] if name in KNOWN else name


def repetitions_text(repetitions):
    return "one run" if repetitions == 1 else f"median of {repetitions} repetitions"


def kind(name):
    """"structure", "baseline" or "peer": a benchmark not listed in KNOWN is a peer."""
    return KNOWN[name][1] if name in KNOWN else "peer"


def against_goal(value, goal, digits=3):
    """The value with `digits` decimals, or with more where those would round a value above the
    goal (None: no goal) down to it: a goal not met never shows as met by its own figure."""
    text = f"{value:.{digits}f}"
    while goal is not None and value > goal and float(text) <= goal and digits < 17:
        digits += 1
        text = f"{value:.{digits}f}"
    return text


def optional(value, form):
    """The value in `form` (a str.format template), or - when it is missing (None)."""
    return form.format(value) if value is not None else "-"


def print_rows(rows, left=(0,)):
    """The rows as columns, those in `left` aligned to the left, the others to the right."""
    widths = [max(len(row[i]) for row in rows) for i in range(len(rows[0]))]
    for row in rows:
        cells = [c.ljust(w) if i in left else c.rjust(w)
                 for i, (c, w) in enumerate(zip(row, widths))]
        print("  ".join(cells).rstrip())
