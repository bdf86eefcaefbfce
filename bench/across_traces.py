"""The report across traces: every benchmark of replay_bench on each trace in turn, one table per
mode of what each costs per insertion and how it stands against the fastest peer of its mode and
std::string (keeping every version: the bytes each version holds), the goals judged on every
trace, and a summary per mode and structure."""

import math
import os
import sys
import time

import goals
from bench_runs import (BASELINE, MODE_TITLES, MODES, ROOT, VERSIONS, fail, fastest_peer,
                        in_mode, json_text, kind, label, mode, optional, ordered, print_rows,
                        printable, progress, repetitions_text, run_benchmarks, series,
                        source_text)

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


def mode_entry(results, skipped, wanted, base, trace, insertions, final_length):
    """One mode's figures on a trace: its fastest peer, and per benchmark its median, spread, cost
    per insertion, ratios (to std::string, handed over, outside the versions kept), bytes per
    version where it keeps every version, and, for a structure, its goals judged."""
    group = in_mode(results, wanted)
    fastest = fastest_peer(group)
    peers_bytes = [group[name].get("bytes_per_version") for name in group
                   if kind(name) in ("peer", "baseline")
                   and group[name].get("bytes_per_version") is not None]
    fewest = min(peers_bytes) if peers_bytes else None
    out = {"fastest_peer": label(fastest) if fastest else None, "results": {},
           "skipped": {label(name): message for name, message in skipped.items()
                       if mode(name) == wanted}}
    for name in ordered(group):
        r = group[name]
        figures = {
            "benchmark": name,
            "kind": kind(name),
            "median_ms": r["ms"],
            "cv": r["cv"],
            "ns_per_insertion": r["ms"] * 1e6 / insertions if insertions else None,
            "allocs_per_replay": r["allocs"],
            "ratio_to_string": r["ms"] / base if base and wanted != VERSIONS else None,
            "ratio_to_fastest_peer": r["ms"] / group[fastest]["ms"] if fastest else None,
        }
        if wanted == VERSIONS:
            held = r.get("bytes_per_version")
            figures.update(bytes_per_version=held, versions=r.get("versions"),
                           versions_checked=r.get("versions_checked"),
                           bytes_ratio_to_fewest_peer=held / fewest
                           if held is not None and fewest else None)
        if figures["kind"] == "structure":
            figures["goals"] = goals.judged(wanted, label(name), figures, trace, final_length)
        out["results"][label(name)] = figures
    return out


def trace_entry(results, skipped, context, source):
    """One trace's figures: its counts from replay_bench's context, and per mode that ran on it
    the figures of `mode_entry`."""
    insertions = int(context["insertions"])
    final_length = int(context["final_length"])
    base = results.get(BASELINE, {}).get("ms")
    entry = {
        "trace": context["trace"],
        "file": json_text(source[1]) if source else None,
        "patches": int(context["patches"]),
        "insertions": insertions,
        "final_length": final_length,
        "modes": {},
    }
    for wanted in MODES:
        if in_mode(results, wanted) or any(mode(name) == wanted for name in skipped):
            entry["modes"][wanted] = mode_entry(results, skipped, wanted, base,
                                                context["trace"], insertions, final_length)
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
        progress(f"run_report: trace {index} of {len(sources)} ({context['trace']}) took "
                 f"{now - begun:.1f} s, {now - started:.0f} s so far")
    return entries


def summary(entries):
    """Per mode and structure: the geometric mean of its ratios to the fastest peer and the
    traces on which it is faster than every peer, over the traces with a peer that ran; and per
    goal, the traces it was judged on and those on which it was not met."""
    out = {}
    for wanted in MODES:
        blocks = [(entry["trace"], entry["modes"][wanted]) for entry in entries
                  if wanted in entry["modes"]]
        structures = series({shown: r for shown, r in block["results"].items()
                             if r["kind"] == "structure"} for _, block in blocks)
        for shown in structures:
            ratios = [block["results"][shown]["ratio_to_fastest_peer"] for _, block in blocks
                      if shown in block["results"]
                      and block["results"][shown]["ratio_to_fastest_peer"] is not None]
            judged = {}
            for trace, block in blocks:
                for goal in block["results"].get(shown, {}).get("goals", []):
                    if goal["met"] is None:
                        continue
                    g = judged.setdefault(goal["goal"], {"judged_on": 0, "not_met_on": []})
                    g["judged_on"] += 1
                    if not goal["met"]:
                        g["not_met_on"].append(trace)
            out.setdefault(wanted, {})[shown] = {
                "geomean_ratio_to_fastest_peer":
                    math.exp(sum(math.log(r) for r in ratios) / len(ratios)) if ratios else None,
                "leads_every_peer": sum(1 for r in ratios if r < 1),
                "traces_compared": len(ratios),
                "goals": judged,
            }
    return out


def goals_column(r):
    return ", ".join(goals.goal_text(g) for g in r.get("goals", []))


def print_traces(entries, totals, repetitions):
    runs = repetitions_text(repetitions)
    for wanted in MODES:
        blocks = [(entry, entry["modes"][wanted]) for entry in entries if wanted in entry["modes"]]
        if not blocks:
            continue
        print()
        if wanted == VERSIONS:
            print(f"Keeping every version: whole replay of each trace, {runs}; bytes/version: "
                  "what each version beyond the last holds")
            rows = [("trace", "insertions", "final length", "", "median ms", "cv %",
                     "× fastest peer", "bytes/version", "× fewest bytes", "versions", "checked")]
        else:
            print(f"{MODE_TITLES[wanted]}: whole replay of each trace, {runs}; "
                  "ns/ins: the median divided by the trace's insertions")
            rows = [("trace", "insertions", "final length", "", "median ms", "cv %", "ns/ins",
                     "× fastest peer", "× std::string", "goal")]
        for entry, block in blocks:
            counts = (entry["trace"], f"{entry['insertions']:,}", f"{entry['final_length']:,}")
            for shown, r in block["results"].items():
                mark = " *" if shown == block["fastest_peer"] else ""
                first = (shown + mark, f"{r['median_ms']:.3f}",
                         optional(None if r["cv"] is None else 100 * r["cv"], "{:.1f}"))
                if wanted == VERSIONS:
                    rest = (optional(r["ratio_to_fastest_peer"], "{:.3f}"),
                            optional(r["bytes_per_version"], "{:,.0f}"),
                            optional(r["bytes_ratio_to_fewest_peer"], "{:.3f}"),
                            optional(r["versions"], "{:,.0f}"),
                            optional(r["versions_checked"], "{:.0f}"))
                else:
                    rest = (optional(r["ns_per_insertion"], "{:.1f}"),
                            optional(r["ratio_to_fastest_peer"], "{:.3f}"),
                            optional(r["ratio_to_string"], "{:.3f}"), goals_column(r))
                rows.append(counts + first + rest)
                counts = ("", "", "")
            for shown in block["skipped"]:
                rows.append(counts + (shown, "skipped") + ("",) * (len(rows[0]) - 5))
                counts = ("", "", "")
        print_rows(rows, left=(0, 3, len(rows[0]) - 1) if wanted != VERSIONS else (0, 3))
        print("* the fastest peer of the mode on that trace")
        for entry, block in blocks:
            for shown, message in block["skipped"].items():
                print(f"skipped {shown} ({wanted}) on {entry['trace']}: {message}")
    print()
    rows = [("", "", "geometric mean × fastest peer", "leads every peer on")]
    for wanted, structures in totals.items():
        for shown, s in structures.items():
            rows.append((wanted, shown, optional(s["geomean_ratio_to_fastest_peer"], "{:.3f}"),
                         f"{s['leads_every_peer']} of {s['traces_compared']} traces"))
    print_rows(rows, left=(0, 1))
    lines = []
    for wanted, structures in totals.items():
        for shown, s in structures.items():
            for statement, g in s["goals"].items():
                verdict = "met" if not g["not_met_on"] else \
                    "not met on " + ", ".join(g["not_met_on"])
                traces = "1 trace" if g["judged_on"] == 1 else f"{g['judged_on']} traces"
                lines.append(f"{wanted}, {shown} {statement}: {verdict} (judged on {traces})")
    if lines:
        print()
        print("Goals on every trace:")
        for line in lines:
            print(f"  {line}")
