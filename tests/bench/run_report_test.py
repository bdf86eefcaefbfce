"""bench/run_report.py across traces, as a user runs it but with short runs: on two small trace
files it writes itself, every benchmark of replay_bench appears for every trace in its mode with
figures that agree with each other (each ratio to the fastest peer of the same mode, each goal
judged from its figure), the generated worst cases have a growth exponent for every benchmark
that does not keep every version, a trace the peers cannot replay or a missing one is reported
as such (a file's name escaped), a bad value or a folder for the report that cannot be made is
refused before any run, and a trace without insertions leaves a gap in the charts; every figure
comes from replay_bench's wall-clock aggregates; replay_bench --generate refuses what it cannot
generate, and replay_bench refuses bad options of Google Benchmark and failed writes in one line.
The report's failed writes to standard output, bad options, a closed pipe, a name that is not
UTF-8 and an ASCII locale each end in one line and a documented status, its files written
first. The one-trace report's table of the programs as processes lists every program it could
not build as absent, judges each half of a goal on what was measured (a figure above its goal
never shown as the goal), and takes no peak RSS from a run that a signal ended."""

import gzip
import json
import os
import resource
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest
from contextlib import redirect_stderr, redirect_stdout
from io import StringIO
import xml.etree.ElementTree as ElementTree

RUN_REPORT, REPLAY_BENCH = sys.argv.pop(1), sys.argv.pop(1)
sys.path.insert(0, os.path.dirname(RUN_REPORT))
import across_traces  # noqa: E402  (beside run_report.py)
import bench_runs  # noqa: E402
import report_charts  # noqa: E402
import run_report  # noqa: E402
import worst_cases  # noqa: E402

SVG = "{http://www.w3.org/2000/svg}"
QUICK = ["--no-build", "--bench", REPLAY_BENCH, "--repetitions", "2", "--min-time", "0.001"]


def trace_document(patches):
    return json.dumps({"startContent": "",
                       "txns": [{"patches": [[p, 0, t] for p, t in patches]}]})


def report(*args, out):
    return subprocess.run([sys.executable, RUN_REPORT, *QUICK, "--out", out, *args],
                          capture_output=True, text=True)


def failing_bench(folder):
    """A stand-in replay_bench that says it ran and fails: a report refused before its runs never
    calls it."""
    path = os.path.join(folder, "replay_bench")
    with open(path, "w") as f:
        f.write("#!/bin/sh\necho 'stand-in ran' >&2\nexit 1\n")
    os.chmod(path, stat.S_IRWXU)
    return path


# Two histories: a line typed and then edited in its middle, and a text with line breaks
# (one patch of it deletes only, inserting nothing).
PLAIN = [(0, "hello"), (5, " world"), (5, ","), (0, "> "), (8, "big ")]
GZIPPED = [(0, "one\ntwo\n"), (4, "and a half\n"), (0, ""), (19, "three\r\n"), (0, "zero\n")]


class AcrossTraces(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        plain = os.path.join(cls.tmp.name, "plain.json")
        with open(plain, "w") as f:
            f.write(trace_document(PLAIN))
        zipped = os.path.join(cls.tmp.name, "zipped.json.gz")
        with gzip.open(zipped, "wt") as f:
            f.write(trace_document(GZIPPED))
        cls.out = os.path.join(cls.tmp.name, "out")
        cls.result = report("--traces", plain, zipped, "--worst-cases", "--sizes", "4,8",
                         out=cls.out)
        listed = subprocess.run([REPLAY_BENCH, "--benchmark_list_tests=true"],
                                capture_output=True, text=True, check=True)
        cls.benchmarks = set(listed.stdout.split())

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def load(self, name):
        with open(os.path.join(self.out, name)) as f:
            return json.load(f)

    def test_every_benchmark_on_every_trace(self):
        self.assertEqual(self.result.returncode, 0, self.result.stderr)
        traces = self.load("traces.json")["traces"]
        self.assertEqual([t["trace"] for t in traces], ["plain.json", "zipped.json.gz"])
        for trace, patches in zip(traces, (PLAIN, GZIPPED)):
            with self.subTest(trace=trace["trace"]):
                self.assertEqual((trace["patches"], trace["insertions"], trace["final_length"]),
                                 (len(patches), sum(1 for _, t in patches if t),
                                  sum(len(t) for _, t in patches)))
                self.assertEqual(list(trace["modes"]), list(bench_runs.MODES))
                self.assertEqual({r["benchmark"] for block in trace["modes"].values()
                                  for r in block["results"].values()}, self.benchmarks)
                baseline = trace["modes"][bench_runs.HANDED_OVER]["results"]["std::string"]
                for mode, block in trace["modes"].items():
                    self.assertEqual(block["skipped"], {})
                    results = block["results"]
                    self.assertEqual({bench_runs.mode(r["benchmark"]) for r in results.values()},
                                     {mode})
                    fastest = results[block["fastest_peer"]]
                    self.assertNotEqual(fastest["kind"], "structure")
                    self.assertEqual(fastest["ratio_to_fastest_peer"], 1.0)
                    for r in results.values():
                        self.assertAlmostEqual(r["ns_per_insertion"],
                                               r["median_ms"] * 1e6 / trace["insertions"])
                        self.assertAlmostEqual(r["ratio_to_fastest_peer"],
                                               r["median_ms"] / fastest["median_ms"])
                        if mode == bench_runs.VERSIONS:
                            self.assertIsNone(r["ratio_to_string"])
                            self.assertEqual(r["versions_checked"], min(r["versions"] - 1, 16))
                            # The std::string keeps its one version here: none beyond the last.
                            # (A Cord this short holds its text in itself, on no heap block.)
                            if r["versions"] > 1:
                                self.assertGreaterEqual(r["bytes_per_version"], 0)
                            else:
                                self.assertIsNone(r["bytes_per_version"])
                        else:
                            self.assertAlmostEqual(r["ratio_to_string"],
                                                   r["median_ms"] / baseline["median_ms"])
                        if r["kind"] != "structure":
                            self.assertGreaterEqual(r["median_ms"], fastest["median_ms"])
                        else:
                            self.assertEqual(bool(r["goals"]), mode != bench_runs.VERSIONS)
                            for goal in r["goals"]:
                                self.assertEqual(goal["value"], r[goal["figure"]])
                self.assertIn(trace["trace"], self.result.stdout)
        self.assertEqual(self.result.stderr.count("run_report: trace "), 2)

    def test_summary_counts_the_structures(self):
        document = self.load("traces.json")
        for mode, structures in document["summary"].items():
            with self.subTest(mode=mode):
                blocks = [t["modes"][mode] for t in document["traces"]]
                self.assertEqual(set(structures),
                                 {name for b in blocks for name, r in b["results"].items()
                                  if r["kind"] == "structure"})
                for name, s in structures.items():
                    ratios = [b["results"][name]["ratio_to_fastest_peer"] for b in blocks]
                    self.assertEqual(s["traces_compared"], 2)
                    self.assertEqual(s["leads_every_peer"], sum(1 for r in ratios if r < 1))
                    self.assertAlmostEqual(s["geomean_ratio_to_fastest_peer"],
                                           (ratios[0] * ratios[1]) ** 0.5)
                    for statement, g in s["goals"].items():
                        missed = [t["trace"] for t, b in zip(document["traces"], blocks)
                                  for goal in b["results"][name]["goals"]
                                  if goal["goal"] == statement and not goal["met"]]
                        self.assertEqual(g["not_met_on"], missed)

    def test_worst_cases_fit_every_benchmark(self):
        cases = self.load("worst_cases.json")["worst_cases"]
        self.assertEqual(set(cases), {"middle", "ends", "random"})
        # Every benchmark but those keeping every version, which would hold too much there.
        timed = {name for name in self.benchmarks
                 if bench_runs.mode(name) != bench_runs.VERSIONS}
        for pattern, case in cases.items():
            with self.subTest(pattern=pattern):
                self.assertEqual(case["sizes"], [4, 8])
                self.assertEqual(case["skipped"], {})
                self.assertEqual({r["benchmark"] for r in case["results"].values()}, timed)
                for r in case["results"].values():
                    # Two sizes that double: the slope is the log2 of the ratio of the times.
                    first, second = r["median_ms"]
                    self.assertAlmostEqual(2 ** r["exponent"], second / first)
                    self.assertAlmostEqual(r["ns_per_insertion_at_largest"], second * 1e6 / 8)

    def test_charts_are_svg(self):
        for name in ("traces.svg", "worst_cases.svg"):
            with self.subTest(chart=name):
                root = ElementTree.parse(os.path.join(self.out, name)).getroot()
                self.assertEqual(root.tag, "{http://www.w3.org/2000/svg}svg")


class BenchmarkFigures(unittest.TestCase):
    def test_each_figure_is_read_off_the_wall_clock_aggregates(self):
        # A stand-in replay_bench whose CPU times differ from its wall-clock times, in two units.
        def aggregate(name, kind, real, cpu, unit):
            return {"name": f"{name}_{kind}", "run_name": name, "aggregate_name": kind,
                    "real_time": real, "cpu_time": cpu, "time_unit": unit}
        context = {"trace": "builtin", "patches": "5", "insertions": "4", "final_length": "9"}
        canned = {"context": context, "benchmarks": [
            aggregate("BM_GapBufferReplay", "median", 2.0, 9.0, "ms"),
            aggregate("BM_GapBufferReplay", "cv", 0.05, 0.5, "ms"),
            aggregate("BM_StringReplay", "median", 1500.0, 7000.0, "us"),
            aggregate("BM_StringReplay", "cv", 0.02, 0.2, "us"),
            aggregate("BM_CropeReplay", "median", 1e6, 1e6, "ns"),
            aggregate("BM_CropeReplay", "cv", 0.01, 0.01, "ns")]}
        with tempfile.TemporaryDirectory() as tmp:
            fake = os.path.join(tmp, "replay_bench")
            with open(fake, "w") as f:
                f.write(f"#!{sys.executable}\nprint({json.dumps(json.dumps(canned))})\n")
            os.chmod(fake, 0o755)
            results, skipped, context = bench_runs.run_benchmarks(2, [], bench=fake, show=False)
        self.assertEqual((skipped, context), ({}, canned["context"]))
        self.assertEqual({name: (r["ms"], r["cv"]) for name, r in results.items()},
                         {"BM_GapBufferReplay": (2.0, 0.05), "BM_StringReplay": (1.5, 0.02),
                          "BM_CropeReplay": (1.0, 0.01)})
        # A peer faster than std::string: the two ratios part.
        entry = across_traces.trace_entry(results, skipped, context, [])["modes"]["handed over"]
        self.assertEqual(entry["fastest_peer"], "__gnu_cxx::crope")
        gap = entry["results"]["GapBuffer"]
        self.assertEqual((gap["ns_per_insertion"], gap["ratio_to_string"],
                          gap["ratio_to_fastest_peer"]), (2e6 / 4, 2.0 / 1.5, 2.0))


class Charts(unittest.TestCase):
    def test_a_trace_without_insertions_has_no_bar_and_no_point(self):
        # Such a trace has no cost per insertion, and its text ends empty.
        def entry(trace, final_length, costs):
            results = {name: {"ns_per_insertion": ns} for name, ns in costs.items()}
            return {"trace": trace, "final_length": final_length,
                    "modes": {"handed over": {"results": results}}}
        typed = entry("typed.json", 120, {"GapBuffer": 12.5, "LineRope": 30.0})
        empty = entry("empty.json", 0, {"GapBuffer": None, "LineRope": None})
        drawn = ["GapBuffer on typed.json: 12.5 ns", "LineRope on typed.json: 30.0 ns"]
        for entries, titles in (([typed, empty], drawn * 2), ([empty], [])):  # bars, then points
            with self.subTest(traces=[e["trace"] for e in entries]):
                root = ElementTree.fromstring(report_charts.traces_chart(entries, "one run"))
                self.assertEqual(root.tag, SVG + "svg")
                self.assertEqual([t.text for t in root.iter(SVG + "title")], titles)


class GeneratedTraces(unittest.TestCase):
    def test_refusals_are_one_line_with_status_2(self):
        for args in (["--generate"], ["--generate", "middle"], ["--generate", "sideways:10"],
                     # One more than the report lets --sizes ask for.
                     ["--generate=ends:0"], ["--generate", f"random:{worst_cases.MAX_SIZE + 1}"],
                     ["--generate", "ends:4", "--trace", "x.json"]):
            with self.subTest(args=args):
                run = subprocess.run([REPLAY_BENCH, *args], capture_output=True, text=True)
                self.assertEqual(run.returncode, 2)
                self.assertRegex(run.stderr, r"^replay_bench: [^\n]*; try --help\n$")
        # The most the report asks for is the most replay_bench makes.
        usage = subprocess.run([REPLAY_BENCH, "--help"], capture_output=True, text=True).stdout
        self.assertIn(f"(1 to {worst_cases.MAX_SIZE})", usage)

    def test_every_pattern_inserts_the_same_text_n_times(self):
        contexts = []
        for pattern in ("middle", "ends", "random"):
            run = subprocess.run([REPLAY_BENCH, "--generate", f"{pattern}:16",
                                  "--benchmark_filter=BM_StringReplay$",
                                  "--benchmark_min_time=0.001", "--benchmark_format=json"],
                                 capture_output=True, text=True, check=True)
            contexts.append(json.loads(run.stdout)["context"])
        self.assertEqual([c["trace"] for c in contexts], ["middle:16", "ends:16", "random:16"])
        for c in contexts:
            self.assertEqual((c["patches"], c["insertions"]), ("16", "16"))
            self.assertEqual(int(c["final_length"]) % 16, 0)
        self.assertEqual(len({c["final_length"] for c in contexts}), 1)


class Refusals(unittest.TestCase):
    def test_peers_skipped_and_missing_traces(self):
        with tempfile.TemporaryDirectory() as tmp:
            # A position beyond the text: the structures insert at the end, the peers refuse.
            beyond = os.path.join(tmp, "beyond.json")
            with open(beyond, "w") as f:
                f.write(trace_document([(0, "ab"), (7, "c")]))
            run = report("--traces", beyond, out=tmp)
            self.assertEqual(run.returncode, 0, run.stderr)
            with open(os.path.join(tmp, "traces.json")) as f:
                trace = json.load(f)["traces"][0]
            for mode, block in trace["modes"].items():
                with self.subTest(mode=mode):
                    # The plain model, persistent, inserts there as the structures do.
                    kinds = {r["kind"] for r in block["results"].values()} - {"model"}
                    self.assertEqual(kinds, {"structure"})
                    self.assertIsNone(block["fastest_peer"])
                    self.assertTrue(block["skipped"])
            self.assertIn("skipped", run.stdout)

            missing = os.path.join(tmp, "missing.json")
            run = report("--traces", missing, out=tmp)
            self.assertEqual(run.returncode, 1)
            self.assertEqual(run.stderr.strip().splitlines(),
                             [f"run_report: {missing} is neither a trace file, a directory nor "
                              "'builtin'"])

            # Sizes without the worst cases would be passed over: refused instead.
            run = report("--traces", beyond, "--sizes", "4,8", out=tmp)
            self.assertEqual((run.returncode, run.stderr.strip()),
                             (1, "run_report: --sizes is for --worst-cases"))

    def test_values_refused_before_any_run(self):
        # Each would have stopped the report late, or never: after the smaller sizes ran, in a
        # traceback after every run, or in a run that never ends.
        with tempfile.TemporaryDirectory() as tmp:
            bench = failing_bench(tmp)
            regular = os.path.join(tmp, "regular")
            open(regular, "w").close()
            finite = "--min-time must be a finite number above 0"
            for args, line in (
                    (["--min-time", "inf"], finite), (["--min-time", "1e400"], finite),
                    (["--min-time", "nan"], finite),
                    (["--worst-cases", "--sizes", "4,1000001"],
                     "--sizes 4,1000001: at least two different sizes, each from 1 to 1,000,000"),
                    (["--out", regular],
                     f"cannot make the folder {regular} for the report: File exists"),
                    (["--out", os.path.join(regular, "sub")],
                     f"cannot make the folder {regular}/sub for the report: Not a directory")):
                with self.subTest(args=args):
                    run = report("--traces", "builtin", "--bench", bench, *args, out=tmp)
                    self.assertEqual((run.returncode, run.stderr), (1, f"run_report: {line}\n"))

    def test_a_file_that_cannot_be_written_is_one_line(self):
        with tempfile.TemporaryDirectory() as tmp:
            plain = os.path.join(tmp, "plain.json")
            with open(plain, "w") as f:
                f.write(trace_document(PLAIN))
            out = os.path.join(tmp, "out\x1b[31m")
            os.makedirs(os.path.join(out, "traces.svg"))  # a folder where the chart goes
            run = report("--traces", plain, out=out)
        self.assertEqual(run.returncode, 1)
        self.assertIn(f'written: "{tmp}/out\\u001b[31m/traces.json"\n', run.stdout)
        self.assertEqual(run.stderr.splitlines()[-1],
                         f'run_report: cannot write "{tmp}/out\\u001b[31m/traces.svg": '
                         "Is a directory")

    def test_names_are_shown_escaped(self):
        # Nothing of a file's name may act on a terminal: names are shown as ASCII-only JSON.
        with tempfile.TemporaryDirectory() as tmp:
            odd = os.path.join(tmp, "bad\x1b[31mred")
            shown = f'"{tmp}/bad\\u001b[31mred'
            with open(odd + ".json", "w") as f:
                f.write("not a trace")
            os.mkdir(odd)
            for item, line in (
                    (odd + ".json", f'the benchmark run failed (--trace {shown}.json")'),
                    (odd + ".gone", f"{shown}.gone\" is neither a trace file, a directory nor "
                                    "'builtin'"),
                    (odd, f'{shown}" holds no trace file (*.json, *.json.gz)')):
                with self.subTest(item=item):
                    run = report("--traces", item, out=tmp)
                    self.assertEqual(run.returncode, 1)
                    self.assertNotIn("\x1b", run.stdout + run.stderr)
                    self.assertEqual(run.stderr.splitlines()[-1], f"run_report: {line}")
            # The one-trace report's command line, before its run.
            printed, errors = StringIO(), StringIO()
            with redirect_stdout(printed), redirect_stderr(errors), \
                    self.assertRaises(SystemExit):
                bench_runs.run_benchmarks(2, ["--trace", odd + ".json"],
                                          bench=failing_bench(tmp))
        self.assertNotIn("\x1b", printed.getvalue() + errors.getvalue())
        running = errors.getvalue().splitlines()[0]
        self.assertTrue(running.endswith(f' --trace {shown}.json"'), running)


def canned_bench(folder):
    """A stand-in replay_bench that prints the same figures for every run, one median and spread
    for every benchmark the report knows, the versions' counters included."""
    entries = []
    for i, name in enumerate(bench_runs.KNOWN):
        counters = {"allocs_per_replay": 10.0}
        if bench_runs.mode(name) == bench_runs.VERSIONS:
            counters.update(bytes_per_version=1000.0 + i, versions=4.0, versions_checked=3.0)
        for kind, real in (("median", 1.0 + i / 10), ("cv", 0.01)):
            entries.append(dict(counters, name=f"{name}_{kind}", run_name=name,
                                aggregate_name=kind, real_time=real, cpu_time=real,
                                time_unit="ms"))
    context = {"trace": "builtin", "patches": "5", "insertions": "4", "final_length": "9"}
    path = os.path.join(folder, "canned_bench")
    with open(path, "w") as f:
        f.write(f"#!{sys.executable}\n"
                f"print({json.dumps(json.dumps({'context': context, 'benchmarks': entries}))})\n")
    os.chmod(path, stat.S_IRWXU)
    return path


class ReportOutput(unittest.TestCase):
    def test_failures_to_write_and_bad_options_are_one_line(self):
        # Each once gave a traceback, a two-line usage message, status 0 for a help nobody could
        # read, status 1 (a failed run) for a failed write, or no report files after a closed
        # pipe; a name that is not UTF-8 made a lone surrogate in traces.json.
        with tempfile.TemporaryDirectory() as tmp:
            bench = canned_bench(tmp)
            trace = os.path.join(os.fsencode(tmp), b"not-utf8-\xff.json")
            with open(trace, "w") as f:
                f.write(trace_document(PLAIN))
            out = os.path.join(tmp, "out")
            report_args = [sys.executable, RUN_REPORT, "--no-build", "--bench", bench,
                           "--repetitions", "2", "--out", out, "--traces", os.fsdecode(trace)]
            lost = "run_report: cannot write the report to standard output"
            ascii_only = dict(os.environ, LC_ALL="C", PYTHONCOERCECLOCALE="0", PYTHONUTF8="0")
            for name, command, env, status, line, files in (
                    ("help to a full device", '"$@" --help >/dev/full', None, 3,
                     f"{lost}: No space left on device", False),
                    ("report to a full device", '"$@" >/dev/full', None, 3,
                     f"{lost}: No space left on device", True),
                    ("standard output closed", '"$@" >&-', None, 3,
                     f"{lost}: standard output is closed", True),
                    ("a pipe closed early", '"$@" | head -c 1 >/dev/null', None, None, None, True),
                    ("a bad option", '"$@" --bogus', None, 2,
                     "run_report: unrecognized arguments: --bogus; try --help", False),
                    ("a bad value", '"$@" --repetitions x', None, 2,
                     "run_report: argument --repetitions: invalid int value: 'x'; try --help",
                     False),
                    ("an ASCII locale", '"$@" >/dev/null', ascii_only, 0, None, True)):
                with self.subTest(name):
                    shutil.rmtree(out, ignore_errors=True)
                    run = subprocess.run(["sh", "-c", command, "sh", *report_args],
                                         capture_output=True, text=True, env=env)
                    errors = [e for e in run.stderr.splitlines()
                              if not e.startswith("run_report: trace ")]
                    if status is None:  # a pipe closed early: either the write or its loss
                        self.assertIn((run.returncode, errors),
                                      [(0, []), (3, [f"{lost}: Broken pipe"])])
                    else:
                        self.assertEqual((run.returncode, errors),
                                         (status, [line] if line else []))
                    self.assertEqual(os.path.exists(os.path.join(out, "traces.svg")), files)
                    if not files:
                        continue
                    # Valid JSON in UTF-8: a lone surrogate could not be encoded.
                    with open(os.path.join(out, "traces.json"), encoding="utf-8") as f:
                        document = json.load(f)
                    self.assertTrue(document["traces"][0]["file"].endswith("not-utf8-\\xff.json"),
                                    document["traces"][0]["file"])


class ReplayBenchOptions(unittest.TestCase):
    def test_refused_before_any_benchmark_runs_in_one_line(self):
        # Each once ran with status 0 (the help for a format it did not know, nothing for a
        # filter that matched nothing, a report lost on a full device) or died of SIGXFSZ; and
        # Google Benchmark's messages showed the values raw.
        esc = "\x1b"
        limit = 300  # bytes: less than the context alone
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "out.json")
            one = ["--benchmark_filter=BM_StringReplay$", "--benchmark_min_time=0.001"]
            for args, status, line, where in (
                    (["--benchmark_format=jsn"], 2,
                     '--benchmark_format="jsn" is not console, json or csv; try --help', None),
                    ([f"--benchmark_out_format=j{esc}"], 2,
                     '--benchmark_out_format="j\\x1B" is not console, json or csv; try --help',
                     None),
                    (["--benchmark_time_unit=xs"], 2,
                     '--benchmark_time_unit="xs" is not ns, us, ms or s; try --help', None),
                    ([f"--benchmark_filter=none{esc}"], 2,
                     '--benchmark_filter="none\\x1B" matches no benchmark; '
                     "try --benchmark_list_tests=true", None),
                    (["--benchmark_filter=("], 2, '--benchmark_filter="(" is not a regular '
                     "expression; try --benchmark_list_tests=true", None),
                    ([f"--benchmark_min_time=x{esc}"], 2,
                     'unknown argument "--benchmark_min_time=x\\x1B"; try --help', None),
                    (one + ["--benchmark_out=/dev/full"], 1,
                     'cannot write --benchmark_out="/dev/full": a write to it failed', None),
                    (one + [f"--benchmark_out={tmp}/no/such"], 1,
                     f'cannot write --benchmark_out="{tmp}/no/such": No such file or directory',
                     None),
                    (one + [f"--benchmark_out={out}"], 1,
                     f'cannot write --benchmark_out="{out}": a write to it failed', "limit"),
                    (one + ["--benchmark_format=json"], 1, "writing the output failed",
                     "limit"),
                    (one + ["--benchmark_format=json"], 1, "writing the output failed",
                     "/dev/full")):
                with self.subTest(args=args, where=where):
                    # Standard output on a full device, or a file under the size limit.
                    stdout = {"/dev/full": "/dev/full", "limit": os.path.join(tmp, "stdout")}

                    def limited():
                        if where == "limit":
                            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
                    with open(stdout.get(where, os.devnull), "w") as o:
                        run = subprocess.run([REPLAY_BENCH, *args], stdout=o,
                                             stderr=subprocess.PIPE, text=True,
                                             preexec_fn=limited)
                    self.assertEqual((run.returncode, run.stderr),
                                     (status, f"replay_bench: {line}\n"))


class WholeProcesses(unittest.TestCase):
    """The one-trace report's table of the programs as processes, from what could be measured."""

    def printed(self, *args):
        out = StringIO()
        with redirect_stdout(out):
            run_report.print_processes(*args)
        return out.getvalue()

    def test_no_program_built_is_listed_absent(self):
        missing = [(title, os.path.join(run_report.BUILD, path), goal)
                   for title, path, goal in run_report.PROGRAMS]
        self.assertIsNone(run_report.process_times([]))
        shown = self.printed([], missing, run_report.peak_rss([]), None)
        for title, _, _ in run_report.PROGRAMS:
            self.assertIn(f"absent: {title}", shown)

    def test_each_half_of_the_goal_is_judged_without_the_other(self):
        (empty, string, gap, rope) = [(title, "/bin/true", goal)
                                      for title, _, goal in run_report.PROGRAMS]
        rss = {string[0]: 1000, gap[0]: 900, rope[0]: 1100}
        shown = self.printed([empty, string, gap, rope], [], rss, None).splitlines()
        self.assertTrue([line for line in shown if line.startswith("gap_replay")
                         and line.endswith("RSS met")], shown)
        self.assertTrue([line for line in shown if line.startswith("rope_replay")
                         and line.endswith("RSS not met")], shown)

    def test_a_goal_not_met_never_shows_as_its_bound(self):
        # A figure just above its goal gets the digits that part it from the goal; others keep
        # three. The goals: gap_replay's share at most 0.18, GapBuffer's ratio at most 0.15.
        programs = [(title, "/bin/true", goal) for title, _, goal in run_report.PROGRAMS]
        for figure, shown, verdict in ((0.1803, "0.1803", "not met"),
                                       (0.180004, "0.180004", "not met"),
                                       (0.1799, "0.180", "met"), (0.25, "0.250", "not met")):
            with self.subTest(figure=figure):
                times = {programs[0][0]: 1.0, programs[1][0]: 2.0, programs[2][0]: 1.0 + figure}
                row = [line for line in self.printed(programs, [], None, times).splitlines()
                       if line.startswith("gap_replay")][0]
                self.assertTrue(row.endswith(f" {shown}  ≤ 0.18 {verdict}"), row)
        # GapBuffer's ratio to std::string on the built-in trace at most 0.10; LineRope, on a
        # text too short to lead, within 1.5 times the fastest peer.
        context = {"trace": "builtin", "patches": "2", "insertions": "2", "final_length": "9"}
        results = {"BM_GapBufferReplay": {"ms": 0.10002, "allocs": None, "cv": None},
                   "BM_LineRopeReplay": {"ms": 1.4999, "allocs": None, "cv": None},
                   "BM_StringReplay": {"ms": 1.0, "allocs": None, "cv": None}}
        out = StringIO()
        with redirect_stdout(out):
            run_report.print_table(across_traces.trace_entry(results, {}, context, []), {}, 1)
        rows = {line.split()[0]: line for line in out.getvalue().splitlines()
                if line.startswith(("GapBuffer", "LineRope"))}
        self.assertTrue(rows["GapBuffer"].endswith(
            "× peer 0.100 < 1 met, × string 0.10002 ≤ 0.10 not met"), rows["GapBuffer"])
        self.assertTrue(rows["LineRope"].endswith(
            "× peer 1.500 ≤ 1.5 met, × string 1.500 ≤ 0.19 not met"), rows["LineRope"])

    def test_a_run_ended_by_a_signal_has_no_peak_rss(self):
        if not os.access("/usr/bin/time", os.X_OK):
            self.skipTest("/usr/bin/time is not installed")
        with tempfile.TemporaryDirectory() as tmp:
            crashing = os.path.join(tmp, "crashing")
            with open(crashing, "w") as f:
                f.write("#!/bin/sh\nkill -SEGV $$\n")
            os.chmod(crashing, stat.S_IRWXU)
            out = StringIO()
            with redirect_stdout(out):
                rss = run_report.peak_rss([("crashing", crashing, None),
                                           ("true", "/bin/true", None)])
        self.assertEqual(list(rss), ["true"])
        self.assertIn("peak RSS of crashing: not measured (ended by signal 11)", out.getvalue())


if __name__ == "__main__":
    unittest.main()
