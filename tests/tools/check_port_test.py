"""check_port.py against stand-in ports that go wrong on purpose, one patch at a time, and the
conformance traces against the rules they must take."""

import collections
import json
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

REPLAY_STATS, CHECK_PORT, TRACES_SCRIPT = (sys.argv.pop(1) for _ in range(3))
sys.path.insert(0, os.path.dirname(TRACES_SCRIPT))
import conformance_traces  # noqa: E402
import rule_names  # noqa: E402

# A port made of replay_stats, its output changed from one patch on as its mode says.
FAULTY_PORT = textwrap.dedent(r'''
    import json, subprocess, sys
    mode, patch, replay_stats, trace = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    steps = sys.argv[5] if len(sys.argv) > 5 else None
    digest_every = sys.argv[6:] and ["--digest-every", sys.argv[6]]

    def renamed(value):  # a port may call the built-in trace by its own name
        if mode == "renamed" and "trace" in value:
            value["trace"] = "builtin"
        return value

    if steps is None:
        value = json.loads(subprocess.run([replay_stats, "--json", "--trace", trace], check=True,
                                          capture_output=True, text=True).stdout)
        if mode == "wrong_entry":  # the final pieces' fingerprint shows the wrong array
            value["gap"]["pieces_sha256"] = "0" * 64
        print(json.dumps(renamed(value)))
        sys.exit(0)
    log = subprocess.run([replay_stats, "--trace", trace, "--steps", "-"] + digest_every,
                         check=True, capture_output=True, text=True).stdout.splitlines()
    out = [json.dumps(renamed(json.loads(log[0])))]
    for line in log[1:]:
        value = json.loads(line)
        if mode == "cut_off" and value["patch"] == patch:  # as a port killed while it writes
            break
        if mode == "swapped_events" and value["patch"] == patch:
            events = value["gap"]["events"]
            events[0], events[-1] = events[-1], events[0]
        if mode == "wrong_entry" and value["patch"] >= patch and "digests" in value:
            value["digests"]["pieces_sha256"] = "0" * 64
        out.append(json.dumps(value))
    with open(steps, "w") as f:
        f.write("\n".join(out) + "\n")
''')


class Scratch(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory(prefix="check_port_test.")
        self.addCleanup(scratch.cleanup)
        self.dir = scratch.name

    def path(self, name):
        return os.path.join(self.dir, name)

    def check(self, *args, **kwargs):
        return subprocess.run([sys.executable, CHECK_PORT, "--replay-stats", REPLAY_STATS, *args],
                              capture_output=True, text=True, **kwargs)


class ConformanceTraces(Scratch):
    def test_the_set_takes_every_rule_and_is_the_same_each_time(self):
        first = conformance_traces.write_traces(self.dir)
        again = os.path.join(self.dir, "again")
        os.mkdir(again)
        for a, b in zip(first, conformance_traces.write_traces(again)):
            with open(a, "rb") as x, open(b, "rb") as y:
                self.assertEqual(x.read(), y.read(), os.path.basename(a))
        taken = collections.Counter()
        for trace in first:
            result = subprocess.run([REPLAY_STATS, "--trace", trace, "--steps", "-"],
                                    capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stderr)
            for line in result.stdout.splitlines()[1:]:
                taken.update(rule_names.line_rules(json.loads(line)))
        every = rule_names.rules()
        self.assertEqual([rule for rule in every if not taken[rule]], [])
        # Every rule the traces take is one the porting guide names.
        self.assertEqual(set(taken) - set(every), set())


    def test_the_joins_at_each_limit_are_taken_and_one_past_it_are_not(self):
        # A leaf that takes a text (E1) and then refuses one of a character or one entry (E2)
        # held exactly the limit that the text would pass.
        lines = run_lines(REPLAY_STATS, conformance_trace(self.dir, "join_limits"))[1:]
        for patch, gap_events, leaf_case in (
                (1, [{"path": "gap_join"}, {"assembly": "Concat", "count": 0}], "E1"),  # 1,024
                (2, [{"path": "gap_new"}], "E2"),  # 1,025 characters
                (4, [{"path": "gap_join"}, {"assembly": "Concat", "count": 32}], "E1"),
                (5, [{"path": "gap_new"}], "E1"),  # 33 entries: the rope's leaf still takes it
                (6, [{"path": "gap_new"}], "E1"),  # the rope's leaf at 128 entries
                (7, [{"path": "gap_new"}], "E2")):  # 129
            with self.subTest(patch=patch):
                self.assertEqual(lines[patch]["gap"]["events"], gap_events)
                self.assertEqual(lines[patch]["rope"]["events"][0], {"leaf_case": leaf_case})


class FaultyPorts(Scratch):
    """Each fault is found at its own patch, whatever the objects say."""

    def run_port(self, mode, patch, trace, *extra, digests=True):
        script = self.path("port.py")
        with open(script, "w") as f:
            f.write(FAULTY_PORT)
        port = f"{sys.executable} {script} {mode} {patch} {REPLAY_STATS} {{trace}}"
        steps = port + " {steps}" + (" {digest_every}" if digests else "")
        return self.check("--port", port, "--port-steps", steps, *extra, trace)

    def test_each_fault_is_named_at_its_patch(self):
        trace = os.path.join(self.dir, "traces", "random_small_texts.json")
        os.mkdir(os.path.dirname(trace))
        conformance_traces.write_traces(os.path.dirname(trace))
        for mode, patch, extra, verdict, key, found in (
                ("right", 0, (), "agrees", None, "the step logs agree"),
                ("renamed", 0, (), "agrees", None, "the step logs agree"),
                # The objects agree: only the logs show an event behind its place.
                ("swapped_events", 1500, (), "differs", "(step log)", "patch 1500"),
                ("wrong_entry", 777, (), "differs", "gap.pieces_sha256", "patch 777"),
                # Digests every 100 patches: the first line that holds them after the fault.
                ("wrong_entry", 777, ("--digest-every", "100"), "differs", "gap.pieces_sha256",
                 "patch 799"),
                # A log cut off is never whole, however first_divergence.py words it.
                ("cut_off", 2000, (), "differs", "(step log)", None)):
            with self.subTest(mode=mode, extra=extra):
                result = self.run_port(mode, patch, trace, *extra)
                rows = table_rows(result)
                self.assertEqual(result.returncode, 0 if verdict == "agrees" else 1,
                                 result.stdout + result.stderr)
                self.assertEqual(rows[0][:2], ["random_small_texts.json", verdict])
                if found:
                    self.assertIn(found, result.stdout.splitlines()[2])
                if key:
                    self.assertIn(key, result.stdout.splitlines()[2])

    def test_the_divergent_patch_is_shown_whole_and_the_rules_counted(self):
        keep = self.path("kept")
        result = self.run_port("swapped_events", 1, conformance_trace(self.dir, "crlf_seams"),
                               "--keep", keep)
        self.assertEqual(result.returncode, 1, result.stderr)
        # Both lines' events, in full, for the patch that parts.
        lines = run_lines(REPLAY_STATS, conformance_trace(self.dir, "crlf_seams"))[1:]
        events = lines[1]["gap"]["events"]
        swapped = [events[-1]] + events[1:-1] + [events[0]]
        self.assertIn(f"ours gap events: {json.dumps(events)}", result.stdout)
        self.assertIn(f"port gap events: {json.dumps(swapped)}", result.stdout)
        # The rules taken are those of our log, and the others named as never checked.
        taken = collections.Counter()
        for line in lines:
            taken.update(rule_names.line_rules(line))
        report = result.stdout.split("rules taken by the checked traces", 1)[1].splitlines()
        counted = {" ".join(line.split()[:-1]): int(line.split()[-1]) for line in report[1:]
                   if line.startswith("  ")}
        self.assertEqual(counted, {f"{kind} {name}": taken[(kind, name)]
                                   for kind, name in rule_names.rules()})
        never = [f"{kind} {name}" for kind, name in rule_names.rules() if not taken[(kind, name)]]
        self.assertIn("never checked: " + ", ".join(never), result.stdout)
        # --keep: the compared files stay, in a new folder inside DIR.
        (kept,) = os.listdir(keep)
        files = sorted(os.listdir(os.path.join(keep, kept, "01")))
        self.assertEqual(files, ["ours.json", "ours.jsonl", "port.json", "port.jsonl"])


def conformance_trace(folder, name):
    path = os.path.join(folder, name + ".json")
    if not os.path.exists(path):
        conformance_traces.write_traces(folder)
    return path


def run_lines(replay_stats, trace):
    result = subprocess.run([replay_stats, "--trace", trace, "--steps", "-"],
                            capture_output=True, text=True, check=True)
    return [json.loads(line) for line in result.stdout.splitlines()]


def table_rows(result):
    lines = result.stdout.splitlines()
    return [row.split() for row in lines[2:lines.index("")]]


class Robustness(Scratch):
    def trace(self):
        return conformance_trace(self.dir, "crlf_seams")

    def test_usage_errors_are_one_line_with_status_2(self):
        port = f"{REPLAY_STATS} --json --trace {{trace}}"
        for args in (["--timeout", "nan"], ["--timeout", "inf"], ["--timeout", "1e300"],
                     ["--timeout", "-1"], ["--timeout", "0"], ["--timeout", "x"],
                     ["--digest-every", "0"], ["--digest-every", "1.5"],
                     ["--port-steps", "'a {trace} {steps}"], ["--port-steps", "a {trace} {steps}\\"],
                     ["--port-steps", "a {trace}"], ["--bogus"]):
            with self.subTest(args=args):
                result = self.check("--port", port, *args, self.trace())
                self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertEqual(result.stdout, "")
        for port in ("'unbalanced {trace}", "trailing {trace} \\", "no placeholder"):
            with self.subTest(port=port):
                result = self.check("--port", port, self.trace())
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)

    def test_what_cannot_be_made_or_written_is_one_line_with_status_3_or_4(self):
        port = ["--port", f"{REPLAY_STATS} --json --trace {{trace}}", self.trace()]
        for name, how, args, status in (
                ("no temporary folder", dict(tempdir=self.path("missing")), port, 3),
                ("--keep not writable", {}, ["--keep", "/proc/version/x"] + port, 3),
                ("a full disk", dict(stdout="/dev/full"), port, 4),
                ("a closed standard output", dict(stdout=None), port, 4),
                ("the help to a full disk", dict(stdout="/dev/full"), ["--help"], 4)):
            with self.subTest(name):
                result = self.run_redirected(args, **how)
                self.assertEqual(result.returncode, status, result.stderr)
                told = [line for line in result.stderr.decode().splitlines()
                        if not line.startswith("checking ")]
                self.assertEqual(len(told), 1, result.stderr)
                self.assertTrue(told[0].startswith("check_port.py: "), told)

    def run_redirected(self, args, stdout=subprocess.PIPE, tempdir=None):
        # tempfile falls back to /tmp where TMPDIR is missing: the folder it uses is set instead.
        command = [sys.executable, "-c", "import runpy, sys, tempfile; sys.argv.pop(0); tempfile.tempdir = "
                   "sys.argv.pop(1) or None; runpy.run_path(sys.argv[0], run_name='__main__')",
                   CHECK_PORT, tempdir or "", "--replay-stats", REPLAY_STATS, *args]
        env = None
        if stdout is None:  # descriptor 1 closed
            return subprocess.run(command, stderr=subprocess.PIPE, env=env,
                                  preexec_fn=lambda: os.close(1))
        if stdout == "/dev/full":
            with open("/dev/full", "w") as full:
                return subprocess.run(command, stdout=full, stderr=subprocess.PIPE, env=env)
        return subprocess.run(command, stdout=stdout, stderr=subprocess.PIPE, env=env)

    def test_a_port_is_given_nothing_to_wait_on_and_ends_with_all_it_started(self):
        marker = self.path("child.pid")
        for name, port, says, seconds in (
                ("is given no standard input",
                 "sh -c 'readlink /proc/self/fd/0 >&2; exit 4' {trace}", "4: /dev/null", 60),
                ("never ends, through a wrapper",
                 f"sh -c 'sleep 300 & echo $! > {marker}; wait' {{trace}}", "no answer", 2),
                ("prints without end", "yes {trace}", "MiB on standard output", 60)):
            with self.subTest(name):
                result = self.check("--port", port, "--timeout", str(seconds), self.trace())
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(table_rows(result)[0][1], "fails")
                self.assertIn(says, result.stdout)
        with open(marker) as f:
            child = int(f.read())
        # The wrapper's child ended with it (left to be reaped, or gone).
        stat = f"/proc/{child}/stat"
        if os.path.exists(stat):
            with open(stat) as f:
                self.assertEqual(f.read().rsplit(")", 1)[1].split()[0], "Z")


if __name__ == "__main__":
    unittest.main()
