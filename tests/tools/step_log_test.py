"""replay_stats's two ways of replaying, its step log, and the tools that compare logs and ports:
run as a port's author would, against the real files, with stand-in ports that go wrong on
purpose."""

import hashlib
import json
import os
import resource
import runpy
import subprocess
import sys
import tempfile
import time
import types
import unittest
from unittest import mock

from plain_replay import plain_replay, recorded_patches

REPLAY_STATS, DATA_FILE, FIRST_DIVERGENCE, CHECK_PORT = (sys.argv.pop(1) for _ in range(4))
TRACES = os.path.join(os.path.dirname(DATA_FILE), "traces")


def run(*args, **kwargs):
    return subprocess.run([REPLAY_STATS, *args], capture_output=True, text=True, **kwargs)


def stats(*args):
    result = run("--json", *args)
    assert result.returncode == 0, result.stderr
    return json.loads(result.stdout)


def trace_files():
    """The data file of the built-in trace and every public trace beside it."""
    files = [DATA_FILE]
    if os.path.isdir(TRACES):
        files += sorted(os.path.join(TRACES, f) for f in os.listdir(TRACES) if f.endswith(".gz"))
    return files


def size_limit(size):
    """A function that limits the size of the files a child writes (ulimit -f), before it runs."""
    return lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))


def read_log(path):
    with open(path, encoding="utf-8") as f:
        return [json.loads(line) for line in f]


class Scratch(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="step_log_test.")
        self.dir = self.scratch.name

    def tearDown(self):
        self.scratch.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)


class BothWaysOfReplaying(unittest.TestCase):
    def test_in_place_and_persistent_print_the_same_on_every_trace(self):
        for trace in trace_files():
            with self.subTest(trace=os.path.basename(trace)):
                in_place = run("--json", "--trace", trace)
                persistent = run("--json", "--trace", trace, "--persistent")
                self.assertEqual(in_place.returncode, 0, in_place.stderr)
                self.assertEqual(in_place.stdout, persistent.stdout)
                self.assertEqual(json.loads(in_place.stdout)["format"], "edit-replay-stats/1")


class StepLog(Scratch):
    @classmethod
    def setUpClass(cls):
        cls.stats = stats()

    def log(self, *args):
        path = self.path("steps.jsonl")
        result = run("--steps", path, "--json", *args)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(json.loads(result.stdout), self.stats)  # the same run's report
        return read_log(path)

    def test_a_line_per_patch_whose_events_add_up_to_the_counters(self):
        patches = self.stats["patches"]
        log = self.log("--digest-every", str(patches))
        header, lines = log[0], log[1:]
        self.assertEqual(header, {"format": "edit-replay-steps", "version": 1,
                                  "trace": "builtin", "patches": patches})
        self.assertEqual([line["patch"] for line in lines], list(range(patches)))
        gap, rope = self.stats["gap"], self.stats["rope"]
        paths, recipes, leaf_cases, rows = {}, {}, {}, {}
        counts = []
        for line in lines:
            if line["text_length"] == 0:
                self.assertEqual((line["gap"]["events"], line["rope"]["events"]), ([], []))
            for event in line["gap"]["events"]:
                if "path" in event:
                    paths[event["path"]] = paths.get(event["path"], 0) + 1
                else:
                    recipes[event["assembly"]] = recipes.get(event["assembly"], 0) + 1
                    counts.append(event["count"])
            for event in line["rope"]["events"]:
                table = leaf_cases if "leaf_case" in event else rows
                name = event.get("leaf_case", event.get("row"))
                table[name] = table.get(name, 0) + 1
        self.assertEqual({k: v for k, v in gap["paths"].items() if v}, paths)
        kinds = {k: v for k, v in gap["assembly"].items()
                 if k not in ("total", "count0", "max_count") and v}
        self.assertEqual(kinds, recipes)
        self.assertEqual((gap["assembly"]["total"], gap["assembly"]["count0"],
                          gap["assembly"]["max_count"]),
                         (len(counts), counts.count(0), max(counts)))
        self.assertEqual({k: v for k, v in rope["leaf_cases"].items() if v}, leaf_cases)
        self.assertEqual((rope["joins"]["after_left"], rope["joins"]["after_right"],
                          rope["merged_unary_at_root"]),
                         (rows.get("left.join", 0), rows.get("right.join", 0),
                          rows.get("root.merged_unary", 0)))
        # Every insertion ends at the root, by exactly one row of the root's table.
        self.assertEqual(sum(v for k, v in rows.items() if k.startswith("root.")),
                         self.stats["nonempty_patches"])
        last = lines[-1]
        self.assertEqual({k: last["gap"][k] for k in ("cursor", "lineCount")},
                         {k: gap[k] for k in ("cursor", "lineCount")})
        self.assertEqual((last["gap"]["pieces_before_gap"], last["gap"]["pieces_after_gap"]),
                         (gap["pieces_before_gap"], gap["pieces_after_gap"]))
        self.assertEqual((last["rope"]["root_leftChars"], last["rope"]["root_leftLineBreaks"],
                          last["rope"]["characters"]),
                         (rope["root_leftChars"], rope["root_leftLineBreaks"],
                          self.stats["final_length"]))
        self.assertEqual(last["digests"], {"text_sha256": self.stats["text_sha256"],
                                           "pieces_sha256": gap["pieces_sha256"],
                                           "leaves_sha256": rope["leaves_sha256"]})
        self.assertTrue(all("digests" not in line for line in lines[:-1]))

    def test_the_gaps_events_come_in_the_order_the_readme_gives(self):
        # The assemblies a cut rule makes before it names its path, by the rule.
        cut_first = {"cut_prefix": [["ConcatHead", "TailAfter"], ["ShiftUp", "ShiftDown"]],
                     "cut_suffix": [["ConcatTail"]], "cut_three": [["TailFrom"]]}
        log = self.log()
        with open(self.path("steps.jsonl")) as f:  # the log holds no spaces
            self.assertEqual(f.readline(), json.dumps(log[0], separators=(",", ":")) + "\n")
        for line in log[1:]:
            events = line["gap"]["events"]
            i = 0
            while i < len(events) and "_pass_" in events[i].get("path", ""):
                i += 1
                if events[i - 1]["path"].endswith("_pass_join"):
                    self.assertEqual(events[i].get("assembly"), "Concat", line)
                    i += 1
            own = events[i:]
            if line["text_length"] == 0:
                self.assertEqual(own, [])
                continue
            rule = next(e["path"] for e in own if "path" in e).split("_", 1)[1]
            if rule in cut_first:
                self.assertIn([e.get("assembly") for e in own[:-1]], cut_first[rule], line)
                self.assertIn("path", own[-1], line)
            else:
                self.assertIn("path", own[0], line)
                self.assertTrue(all("assembly" in e for e in own[1:]) and len(own) <= 2, line)

    def test_both_ways_and_standard_output_write_the_same_log(self):
        in_place = self.path("in_place.jsonl")
        self.assertEqual(run("--steps", in_place, "--digest-every", "997").returncode, 0)
        to_output = run("--steps", "-", "--persistent", "--digest-every", "997")
        self.assertEqual(to_output.returncode, 0, to_output.stderr)
        with open(in_place, encoding="utf-8") as f:
            self.assertEqual(to_output.stdout, f.read())  # the log alone, no report after it
        # The fingerprints on every 997th patch line and on no other, each of the text as it
        # stands after that patch.
        lines = read_log(in_place)[1:]
        digested = [line["patch"] for line in lines if "digests" in line]
        self.assertEqual(digested, list(range(996, len(lines), 997)))
        text = plain_replay(recorded_patches(DATA_FILE)[:997 * 3])
        self.assertEqual(lines[997 * 3 - 1]["digests"]["text_sha256"],
                         hashlib.sha256(text.encode("ascii")).hexdigest())


class Refusals(Scratch):
    def test_usage_errors_are_one_line_with_status_2(self):
        for args, says in ((["--trace"], "--trace wants a file"),
                           (["--steps"], "--steps wants a file"),
                           (["--bogus\x1b[2J"], "unknown argument \"--bogus\\x1B[2J\""),
                           (["--digest-every", "5"], "--digest-every needs --steps"),
                           (["--steps", "-", "--digest-every", "0"], "at least 1")):
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, "")
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertIn(says, result.stderr)
                self.assertTrue(result.stderr.rstrip().endswith("try --help"))

    def test_a_failed_write_is_one_line_and_status_1(self):
        # Standard output onto a full device, or onto a file under a size limit (ulimit -f) of
        # fewer bytes than the output: a failed write, not a death by SIGXFSZ.
        for args, limited in (
                (["--help"], False), ([], False), (["--json"], False),
                (["--steps", "/dev/full"], False),
                (["--steps", self.path("no/such/dir/steps.jsonl")], False),
                (["--help"], True), (["--json"], True), (["--steps", "-"], True)):
            with self.subTest(args=args, limited=limited):
                output = self.path("output")
                with open(output if limited else "/dev/full", "w") as out:
                    result = subprocess.run([REPLAY_STATS, *args], stdout=out,
                                            stderr=subprocess.PIPE, text=True,
                                            preexec_fn=size_limit(512) if limited else None)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                if limited:
                    self.assertIn("File too large", result.stderr)

    def test_a_steps_file_that_is_the_trace_is_refused_before_anything_is_written(self):
        trace = self.path("trace.json")
        with open(trace, "w") as f:
            f.write('{"startContent": "", "txns": [{"patches": [[0, 0, "a\\n"]]}]}')
        os.symlink("trace.json", self.path("link.json"))
        os.link(trace, self.path("hard.json"))
        os.mkdir(self.path("sub"))
        with open(trace, "rb") as f:
            original = f.read()
        # (how the trace is named, how the log is named, standard input and output)
        for trace_arg, steps, stdin, stdout in (
                (trace, trace, None, None),
                (trace, self.path("sub/../trace.json"), None, None),
                (trace, self.path("link.json"), None, None),
                (self.path("link.json"), trace, None, None),
                (trace, self.path("hard.json"), None, None),
                ("-", trace, trace, None),
                (trace, "-", None, trace)):  # replay_stats --trace T --steps - >> T
            with self.subTest(trace=trace_arg, steps=steps, stdin=stdin, stdout=stdout):
                with open(stdin or os.devnull, "rb") as given, \
                        open(stdout or os.devnull, "ab") as taken:
                    result = subprocess.run([REPLAY_STATS, "--trace", trace_arg, "--steps", steps,
                                             "--json"], stdin=given, stdout=taken,
                                            stderr=subprocess.PIPE, text=True)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertIn("is the trace file itself", result.stderr)
                with open(trace, "rb") as f:
                    self.assertEqual(f.read(), original)
                self.assertEqual(sorted(os.listdir(self.dir)),
                                 ["hard.json", "link.json", "sub", "trace.json"])

    def test_a_log_appears_under_its_name_whole_or_not_at_all(self):
        target = self.path("steps.jsonl")
        # A slow run and a fast one, and each one's log as it writes it alone.
        slow, fast = ("--digest-every", "1"), ()
        whole = {}
        for args in (slow, fast):
            self.assertEqual(run("--steps", target, *args).returncode, 0)
            with open(target, "rb") as f:
                whole[args] = f.read()
        os.unlink(target)

        def cut_off_by_a_size_limit(before):
            result = subprocess.run([REPLAY_STATS, "--steps", target], capture_output=True,
                                    text=True, preexec_fn=size_limit(1 << 20))
            self.assertEqual(result.returncode, 1)
            self.assertEqual(result.stderr, "replay_stats: writing the step log failed: "
                                            "File too large\n")
            return [before]  # the file as it was: missing, or the earlier log

        def two_runs_at_once(before):
            # The fast run starts while the slow one is writing and ends before it: written in
            # place, the file would hold the fast log's start and the slow log's end.
            runs = [subprocess.Popen([REPLAY_STATS, "--steps", target, *slow],
                                     stdout=subprocess.DEVNULL)]
            time.sleep(0.3)
            runs.append(subprocess.Popen([REPLAY_STATS, "--steps", target, *fast],
                                         stdout=subprocess.DEVNULL))
            self.assertEqual([r.wait() for r in runs], [0, 0])
            return list(whole.values())  # the one or the other, never a mixture

        for make, before in ((cut_off_by_a_size_limit, None),
                             (cut_off_by_a_size_limit, whole[fast]),
                             (two_runs_at_once, None), (two_runs_at_once, whole[fast])):
            with self.subTest(make.__name__, before=before and len(before)):
                if before is not None:
                    with open(target, "wb") as f:
                        f.write(before)
                elif os.path.exists(target):
                    os.unlink(target)
                expected = make(before)
                if expected == [None]:
                    self.assertFalse(os.path.exists(target))
                else:
                    with open(target, "rb") as f:
                        self.assertIn(f.read(), expected)
                self.assertEqual(os.listdir(self.dir), ["steps.jsonl"] if os.path.exists(target)
                                 else [], "no temporary file is left")

    def test_a_log_replaces_the_file_a_name_stands_for(self):
        # Through a symbolic link the linked file gets the log and the link stays; a file keeps
        # its mode; what is not a regular file (a device) is written directly, not replaced.
        with open(self.path("old.jsonl"), "w") as f:
            f.write("old\n")
        os.chmod(self.path("old.jsonl"), 0o640)
        os.symlink("old.jsonl", self.path("link.jsonl"))
        for steps, holder in ((self.path("link.jsonl"), self.path("old.jsonl")),
                              (self.path("old.jsonl"), self.path("old.jsonl")),
                              (os.devnull, None)):
            with self.subTest(steps=steps):
                self.assertEqual(run("--steps", steps).returncode, 0)
                self.assertTrue(os.path.islink(self.path("link.jsonl")))
                self.assertEqual(os.stat(self.path("old.jsonl")).st_mode & 0o777, 0o640)
                self.assertEqual(sorted(os.listdir(self.dir)), ["link.jsonl", "old.jsonl"])
                if holder:
                    self.assertEqual(read_log(holder)[0]["format"], "edit-replay-steps")
        self.assertTrue(os.path.exists(os.devnull) and not os.path.isfile(os.devnull))


class FirstDivergence(Scratch):
    @classmethod
    def setUpClass(cls):
        cls.scratch_log = tempfile.NamedTemporaryFile(prefix="step_log_test.", suffix=".jsonl",
                                                      delete=False)
        cls.scratch_log.close()
        assert run("--steps", cls.scratch_log.name).returncode == 0
        with open(cls.scratch_log.name, encoding="utf-8") as f:
            cls.lines = f.read().splitlines()

    @classmethod
    def tearDownClass(cls):
        os.unlink(cls.scratch_log.name)

    def compare(self, a, b, **kwargs):
        kwargs.setdefault("text", True)
        return subprocess.run([sys.executable, FIRST_DIVERGENCE, a, b], capture_output=True,
                              **kwargs)

    def write(self, name, lines):
        return self.write_bytes(name, "".join(line + "\n" for line in lines).encode("utf-8"))

    def write_bytes(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def changed(self, patch, change):
        lines = list(self.lines)
        value = json.loads(lines[patch + 1])
        change(value)
        lines[patch + 1] = json.dumps(value)
        return lines

    def test_agreeing_logs(self):
        result = self.compare(self.scratch_log.name, self.write("copy", self.lines))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_the_first_difference_is_found_at_its_patch_and_key(self):
        last = len(self.lines) - 2
        cases = [
            ("a count", 4321, lambda v: v["rope"].update(characters=v["rope"]["characters"] + 1),
             "rope.characters"),
            ("an event", 777, lambda v: v["gap"]["events"].append({"path": "gap_new"}),
             "gap.events["),
            ("the last line", last, lambda v: v["gap"].update(cursor=-1), "gap.cursor"),
            # Equal in Python, not in JSON: a port that writes 1.0, true or "1" for a count.
            ("a count as a fraction", 100,
             lambda v: v["rope"].update(characters=float(v["rope"]["characters"])),
             "rope.characters"),
            ("a count as a boolean", 1, lambda v: v["gap"].update(lineCount=False),
             "gap.lineCount"),
        ]
        for what, patch, change, key in cases:
            with self.subTest(what):
                result = self.compare(self.scratch_log.name, self.write("b", self.changed(patch, change)))
                self.assertEqual(result.returncode, 1)
                first = result.stdout.splitlines()[0]
                self.assertIn(f"patch {patch} at position", first)
                self.assertIn(key, result.stdout)
                # The key's line shows both values (an element one list lacks as missing).
                shown = [line for line in result.stdout.splitlines()
                         if line.lstrip().startswith(key)]
                self.assertNotIn("null", shown[0])

    def test_a_dropped_line_is_found_at_its_patch(self):
        dropped = self.lines[:2001] + self.lines[2002:]
        result = self.compare(self.scratch_log.name, self.write("dropped", dropped))
        self.assertEqual(result.returncode, 1)
        self.assertIn("patch 2000 at position", result.stdout)
        self.assertTrue(result.stdout.splitlines()[2].lstrip().startswith("patch: 2000 in"))

    def test_a_log_that_is_not_whole_never_agrees(self):
        log, patches = self.scratch_log.name, len(self.lines) - 1
        with open(log, "rb") as f:
            data = f.read()
        cut_inside = data[:len(data) // 2]
        assert not cut_inside.endswith(b"\n")
        cut_off = f"is cut off: its header gives {patches} patches, and it ends after"
        more = f"is not one whole log: its header gives {patches} patches, and more lines follow"
        # (what, log A, log B as bytes, status, what the one line says)
        for what, a, b, status, says in (
                ("one line short", data, self.lines[:-1], 3, f"{cut_off} {patches - 1} patch"),
                ("both cut at one line", self.lines[:501], self.lines[:501], 3,
                 f"{cut_off} 500 patch"),
                ("both only the header", self.lines[:1], self.lines[:1], 3, f"{cut_off} 0 patch"),
                ("both cut inside a line", cut_inside, cut_inside, 3, "is cut off inside line"),
                ("both without the last line feed", data[:-1], data[:-1], 3,
                 f"is cut off inside line {patches + 1}: it has no line feed"),
                ("the header alone, without its line feed", self.lines[0].encode(),
                 self.lines[0].encode(), 3, "is cut off inside line 1"),
                ("a line `null` past the count", data, self.lines + ["null"], 3, more),
                ("two logs in one file", data, self.lines * 2, 3, more),
                ("a difference before the cut", data,
                 self.changed(100, lambda v: v["gap"].update(cursor=-1))[:501], 1,
                 "first divergence: patch 100"),
                ("a header whose count is not one", data,
                 ['{"format":"edit-replay-steps","version":1,"trace":"builtin","patches":"all"}'],
                 2, "its header's \"patches\" is not a count")):
            with self.subTest(what):
                files = [self.write_bytes(name, value) if isinstance(value, bytes)
                         else self.write(name, value) for name, value in (("a", a), ("b", b))]
                for source in ("file", "standard input"):
                    if source == "file":
                        result = self.compare(*files)
                    else:
                        with open(files[1], "rb") as given:
                            result = self.compare(files[0], "-", stdin=given)
                    self.assertEqual(result.returncode, status, result.stdout + result.stderr)
                    self.assertEqual(len((result.stdout + result.stderr).splitlines()),
                                     1 if status != 1 else 5, result.stdout)
                    self.assertIn(says, result.stdout + result.stderr)

    def test_any_input_is_read_in_bounded_memory(self):
        # Under 512 MiB of address space: a line longer than 16 MiB is refused at its 16 MiB,
        # one of 16 MiB exactly (its line feed included) is read.
        limit = 16 << 20
        ours = json.dumps(stats())

        def padded(size):
            return self.write_bytes(f"padded{size}", ours[:-1].encode() +
                                    b" " * (size - len(ours) - 1) + b"}\n")

        log = self.scratch_log.name
        endless = self.write_bytes("endless", self.lines[0].encode() + b"\n" + b"0" * (limit * 2))
        for a, b, status, says in (
                (log, "/dev/zero", 2, "/dev/zero: line 1 is longer than 16777216 bytes"),
                ("/dev/zero", log, 2, "/dev/zero: line 1 is longer than 16777216 bytes"),
                (log, endless, 2, "line 2 is longer than 16777216 bytes"),
                (padded(limit), padded(limit), 0, "the two objects agree"),
                (padded(limit), padded(limit + 1), 2, "line 1 is longer than 16777216 bytes")):
            with self.subTest(a=os.path.basename(a), b=os.path.basename(b)):
                result = self.compare(a, b, timeout=60, preexec_fn=lambda: resource.setrlimit(
                    resource.RLIMIT_AS, (512 << 20, 512 << 20)))
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(says, result.stdout + result.stderr)

    def test_json_is_read_strictly_and_alike_whatever_the_locale_and_source(self):
        # Each case adds its members to a replay_stats object; both files hold the same bytes
        # unless a member is given for each. Every case gives the same answer for B as a file
        # and through standard input, in a UTF-8 locale, in the C locale and with Latin-1 as
        # Python's encoding of standard input.
        ours = json.dumps(stats()).encode()

        def nested(levels):  # levels of arrays inside the object, which is one level itself
            return b'"deep": ' + b"[" * levels + b"]" * levels

        digits = b"9" * 5000
        for what, members, status, says in (
                ("a key twice", b'"k": 1, "k": 1', 2, 'key "k" is given twice in one object'),
                ("a key twice, nested", b'"o": {"k": 1, "j": 2, "k": 1}', 2, 'key "k" is given'),
                ("NaN", b'"x": NaN', 2, "NaN is not a JSON number"),
                ("Infinity", b'"x": Infinity', 2, "Infinity is not a JSON number"),
                ("-Infinity", b'"x": -Infinity', 2, "-Infinity is not a JSON number"),
                ("an integer of 5,000 digits", b'"x": ' + digits, 2, "beyond a double's range"),
                ("a double beyond its range", b'"x": 1e400', 2, "beyond a double's range"),
                # Read as a double, as the trace reader reads an integer beyond 64 bits.
                ("an integer beyond 64 bits", (b'"x": 1e30', b'"x": 1' + b"0" * 30), 0, "agree"),
                ("the largest 64-bit integers", (b'"x": 18446744073709551615',
                                                 b'"x": 18446744073709551614'), 1, "x: "),
                ("a lone surrogate", b'"x": "\\ud800"', 2, "a string holds a lone surrogate"),
                ("a surrogate pair", b'"x": "\\ud83d\\ude00"', 0, "agree"),
                ("a byte outside UTF-8", b'"x": "\xff"', 2, "not UTF-8: byte 0xFF at offset"),
                ("UTF-8 beyond ASCII", '"x": "\u00e9\u20ac"'.encode(), 0, "agree"),
                ("100 levels deep", nested(99), 0, "agree"),
                ("101 levels deep", nested(100), 2, "nested more than 100 levels deep"),
                ("400 levels deep", nested(399), 2, "nested more than 100 levels deep"),
                ("100,000 levels deep", nested(99_999), 2, "nested more than 100 levels deep"),
                ("a string of brackets", b'"x": "' + b"[{" * 1000 + b'"', 0, "agree"),
                ("keys holding any character", b'"a.b[0]\\"\\\\ ]": 1', 0, "agree")):
            a_members, b_members = members if isinstance(members, tuple) else (members, members)
            files = [self.write_bytes(name, ours[:-1] + b", " + added + b"}\n")
                     for name, added in (("a.json", a_members), ("b.json", b_members))]
            answers = set()
            for environment in ({}, {"LC_ALL": "C", "PYTHONCOERCECLOCALE": "0", "PYTHONUTF8": "0"},
                                {"PYTHONIOENCODING": "latin-1"}):
                env = dict(os.environ, **environment)
                with self.subTest(what, environment=environment):
                    result = self.compare(*files, env=env)
                    self.assertEqual(result.returncode, status, result.stdout + result.stderr)
                    self.assertIn(says, result.stdout + result.stderr)
                    with open(files[1], "rb") as given:
                        piped = self.compare(files[0], "-", stdin=given, env=env)
                    answers.add((result.returncode, result.stdout.replace(files[1], "-"),
                                 result.stderr.replace(files[1], "-")))
                    answers.add((piped.returncode, piped.stdout, piped.stderr))
            with self.subTest(what, check="the same answer everywhere"):
                self.assertEqual(len(answers), 1, answers)

    def test_every_differing_key_is_named_once_and_unambiguously_with_both_values(self):
        ours = stats()
        theirs = json.loads(json.dumps(ours))
        gap_join = ours["gap"]["paths"]["gap_join"]
        # (what, a change to A, a change to B, the line of the difference)
        cases = [
            ("a key holding .", lambda v: v.update({"a.b": 1, "a": {"b": 1}}),
             lambda v: v.update({"a.b": 2, "a": {"b": 1}}), '"a.b": 1 in ours, 2 in theirs'),
            ("a key holding [", lambda v: v.update({"x[0]": 1, "x": [1]}),
             lambda v: v.update({"x[0]": 2, "x": [1]}), '"x[0]": 1 in ours, 2 in theirs'),
            ("a key holding a quote and a backslash", lambda v: v.update({'q"\\': 1}),
             lambda v: v.update({'q"\\': "1"}), '"q\\"\\\\": 1 in ours, "1" in theirs'),
            ("a nested count", lambda v: None,
             lambda v: v["gap"]["paths"].update(gap_join=gap_join + 1),
             f"gap.paths.gap_join: {gap_join} in ours, {gap_join + 1} in theirs"),
            ("a count as a fraction", lambda v: None,
             lambda v: v["rope"].update(height=float(v["rope"]["height"])),
             f"rope.height: {ours['rope']['height']} in ours, {ours['rope']['height']}.0 in "
             "theirs"),
            ("a key only A has", lambda v: v.update(gone=0), lambda v: None,
             "gone: 0 in ours, missing in theirs"),
            ("a key only B has, null", lambda v: None, lambda v: v.update(extra=None),
             "extra: missing in ours, null in theirs"),
            ("a longer list", lambda v: v.update(list=[1, 2]),
             lambda v: v.update(list=[1, 2, 3]), "list[2]: missing in ours, 3 in theirs"),
        ]
        for _, change_a, change_b, _ in cases:
            change_a(ours)
            change_b(theirs)
        self.write("ours", [json.dumps(ours)])
        self.write("theirs", [json.dumps(theirs)])
        result = subprocess.run([sys.executable, FIRST_DIVERGENCE, "ours", "theirs"],
                                capture_output=True, text=True, cwd=self.dir)
        self.assertEqual(result.returncode, 1, result.stderr)
        lines = result.stdout.splitlines()
        self.assertEqual(lines[0], f"the two objects differ in {len(cases)} key(s):")
        for what, _, _, line in cases:
            with self.subTest(what):
                self.assertEqual(lines.count("  " + line), 1, result.stdout)
        self.assertEqual(len(lines), 1 + len(cases), result.stdout)
        # The walks hold no recursion: values nested 100,000 levels deep (as check_port.py may
        # hand them over, parsed by itself) are compared all the same.
        module = load_script(FIRST_DIVERGENCE)
        one, same, two = [1], [1], [2]
        for _ in range(100_000):
            one, same, two = [one], [same], [two]
        self.assertEqual(module.differing_keys(one, same), [])
        self.assertEqual(module.differing_keys(one, two), ["[0]" * 100_001])

    def test_two_stats_objects_name_the_keys_that_differ(self):
        ours = stats()
        theirs = json.loads(json.dumps(ours))
        theirs["gap"]["paths"]["gap_join"] += 1
        result = self.compare(self.write("ours.json", [json.dumps(ours)]),
                              self.write("theirs.json", [json.dumps(theirs)]))
        self.assertEqual(result.returncode, 1)
        self.assertIn(f"gap.paths.gap_join: {ours['gap']['paths']['gap_join']}", result.stdout)
        result = self.compare(self.write("ours.json", [json.dumps(ours)]),
                              self.write("then_null.json", [json.dumps(ours), "null"]))
        self.assertEqual(result.returncode, 2)
        self.assertIn("more than one JSON object", result.stderr)

    def test_a_reader_that_stops_early_changes_neither_status_nor_standard_error(self):
        log = self.scratch_log.name
        differing = self.write("b", self.changed(1000, lambda v: v["gap"].update(cursor=-1)))
        for args, status in (([log, differing], 1), ([log, log], 0), (["--help"], 0)):
            # Held back until the exit, or written at once: the pipe breaks there or at a print.
            for unbuffered in ("", "1"):
                with self.subTest(args=args, unbuffered=unbuffered):
                    child = subprocess.Popen([sys.executable, FIRST_DIVERGENCE, *args],
                                             stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                             env=dict(os.environ, PYTHONUNBUFFERED=unbuffered))
                    child.stdout.close()  # before the child writes: every write fails
                    errors = child.stderr.read()
                    child.stderr.close()
                    self.assertEqual((child.wait(), errors), (status, b""))

    def test_help_and_usage_errors(self):
        log = self.scratch_log.name
        self.write("-h", self.lines)  # a log named -h, given as ./-h
        for args, status, says in ((["-h"], 0, "usage:"), (["--help"], 0, "usage:"),
                                   (["-h", log], 0, "usage:"), (["--help", log, log], 0, "usage:"),
                                   ([log, log, "--help"], 0, "usage:"),
                                   (["./-h", log], 0, "the two logs agree"),
                                   ([], 2, "wants two files"), ([log], 2, "wants two files"),
                                   ([log, log, log], 2, "wants two files"),
                                   (["--bogus", log, log], 2, "unknown option --bogus"),
                                   ([log, "-x"], 2, "unknown option -x"),
                                   ([log, log, "--json"], 2, "unknown option --json"),
                                   ([log, "-\x1b[2J"], 2, 'unknown option "-\\u001b[2J"')):
            with self.subTest(args=args):
                result = subprocess.run([sys.executable, FIRST_DIVERGENCE, *args],
                                        capture_output=True, text=True, cwd=self.dir)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(says, result.stdout if status == 0 else result.stderr)
                if status == 2:
                    self.assertEqual((result.stdout, len(result.stderr.splitlines())), ("", 1))

    def test_an_output_failure_is_status_4_in_one_line(self):
        # Status 1 is "they differ" and nothing else: a full or closed standard output is 4,
        # whatever the answer would have been.
        log = self.scratch_log.name
        differing = self.write("b", self.changed(1000, lambda v: v["gap"].update(cursor=-1)))
        cut_off = self.write("cut", self.lines[:-1])
        for args in ([log, log], [log, differing], [log, cut_off], ["--help"]):
            for output in ("full", "closed"):
                with self.subTest(args=[os.path.basename(a) for a in args], output=output):
                    with open("/dev/full", "wb") as full:
                        result = subprocess.run(
                            [sys.executable, FIRST_DIVERGENCE, *args], stderr=subprocess.PIPE,
                            text=True, stdout=full if output == "full" else None,
                            preexec_fn=(lambda: os.close(1)) if output == "closed" else None)
                    self.assertEqual(result.returncode, 4, result.stderr)
                    self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                    self.assertIn("cannot write the output", result.stderr)

    def test_unreadable_or_foreign_input_is_refused_in_one_line(self):
        for other in (self.path("missing"), self.write("garbage", ["not json"]),
                      self.write("foreign", ['{"some": "object"}']),
                      self.write("empty", [])):
            with self.subTest(other=os.path.basename(other)):
                result = self.compare(self.scratch_log.name, other)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)

    def test_names_and_keys_from_outside_reach_the_terminal_escaped(self):
        # A key and file names holding ESC and BEL: in the keys that differ, in both values'
        # lines and in a refusal, each shown as a JSON string in ASCII.
        odd = "\x1b]0;pwned\x07"
        ours = stats()
        theirs = {**ours, odd: 1}
        odd_file = self.write(f"{odd}.json", [json.dumps(theirs)])
        step_log = self.write(f"{odd}.jsonl", self.changed(7, lambda v: v.update({odd: 1})))
        results = {
            "stats": self.compare(self.write("ours.json", [json.dumps(ours)]), odd_file),
            "steps": self.compare(self.scratch_log.name, step_log),
            "refusal": self.compare(self.scratch_log.name, self.path(f"{odd}.missing")),
        }
        for kind, result in results.items():
            with self.subTest(kind=kind):
                self.assertEqual(result.returncode, 2 if kind == "refusal" else 1)
                for output in (result.stdout, result.stderr):
                    self.assertNotRegex(output, "[\x00-\x09\x0b-\x1f\x7f-\x9f]")
                self.assertIn("\\u001b]0;pwned\\u0007", result.stdout + result.stderr)


# A stand-in port: runs replay_stats and goes wrong on purpose, as its first argument says.
STAND_IN = r'''
import json, subprocess, sys, time
mode, replay_stats, trace = sys.argv[1:4]
steps = sys.argv[4] if len(sys.argv) > 4 else None
if mode == "crash": sys.exit(3)
if mode == "hang": time.sleep(60)
if mode == "garbage": print("not json"); sys.exit(0)
if mode == "noisy":  # a terminal's title, a colour by the C1 introducer, a bell
    sys.stderr.write("\033]0;pwned\007 \u009b31m\n"); sys.exit(1)
if steps:
    subprocess.run([replay_stats, "--trace", trace, "--steps", steps], check=True,
                   stdout=subprocess.DEVNULL)
    if mode == "wrong":
        lines = open(steps).read().splitlines()
        value = json.loads(lines[1 + 1234]); value["rope"]["events"].pop(); lines[1 + 1234] = json.dumps(value)
        open(steps, "w").write("\n".join(lines) + "\n")
    sys.exit(0)
value = json.loads(subprocess.run([replay_stats, "--json", "--trace", trace], check=True,
                                  capture_output=True, text=True).stdout)
if mode == "wrong": value["rope"]["height"] += 1
if mode == "odd_key": value["\033]0;pwned\007"] = 1
print(json.dumps(value))
'''


def table_rows(result):
    """The rows of check_port.py's table: its report's first lines, up to the first blank one."""
    lines = result.stdout.splitlines()
    return lines[2:lines.index("")] if "" in lines else lines[2:]


class CheckPort(Scratch):
    def check(self, mode, *extra, traces=(DATA_FILE,)):
        stand_in = self.path("stand_in.py")
        with open(stand_in, "w") as f:
            f.write(STAND_IN)
        port = f"{sys.executable} {stand_in} {mode} {REPLAY_STATS} {{trace}}"
        return subprocess.run(
            [sys.executable, CHECK_PORT, "--replay-stats", REPLAY_STATS, "--port", port,
             "--port-steps", port + " {steps}", *extra, *traces],
            capture_output=True, text=True)

    def row(self, result):
        return table_rows(result)[-1].split()

    def test_the_project_agrees_with_itself_on_every_trace(self):
        traces = trace_files()
        result = self.check("right", traces=traces)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        rows = table_rows(result)
        self.assertEqual([row.split()[:2] for row in rows],
                         [[os.path.basename(t), "agrees"] for t in traces])

    def test_a_port_that_differs_is_shown_at_its_key_and_patch(self):
        result = self.check("wrong")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(self.row(result)[1:], ["differs", "rope.height", "patch", "1234"])

    def test_a_port_that_fails_is_never_taken_for_agreement(self):
        for mode, says in (("crash", "status 3"), ("garbage", "no JSON"), ("hang", "no answer")):
            with self.subTest(mode=mode):
                result = self.check(mode, "--timeout", "2")
                self.assertEqual(result.returncode, 1)
                self.assertEqual(self.row(result)[1], "fails")
                self.assertIn(says, result.stdout)

    def test_names_and_messages_from_outside_reach_the_terminal_escaped(self):
        # A trace whose name holds ESC beside one with an ordinary name, which stays as it is.
        odd, plain = self.path("\x1b[31mred.json"), self.path("plain.json")
        for trace in (odd, plain):
            with open(trace, "w") as f:
                f.write('{"startContent": "", "txns": [{"patches": [[0, 0, "a\\n"]]}]}')
        odd_name = '"\\u001b[31mred.json"'
        for mode, status, cells in (
                ("right", 0, ["agrees"]),
                ("noisy", 1,
                 ["fails", "status", "1:", '"\\u001b]0;pwned\\u0007', '\\u009b31m"']),
                # The key's path: a JSON string in ASCII (the key is no plain name), shown as it is.
                ("odd_key", 1, ["differs", json.dumps("\x1b]0;pwned\x07")])):
            with self.subTest(mode=mode):
                result = self.check(mode, traces=(odd, plain))
                self.assertEqual(result.returncode, status, result.stdout + result.stderr)
                for output in (result.stdout, result.stderr):
                    self.assertNotRegex(output, "[\x00-\x09\x0b-\x1f\x7f-\x9f]")
                rows = [row.split() for row in table_rows(result)]
                self.assertEqual(rows[0][:len(cells) + 1], [odd_name] + cells)
                self.assertEqual(rows[1][0], "plain.json")
                self.assertIn(f'checking "{self.dir}/{odd_name[1:]}', result.stderr)


def load_script(path):
    """The script's top-level names, as attributes (run as a module, not as the program)."""
    return types.SimpleNamespace(**runpy.run_path(path))


class DefaultTraces(Scratch):
    def test_the_data_file_is_the_one_the_build_reads(self):
        check_port = load_script(CHECK_PORT)

        def defaults(**environment):
            with mock.patch.dict(os.environ, environment):
                if not environment:
                    os.environ.pop("EDIT_TRACE_FILE", None)
                return check_port.default_traces()

        unset = defaults()
        public = [t for t in unset if t != check_port.BUILTIN_TRACE]
        self.assertEqual(defaults(EDIT_TRACE_FILE=""), unset)
        # Named, the file is checked even where it is missing, as the build would refuse it.
        named = self.path("elsewhere/sveltecomponent.json.gz")
        self.assertEqual(defaults(EDIT_TRACE_FILE=named), [named] + public)
        self.assertEqual(defaults(EDIT_TRACE_FILE="data/trace.json.gz"),
                         [os.path.join(check_port.REPO, "data", "trace.json.gz")] + public)

    def test_a_directory_is_listed_alike_by_both_reports(self):
        # check_port.py takes its listing from bench/across_traces.py: the two must agree.
        bench = os.path.join(os.path.dirname(os.path.dirname(CHECK_PORT)), "bench")
        sys.path.insert(0, bench)
        try:
            across_traces = load_script(os.path.join(bench, "across_traces.py"))
        finally:
            sys.path.remove(bench)
        check_port = load_script(CHECK_PORT)
        directory = self.path("traces [1]*")  # no pattern: the name as it is
        os.makedirs(os.path.join(directory, "folder.json"))
        for name in ("b.json", "a.json.gz", ".hidden.json", "README.md", "c.json.bak"):
            open(os.path.join(directory, name), "w").close()
        expected = [os.path.join(directory, name) for name in ("a.json.gz", "b.json")]
        self.assertEqual(check_port.trace_files(directory), expected)
        self.assertEqual(across_traces.trace_files(directory), expected)


if __name__ == "__main__":
    unittest.main()
