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

# The modes a benchmark times its structure in, each timed against peers of the same mode:
# changed in place (`structure = insert(std::move(structure), ...)`), persistent (each insertion
# made beside the previous version, which lives until the new one is made) and keeping every
# version.
HANDED_OVER, PERSISTENT, VERSIONS = "handed over", "persistent", "versions"
MODES = (HANDED_OVER, PERSISTENT, VERSIONS)
MODE_TITLES = {HANDED_OVER: "Handed over", PERSISTENT: "Persistent",
               VERSIONS: "Keeping every version"}

# Known benchmarks: display name (one name per mode), kind and mode. Benchmarks not listed here
# are peers shown under their own names, after these, in the mode their name carries.
KNOWN = {
    "BM_GapBufferReplay": ("GapBuffer", "structure", HANDED_OVER),
    "BM_LineRopeReplay": ("LineRope", "structure", HANDED_OVER),
    "BM_StringReplay": ("std::string", "baseline", HANDED_OVER),
    "BM_LineStringReplay": ("std::string + line offsets", "peer", HANDED_OVER),
    "BM_CropeReplay": ("__gnu_cxx::crope", "peer", HANDED_OVER),
    "BM_CordReplay": ("absl::Cord", "peer", HANDED_OVER),
    "BM_GapBufferPersistentReplay": ("GapBuffer", "structure", PERSISTENT),
    "BM_LineRopePersistentReplay": ("LineRope", "structure", PERSISTENT),
    "BM_CropePersistentReplay": ("__gnu_cxx::crope", "peer", PERSISTENT),
    "BM_CordPersistentReplay": ("absl::Cord", "peer", PERSISTENT),
    # The rules written out plainly (model/): no peer, the cost of a direct implementation.
    "BM_PlainGapModelPersistentReplay": ("GapBuffer, plain model", "model", PERSISTENT),
    "BM_PlainRopeModelPersistentReplay": ("LineRope, plain model", "model", PERSISTENT),
    "BM_GapBufferVersions": ("GapBuffer", "structure", VERSIONS),
    "BM_LineRopeVersions": ("LineRope", "structure", VERSIONS),
    "BM_StringVersions": ("std::string, a copy every 100", "peer", VERSIONS),
    "BM_CropeVersions": ("__gnu_cxx::crope", "peer", VERSIONS),
    "BM_CordVersions": ("absl::Cord", "peer", VERSIONS),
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


def bench_command(bench, repetitions, source, min_time=None, filter=None):
    """replay_bench's command line for one run; `source` is ["--trace", FILE], ["--generate",
    "PATTERN:N"] or [] (the built-in trace); `filter` a --benchmark_filter, none for every
    benchmark."""
    # Repetitions of all benchmarks interleaved in random order, each after a short warm-up: a
    # slow drift of this shared machine then weighs on every benchmark alike, not on whichever
    # happened to run during it, and the ratios of one run stay comparable.
    command = [bench, f"--benchmark_repetitions={repetitions}",
               "--benchmark_enable_random_interleaving=true",
               f"--benchmark_min_warmup_time={0.2 if min_time is None else min_time}",
               "--benchmark_report_aggregates_only=true", "--benchmark_format=json"]
    if min_time is not None:
        command.append(f"--benchmark_min_time={min_time}")
    if filter is not None:
        command.append(f"--benchmark_filter={filter}")
    return command + source


def progress(line):
    """A line on standard error that tells how far the report is: standard output holds the
    report alone, printed once its files are written."""
    print(line, file=sys.stderr, flush=True)


def run_benchmarks(repetitions, source, bench=BENCH, min_time=None, show=True, filter=None):
    """Runs replay_bench once; returns (results, skipped, context), results and skipped keyed by
    benchmark name."""
    if not os.access(bench, os.X_OK):
        fail(f"{printable(bench)} is not built")
    command = bench_command(bench, repetitions, source, min_time, filter)
    if show:
        options = command[1:len(command) - len(source)]
        shown = [path_text(bench)] + options + ([source_text(source)] if source else [])
        progress(f"running: {' '.join(shown)}")
    # The report is JSON in UTF-8 whatever the locale; a stray byte is no reason to stop.
    run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         encoding="utf-8", errors="replace")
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
        if mode(name) == VERSIONS:
            results[name].update(bytes_per_version=median.get("bytes_per_version"),
                                 versions=median.get("versions"),
                                 versions_checked=median.get("versions_checked"))
    return results, skipped, report.get("context", {})


def ordered(results):
    known = [name for name in KNOWN if name in results]
    return known + sorted(name for name in results if name not in KNOWN)


def series(results):
    """The names in some mappings from name to figures (each trace's or worst case's results),
    each once, in the order they first come."""
    return list(dict.fromkeys(name for figures in results for name in figures))


def label(name):
    """The name shown among the benchmarks of its mode."""
    return KNOWN[name][0] if name in KNOWN else name


def mode(name):
    """The benchmark's mode: its own where KNOWN lists it, otherwise the one its name carries."""
    if name in KNOWN:
        return KNOWN[name][2]
    lower = name.lower()
    return VERSIONS if "versions" in lower else PERSISTENT if "persistent" in lower \
        else HANDED_OVER


def full_label(name):
    """The name shown beside benchmarks of every mode: the label, and the mode unless handed
    over."""
    return label(name) if mode(name) == HANDED_OVER else f"{label(name)}, {mode(name)}"


def in_mode(results, wanted):
    """The results (keyed by benchmark name) of the benchmarks of one mode."""
    return {name: r for name, r in results.items() if mode(name) == wanted}


def fastest_peer(results):
    """The benchmark name of the fastest peer among `results` (one mode's), or None."""
    peers = [name for name in results if kind(name) in ("peer", "baseline")]
    return min(peers, key=lambda name: results[name]["ms"]) if peers else None


def json_text(path):
    """A file's name as a string that JSON can hold: a byte that is not UTF-8 becomes the text
    \\xHH, never a lone surrogate."""
    return os.fsencode(path).decode("utf-8", "backslashreplace")


def repetitions_text(repetitions):
    return "one run" if repetitions == 1 else f"median of {repetitions} repetitions"


def kind(name):
    """"structure", "model", "baseline" or "peer": a benchmark not listed in KNOWN is a peer."""
    return KNOWN[name][1] if name in KNOWN else "peer"


def against_goal(value, goal, digits=3, holds=None):
    """The value with `digits` decimals, or with more where those would make it read as meeting
    the goal it misses, or missing the goal it meets. `holds(v)` says whether v meets the goal
    (default: v <= goal); None: no goal."""
    text = f"{value:.{digits}f}"
    if goal is None:
        return text
    holds = holds or (lambda v: v <= goal)
    while holds(float(text)) != holds(value) and digits < 17:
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
