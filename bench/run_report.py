#!/usr/bin/env python3
"""The bench report: builds in Release, times every replay benchmark in each mode and both
programs, prints the figures and draws them.

    python3 bench/run_report.py [--trace FILE] [--repetitions N] [--no-build]
    python3 bench/run_report.py [--traces [DIR_OR_FILE...]] [--worst-cases [--sizes N,N,...]]
                                [--repetitions N] [--min-time S] [--no-build] [--bench PATH]
                                [--out DIR]       (--traces, --worst-cases or both)

0. Installs what it needs and the machine lacks, through tools/set_up.sh bench (the build's
   packages, Google Benchmark, Abseil, /usr/bin/time, hyperfine), or stops naming them.
1. Builds with `cmake --workflow --preset bench` (into build/bench).
2. Runs build/bench/bench/replay_bench with N repetitions (default 10, interleaved at random
   across the benchmarks; --trace FILE replays that trace file instead of the built-in one) and
   prints, per mode (handed over, persistent, keeping every version), the median time of one
   whole replay of each benchmark, its ratio to the fastest peer of its mode and to the
   std::string replay, the heap allocations one replay makes, the bytes per version where every
   version is kept, and each structure's goals, met or not.
3. Measures each program as a whole process, beside an empty C++ program and a program that
   replays the built-in trace into a std::string: peak RSS (/usr/bin/time -v) and wall time
   (hyperfine: the median of all runs of a program, over rounds that time every program in
   turn). A program that is not built, or a tool that is not installed, is skipped with a note.
4. Writes the same figures as bar charts, per mode, to build/bench/report.svg.

With --traces or --worst-cases, steps 3 and 4 give way to reports across traces:
- --traces runs replay_bench on each trace (default: the built-in one and every trace file in
  ../shared/data/traces/; a directory stands for its *.json and *.json.gz files, the word
  `builtin` for the built-in trace), prints one table per mode and the goals (across_traces.py)
  and writes them to traces.json and their charts to traces.svg;
- --worst-cases runs replay_bench on its generated traces at the given sizes, prints how each
  benchmark's time grows with the size (worst_cases.py) and writes worst_cases.json and
  worst_cases.svg.
Both go into build/bench, or --out DIR. Lines on standard error tell the progress; the report
goes to standard output once its files are written.

Python 3 standard library only. Exits 1 when the build or a benchmark run fails, 2 on a bad
option (one line), 3 when the report cannot be written to standard output (one line on
standard error; the files are written by then).
"""

import argparse
import contextlib
import html
import io
import json
import math
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

import across_traces
import goals
import report_charts
import worst_cases
from bench_runs import (BASELINE, BENCH, BUILD, KNOWN, MODE_TITLES, ROOT, VERSIONS, against_goal,
                        fail, full_label, json_text, optional, path_text, print_rows, printable,
                        progress, repetitions_text, run_benchmarks)

# The status of a report that could not be written to standard output (1 is a failed build or
# run, 2 a bad option).
OUTPUT_FAILED = 3

CHART = os.path.join(BUILD, "report.svg")

# Whole-process programs: label, path under build/bench, and the goal for the time above the
# empty program as a share of the std::string program's.
PROGRAMS = [
    ("empty C++ program", os.path.join("bench", "empty_program"), None),
    ("std::string replay program", os.path.join("bench", "string_replay_program"), None),
    ("gap_replay", os.path.join("gap", "gap_replay"), 0.18),
    ("rope_replay", os.path.join("rope", "rope_replay"), 0.35),
]


def set_up():
    # Installs what the build and the measurements need where it is missing (tools/set_up.sh);
    # where that cannot be done, says which packages are missing and stops. The script is
    # sourced, so that the trace data it finds for a clone made away from shared/
    # (EDIT_TRACE_FILE) reaches the build; its messages go to standard error.
    script = '. "$1" bench >&2 && printf %s "${EDIT_TRACE_FILE:-}"'
    run = subprocess.run(["bash", "-c", script, "set_up.sh",
                          os.path.join(ROOT, "tools", "set_up.sh")],
                         stdout=subprocess.PIPE, encoding="utf-8", errors="surrogateescape")
    if run.returncode != 0:
        fail("cannot set up the machine for the report (see above)")
    if run.stdout:
        os.environ["EDIT_TRACE_FILE"] = run.stdout


def build():
    progress("building: cmake --workflow --preset bench")
    run = subprocess.run(["cmake", "--workflow", "--preset", "bench"], cwd=ROOT,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, encoding="utf-8",
                         errors="replace")
    if run.returncode != 0:
        sys.stderr.write(run.stdout)
        fail("the build failed")


def print_table(entry, skipped, repetitions):
    """The figures of one trace (`across_traces.trace_entry`), a table per mode."""
    runs = repetitions_text(repetitions)
    for mode, block in entry["modes"].items():
        print()
        print(f"{MODE_TITLES[mode]}: whole replay of the trace ({entry['trace']}), {runs}")
        if mode == VERSIONS:
            rows = [("", "median ms", "cv %", "× fastest peer", "allocs/replay", "bytes/version",
                     "× fewest bytes", "versions", "checked")]
        else:
            rows = [("", "median ms", "cv %", "× fastest peer", "× std::string",
                     "allocs/replay", "goal")]
        for shown, r in block["results"].items():
            mark = " *" if shown == block["fastest_peer"] else ""
            first = (shown + mark, f"{r['median_ms']:.3f}",
                     optional(None if r["cv"] is None else 100 * r["cv"], "{:.1f}"))
            peer = optional(r["ratio_to_fastest_peer"], "{:.3f}")
            allocs = optional(r["allocs_per_replay"], "{:,.0f}")
            if mode == VERSIONS:
                rows.append(first + (peer, allocs, optional(r["bytes_per_version"], "{:,.0f}"),
                                     optional(r["bytes_ratio_to_fewest_peer"], "{:.3f}"),
                                     optional(r["versions"], "{:,.0f}"),
                                     optional(r["versions_checked"], "{:.0f}")))
            else:
                rows.append(first + (peer, optional(r["ratio_to_string"], "{:.3f}"), allocs,
                                     ", ".join(goals.goal_text(g) for g in r.get("goals", []))))
        print_rows(rows, left=(0, 6) if mode != VERSIONS else (0,))
        if block["fastest_peer"] is None:
            print("(no peer of this mode ran: ratios to the fastest peer omitted)")
        else:
            print("* the fastest peer of the mode")
    if not any(BASELINE == r["benchmark"] for block in entry["modes"].values()
               for r in block["results"].values()):
        print(f"(no {BASELINE}: ratios to std::string omitted)")
    for name, message in skipped.items():
        print(f"skipped {full_label(name)}: {message}")
    present = {r["benchmark"] for block in entry["modes"].values()
               for r in block["results"].values()}
    for name in KNOWN:
        if name not in present and name not in skipped:
            print(f"absent: {full_label(name)} ({name} is not registered)")


def present_programs():
    found, missing = [], []
    for title, relative, goal in PROGRAMS:
        path = os.path.join(BUILD, relative)
        (found if os.access(path, os.X_OK) else missing).append((title, path, goal))
    return found, missing


def peak_rss(programs):
    """Peak resident set size in KiB of one run of each program, or None when not measured."""
    time_tool = "/usr/bin/time"
    if not os.access(time_tool, os.X_OK):
        print("peak RSS: skipped (/usr/bin/time is not installed: Debian package time)")
        return None
    rss = {}
    for title, path, _ in programs:
        run = subprocess.run([time_tool, "-v", path], stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, encoding="utf-8", errors="replace")
        match = re.search(r"Maximum resident set size \(kbytes\): (\d+)", run.stderr)
        # time reports a run that a signal ended with "Exit status: 0", after a line of its own.
        signal = re.search(r"Command terminated by signal (\d+)", run.stderr)
        if signal:
            print(f"peak RSS of {title}: not measured (ended by signal {signal.group(1)})")
            continue
        status = re.search(r"Exit status: (\d+)", run.stderr)
        if not match or (status and status.group(1) != "0"):
            print(f"peak RSS of {title}: not measured (exit status "
                  f"{status.group(1) if status else '?'})")
            continue
        rss[title] = int(match.group(1))
    return rss


# Process times come from this many hyperfine runs of all the programs, one after the other,
# each run timing every program PROCESS_RUNS_PER_ROUND times after a warm-up run. A slow spell
# of this shared machine then falls on every program alike instead of on whichever program
# hyperfine happened to be timing, and the median is taken over all the times of a program.
# Short rounds (a tenth of a second) follow the spells, which last from a fraction of a second to
# a few seconds: with rounds of 30 runs, the std::string program's 30 alone took 0.6 s, long
# enough for a spell to start or end within them.
PROCESS_ROUNDS = 100
PROCESS_RUNS_PER_ROUND = 3
PROCESS_WARMUP = 1


def process_times(programs):
    """Median wall time in ms of each program as a whole process, or None when not measured."""
    if not programs:
        return None
    hyperfine = shutil.which("hyperfine")
    if not hyperfine:
        print("process time: skipped (hyperfine is not installed: Debian package hyperfine)")
        return None
    times = {title: [] for title, _, _ in programs}
    with tempfile.TemporaryDirectory() as tmp:
        export = os.path.join(tmp, "times.json")
        for round_index in range(PROCESS_ROUNDS):
            # Each round starts with another program, so none is always timed first.
            shift = round_index % len(programs)
            order = programs[shift:] + programs[:shift]
            command = [hyperfine, "-N", "--warmup", str(PROCESS_WARMUP),
                       "--runs", str(PROCESS_RUNS_PER_ROUND), "--style", "none",
                       "--export-json", export]
            for title, path, _ in order:
                command += ["-n", title, path]
            run = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                 encoding="utf-8", errors="replace")
            if run.returncode != 0:
                print(f"process time: not measured (hyperfine: "
                      f"{printable(run.stderr.strip())})")
                return None
            with open(export, encoding="utf-8") as f:
                data = json.load(f)
            for result in data["results"]:
                times[result["command"]] += result["times"]
    return {title: statistics.median(values) * 1e3 for title, values in times.items() if values}


def print_processes(programs, missing, rss, times):
    if programs:
        print_process_rows(programs, rss, times)
    for title, path, _ in missing:
        print(f"absent: {title} ({os.path.relpath(path, ROOT)} is not built)")


def print_process_rows(programs, rss, times):
    empty = times.get(PROGRAMS[0][0]) if times else None
    string = times.get(PROGRAMS[1][0]) if times else None
    string_rss = rss.get(PROGRAMS[1][0]) if rss else None
    print()
    print(f"Programs as whole processes (built-in trace; time: median of "
          f"{PROCESS_ROUNDS} x {PROCESS_RUNS_PER_ROUND} hyperfine runs, in interleaved rounds)")
    rows = [("", "peak RSS KiB", "× string RSS", "time ms", "above empty ms",
             "share of string's", "goal")]
    for title, _, goal in programs:
        kib = rss.get(title) if rss else None
        t = times.get(title) if times else None
        above = t - empty if t is not None and empty is not None else None
        share = None
        if above is not None and string is not None and string - empty > 0:
            share = above / (string - empty)
        # Each half of the goal on its own: the share of time, and peak RSS at most the
        # std::string program's.
        halves = []
        if goal is not None:
            if share is not None:
                halves.append(f"≤ {goal:.2f} " + ("met" if share <= goal else "not met"))
            if kib is not None and string_rss is not None:
                halves.append("RSS " + ("met" if kib <= string_rss else "not met"))
        goal_text = ", ".join(halves)
        rows.append((title, optional(kib, "{}"),
                     optional(kib / string_rss if kib is not None and string_rss else None,
                              "{:.2f}"),
                     optional(t, "{:.3f}"), optional(above, "{:.3f}"),
                     "-" if share is None else against_goal(share, goal),
                     goal_text))
    print_rows(rows)


# ---------------------------------------------------------------------------------------------
# The chart: one panel of replay medians, one of process times above the empty program.

COLORS = {"structure": "#2b7bb9", "model": "#8fb9dc", "baseline": "#444444", "peer": "#e08a2c",
          "program": "#5a9e5a"}
CHART_STYLE = ("<style>text{font-family:sans-serif;font-size:13px;fill:#222}"
               ".title{font-size:16px;font-weight:bold}.sub{fill:#666}"
               ".name{text-anchor:end}.value{font-weight:bold}.note{fill:#555}"
               ".ref{stroke:#c33;stroke-width:1.5;stroke-dasharray:5,4}</style>")


def bar_panel(y, title, subtitle, bars, unit, reference=None):
    """SVG elements for one panel of horizontal bars, the values in a column to their right;
    returns (elements, height)."""
    left, width, row = 250, 470, 30
    values = left + width + 15
    out = report_charts.heading(y, title, subtitle)
    top = y + 60
    largest = max((value for _, value, _, _ in bars), default=1.0) or 1.0
    scale = width / largest
    if reference is not None:
        rx = left + reference * scale
        out.append(f'<line x1="{rx:.1f}" y1="{top}" x2="{rx:.1f}" y2="{top + len(bars) * row}" '
                   f'class="ref"/>')
    for i, (name, value, kind, note) in enumerate(bars):
        by = top + i * row
        w = max(value * scale, 1.0)
        out.append(f'<text x="{left - 10}" y="{by + 19}" class="name">{html.escape(name)}</text>')
        out.append(f'<rect x="{left}" y="{by + 5}" width="{w:.1f}" height="{row - 10}" '
                   f'fill="{COLORS[kind]}"/>')
        figure = f"{value:,.0f}" if unit == "B" else f"{value:.2f}"
        out.append(f'<text x="{values}" y="{by + 19}" class="value">{figure} {unit}</text>')
        if note:
            out.append(f'<text x="{values + 80}" y="{by + 19}" class="note">'
                       f'{html.escape(note)}</text>')
    return out, 60 + len(bars) * row + 20


def write_chart(entry, repetitions, programs, times):
    """The chart: a panel of medians per mode (keeping every version, one of bytes per version
    too), the line at the fastest peer of the mode, then one of the process times."""
    elements, height = [], 0
    runs = repetitions_text(repetitions)
    for mode, block in entry["modes"].items():
        if not block["results"]:
            continue
        fastest = block["results"].get(block["fastest_peer"]) if block["fastest_peer"] else None
        panels = [("median_ms", "ms", "milliseconds", "ratio_to_fastest_peer")]
        if mode == VERSIONS:
            panels.append(("bytes_per_version", "B", "bytes per version beyond the last",
                           "bytes_ratio_to_fewest_peer"))
        for key, unit, what, ratio in panels:
            bars = []
            for shown, r in block["results"].items():
                if r.get(key) is None:
                    continue
                note = f"{r[ratio]:.2f}× fastest peer" if r.get(ratio) is not None else ""
                if key == "median_ms" and r.get("cv") is not None:
                    note += f"{', ' if note else ''}cv {100 * r['cv']:.0f} %"
                bars.append((shown, r[key], r["kind"], note))
            if not bars:
                continue
            reference = fastest.get(key) if fastest and key == "median_ms" else None
            more, more_height = bar_panel(
                height,
                f"{MODE_TITLES[mode]}: whole replay of the trace ({entry['trace']})",
                f"{runs}, {what}, lower is better"
                + ("; the line marks the fastest peer" if reference is not None else ""),
                bars, unit, reference=reference)
            elements += more
            height += more_height
    if times and PROGRAMS[0][0] in times:
        empty = times[PROGRAMS[0][0]]
        string = times.get(PROGRAMS[1][0])
        process_bars = []
        for title, _, _ in programs[1:]:
            if title not in times:
                continue
            above = max(times[title] - empty, 0.0)
            note = f"{above / (string - empty):.2f}× string program" \
                if string is not None and string - empty > 0 else ""
            process_bars.append((title, above, "program", note))
        if process_bars:
            more, more_height = bar_panel(
                height, "Programs as whole processes (built-in trace)",
                f"hyperfine median above an empty C++ program ({empty:.2f} ms), milliseconds",
                process_bars, "ms",
                reference=(string - empty) if string is not None else None)
            elements += more
            height += more_height
    write_file(CHART, report_charts.svg_document(1000, max(height, 1), CHART_STYLE, elements))


def sizes_of(text):
    try:
        sizes = sorted({int(part) for part in text.split(",")})
    except ValueError:
        fail(f"--sizes {text}: not a list of whole numbers separated by commas")
    if len(sizes) < 2 or sizes[0] < 1 or sizes[-1] > worst_cases.MAX_SIZE:
        fail(f"--sizes {text}: at least two different sizes, each from 1 to "
             f"{worst_cases.MAX_SIZE:,}")
    return sizes


def make_out(out):
    """Makes the folder the reports go into, before the build and the runs, so that one that
    cannot be made or written is told at once rather than after minutes of runs."""
    try:
        os.makedirs(out, exist_ok=True)
    except OSError as e:
        fail(f"cannot make the folder {path_text(out)} for the report: {e.strerror or e}")
    if not os.access(out, os.W_OK | os.X_OK):
        fail(f"cannot write into the folder {path_text(out)} for the report")


def write_file(path, text):
    try:
        os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    except OSError as e:
        fail(f"cannot write {path_text(path)}: {e.strerror or e}")
    print(f"written: {path_text(path)}")


def across(args, out):
    """The reports across traces and worst cases, into the folder `out`: each report's files are
    written before its tables are printed."""
    bench = os.path.abspath(args.bench) if args.bench else BENCH
    runs = repetitions_text(args.repetitions)
    settings = {"repetitions": args.repetitions, "min_time": args.min_time,
                "bench": json_text(bench)}
    if args.traces is not None:
        sources = across_traces.trace_sources(args.traces)
        entries = across_traces.run_traces(sources, args.repetitions, bench, args.min_time)
        totals = across_traces.summary(entries)
        write_file(os.path.join(out, "traces.json"), json.dumps(
            dict(settings, traces=entries, summary=totals), indent=1) + "\n")
        write_file(os.path.join(out, "traces.svg"), report_charts.traces_chart(entries, runs))
        across_traces.print_traces(entries, totals, args.repetitions)
    if args.worst_cases:
        sizes = args.sizes or list(worst_cases.DEFAULT_SIZES)
        cases = worst_cases.run_worst_cases(sizes, args.repetitions, bench, args.min_time)
        write_file(os.path.join(out, "worst_cases.json"), json.dumps(
            dict(settings, worst_cases=cases), indent=1) + "\n")
        write_file(os.path.join(out, "worst_cases.svg"),
                   report_charts.worst_cases_chart(cases, runs))
        worst_cases.print_worst_cases(cases, args.repetitions)


class Parser(argparse.ArgumentParser):
    """argparse's parser, whose refusal of a bad option is one line (status 2)."""

    def error(self, message):
        print(f"run_report: {message}; try --help", file=sys.stderr)
        sys.exit(2)


def report():
    parser = Parser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--trace", help="replay this trace file in the benchmark "
                        "(the programs always replay the built-in trace)")
    parser.add_argument("--repetitions", type=int, default=10)
    parser.add_argument("--no-build", action="store_true", help="use the existing build/bench")
    parser.add_argument("--traces", nargs="*", metavar="DIR_OR_FILE",
                        help="the report across these traces (default: the built-in trace and "
                        "every file in ../shared/data/traces/)")
    parser.add_argument("--worst-cases", action="store_true",
                        help="the report on the generated worst cases")
    parser.add_argument("--sizes", type=sizes_of,
                        help="insertions of each worst case, separated by commas (default "
                        f"{','.join(map(str, worst_cases.DEFAULT_SIZES))})")
    parser.add_argument("--min-time", type=float, metavar="S",
                        help="the shortest time of one repetition in seconds (default: "
                        "Google Benchmark's, 0.5), also the warm-up's (default 0.2)")
    parser.add_argument("--bench", metavar="PATH", help="the replay_bench to run "
                        "(default build/bench/bench/replay_bench)")
    parser.add_argument("--out", metavar="DIR", help="where the JSON files and charts of "
                        "--traces and --worst-cases go (default build/bench)")
    args = parser.parse_args()
    if args.repetitions < 1:
        fail("--repetitions must be at least 1")
    if args.min_time is not None and not (math.isfinite(args.min_time) and args.min_time > 0):
        fail("--min-time must be a finite number above 0")
    if args.sizes is not None and not args.worst_cases:
        fail("--sizes is for --worst-cases")
    if args.traces is not None or args.worst_cases:
        if args.trace:
            fail("--trace is for the report on one trace; give the file to --traces")
        out = os.path.abspath(args.out) if args.out else BUILD
        make_out(out)
        if not args.no_build and not args.bench:
            set_up()
            build()
        across(args, out)
        return
    for given, option in ((args.bench, "--bench"), (args.min_time, "--min-time"),
                          (args.out, "--out")):
        if given is not None:
            fail(f"{option} is for --traces and --worst-cases")
    trace = os.path.abspath(args.trace) if args.trace else None

    set_up()
    if not args.no_build:
        build()
    results, skipped, context = run_benchmarks(args.repetitions,
                                               ["--trace", trace] if trace else [])
    if not results:
        for name, message in skipped.items():
            print(f"skipped {full_label(name)}: {message}")
        fail("the benchmark reported no results")
    context.setdefault("trace", printable(trace) if trace else "builtin")
    entry = across_traces.trace_entry(results, skipped, context,
                                      ["--trace", trace] if trace else [])
    programs, missing = present_programs()
    rss = peak_rss(programs)
    times = process_times(programs)
    write_chart(entry, args.repetitions, programs, times)
    print_table(entry, skipped, args.repetitions)
    print_processes(programs, missing, rss, times)


def emit(text):
    """Writes the report to standard output; where that fails (full, closed, a pipe without a
    reader), says so in one line and ends with OUTPUT_FAILED. A character the locale's encoding
    lacks is written as an escape, never a traceback."""
    stream = sys.__stdout__
    if not text:
        return
    try:
        if stream is None:
            raise OSError("standard output is closed")
        encoding = stream.encoding or "utf-8"
        for wide, narrow in (("≤", "<="), ("×", "x")):
            try:
                wide.encode(encoding)
            except UnicodeEncodeError:
                text = text.replace(wide, narrow)
        stream.buffer.write(text.encode(encoding, "backslashreplace"))
        stream.buffer.flush()
    except (OSError, ValueError) as e:
        reason = e.strerror if isinstance(e, OSError) and e.strerror else str(e)
        try:
            # Standard output's own buffer is dropped: the interpreter would flush it at exit.
            sys.stdout = None
            print(f"run_report: cannot write the report to standard output: {reason}",
                  file=sys.stderr, flush=True)
        except (OSError, ValueError, AttributeError):
            pass
        os._exit(OUTPUT_FAILED)


def main():
    # Messages on standard error, like the report, never stop on a character the locale lacks.
    if sys.stderr is not None:
        sys.stderr.reconfigure(errors="backslashreplace")
    printed = io.StringIO()
    try:
        with contextlib.redirect_stdout(printed):
            report()
    finally:
        emit(printed.getvalue())


if __name__ == "__main__":
    main()
