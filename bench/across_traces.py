"""The report across traces: every benchmark of replay_bench on each trace in turn, one table of
what each costs per insertion and how it stands against std::string and the fastest peer, and a
summary per structure."""

import math
import os
import sys
import time

from bench_runs import (BASELINE, ROOT, fail, kind, label, optional, ordered, print_rows,
                        printable, repetitions_text, run_benchmarks, series, source_text)

# The public traces beside the repository, replayed after the built-in one by default.
PUBLIC_TRACES = os.path.join(os.path.dirname(ROOT), "shared", "data", "traces")
BUILTIN = "builtin"
TRACE_SUFFIXES = (".json", ".json.gz")
TRACE_PATTERNS = tuple("*" + suffix for suffix in TRACE_SUFFIXES)


def trace_files(directory):
    """A directory's trace files, by name: its *.json and *.json.gz files, not hidden ones
    (tools/check_port.py lists the traces it checks with this too). Names are matched as text, so
    that a directory named with [ or * is read as it is."""
    return sorted(os.path.join(directory, name) for name in os.listdir(directory)
                  if name.endswith(TRACE_SUFFIXES) and not name.startswith(".")
                  and os.path.isfile(os.path.join(directory, name)))


def trace_sources(requested):
    """The traces to replay as replay_bench arguments: [] for the built-in trace (named by the
    word `builtin`), ["--trace", FILE] for a file; a directory stands for its trace files."""
    if not requested:
        files = trace_files(PUBLIC_TRACES) if os.path.isdir(PUBLIC_TRACES) else []
        if not files:
            print(f"run_report: no trace files in {printable(PUBLIC_TRACES)}: "
                  "the built-in trace only", file=sys.stderr)
        return [[]] + [["--trace", path] for path in files]
    sources = []
    for item in requested:
        if item == BUILTIN:
            sources.append([])
        elif os.path.isdir(item):
            files = trace_files(item)
            if not files:
                fail(f"{printable(item)} holds no trace file ({', '.join(TRACE_PATTERNS)})")
            sources += [["--trace", os.path.abspath(path)] for path in files]
        elif os.path.isfile(item):
            sources.append(["--trace", os.path.abspath(item)])
        else:
            fail(f"{printable(item)} is neither a trace file, a directory nor '{BUILTIN}'")
    return sources


def trace_entry(results, skipped, context, source):
    """One trace's figures: its counts from replay_bench's context, and per benchmark its median,
    spread, cost per insertion and ratios."""
    insertions = int(context["insertions"])
    base = results.get(BASELINE, {}).get("ms")
    peers = [name for name in results if kind(name) != "structure"]
    fastest = min(peers, key=lambda name: results[name]["ms"]) if peers else None
    entry = {
        "trace": context["trace"],
        "file": source[1] if source else None,
        "patches": int(context["patches"]),
        "insertions": insertions,
        "final_length": int(context["final_length"]),
        "fastest_peer": label(fastest) if fastest else None,
        "results": {},
        "skipped": {label(name): message for name, message in skipped.items()},
    }
    for name in ordered(results):
        r = results[name]
        entry["results"][label(name)] = {
            "benchmark": name,
            "kind": kind(name),
            "median_ms": r["ms"],
            "cv": r["cv"],
            "ns_per_insertion": r["ms"] * 1e6 / insertions if insertions else None,
            "allocs_per_replay": r["allocs"],
            "ratio_to_string": r["ms"] / base if base else None,
            "ratio_to_fastest_peer": r["ms"] / results[fastest]["ms"] if fastest else None,
        }
    return entry


def run_traces(sources, repetitions, bench, min_time):
    entries = []
    started = time.monotonic()
    for index, source in enumerate(sources, 1):
        begun = time.monotonic()
        results, skipped, context = run_benchmarks(repetitions, source, bench, min_time,
                                                   show=False)
        if not results:
            shown = context.get("trace", source_text(source))
            fail(f"the benchmark reported no results for {shown}")
        entries.append(trace_entry(results, skipped, context, source))
        now = time.monotonic()
        print(f"run_report: trace {index} of {len(sources)} ({context['trace']}) took "
              f"{now - begun:.1f} s, {now - started:.0f} s so far", file=sys.stderr, flush=True)
    return entries


def summary(entries):
    """Per structure: the geometric mean of its ratios to the fastest peer, and the traces on
    which it is faster than every peer, over the traces with a peer that ran."""
    structures = series({shown: r for shown, r in entry["results"].items()
                         if r["kind"] == "structure"} for entry in entries)
    out = {}
    for shown in structures:
        ratios = [entry["results"][shown]["ratio_to_fastest_peer"] for entry in entries
                  if shown in entry["results"]
                  and entry["results"][shown]["ratio_to_fastest_peer"] is not None]
        out[shown] = {
            "geomean_ratio_to_fastest_peer":
                math.exp(sum(math.log(r) for r in ratios) / len(ratios)) if ratios else None,
            "leads_every_peer": sum(1 for r in ratios if r < 1),
            "traces_compared": len(ratios),
        }
    return out


def print_traces(entries, totals, repetitions):
    print()
    runs = repetitions_text(repetitions)
    print(f"Whole replay of each trace, {runs}; "
          "ns/ins: the median divided by the trace's insertions")
    rows = [("trace", "patches", "insertions", "final length", "", "median ms", "cv %",
             "ns/ins", "× std::string", "× fastest peer")]
    for entry in entries:
        counts = (entry["trace"], f"{entry['patches']:,}", f"{entry['insertions']:,}",
                  f"{entry['final_length']:,}")
        for shown, r in entry["results"].items():
            mark = " *" if shown == entry["fastest_peer"] else ""
            rows.append(counts + (shown + mark, f"{r['median_ms']:.3f}",
                                  optional(None if r["cv"] is None else 100 * r["cv"], "{:.1f}"),
                                  optional(r["ns_per_insertion"], "{:.1f}"),
                                  optional(r["ratio_to_string"], "{:.3f}"),
                                  optional(r["ratio_to_fastest_peer"], "{:.3f}")))
            counts = ("", "", "", "")
        for shown, message in entry["skipped"].items():
            rows.append(counts + (shown, "skipped", "", "", "", ""))
            counts = ("", "", "", "")
    print_rows(rows, left=(0, 4))
    print("* the fastest peer on that trace")
    for entry in entries:
        for shown, message in entry["skipped"].items():
            print(f"skipped {shown} on {entry['trace']}: {message}")
    print()
    rows = [("", "geometric mean × fastest peer", "leads every peer on")]
    for shown, s in totals.items():
        rows.append((shown, optional(s["geomean_ratio_to_fastest_peer"], "{:.3f}"),
                     f"{s['leads_every_peer']} of {s['traces_compared']} traces"))
    print_rows(rows)
