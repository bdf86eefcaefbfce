"""Every trace against its golden file, and the command that writes the golden files again: what
it prints, the files it writes whole with their modes, and the files it leaves alone."""

import gzip
import json
import os
import subprocess
import sys
import tempfile
import unittest

import golden_figures
import regenerate_golden

REPLAY_STATS, DATA_FILE = sys.argv.pop(1), sys.argv.pop(1)
# The public traces beside the data file, as the build finds that.
TRACES = os.path.join(os.path.dirname(DATA_FILE), "traces")
REGENERATE = os.path.join(golden_figures.REPO, "tools", "regenerate_golden.py")


class EveryTrace(unittest.TestCase):
    def test_every_trace_gives_the_figures_of_its_golden_file(self):
        traces = regenerate_golden.traces_in(TRACES)
        golden = golden_figures.names()
        how = golden_figures.how_to_regenerate(REPLAY_STATS, TRACES)
        for name, trace in traces.items():
            with self.subTest(trace=name):
                if name not in golden:
                    self.fail(f"{trace} has no golden file {golden_figures.shown(name)}.\n{how}")
                measured = regenerate_golden.measure(REPLAY_STATS, trace)
                message = golden_figures.mismatch(name, measured, REPLAY_STATS, TRACES)
                if message:
                    self.fail(message)
        for name in golden:
            if name in traces:
                continue
            with self.subTest(golden=name):
                if not os.path.isdir(TRACES):
                    self.skipTest(f"no public traces here ({TRACES})")
                self.fail(f"{golden_figures.shown(name)} is the golden file of a trace that "
                          f"{TRACES} does not hold: put the trace back, or remove the file.")


class RegenerateCommand(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory(prefix="golden_figures_test.")
        self.addCleanup(scratch.cleanup)
        self.traces = os.path.join(scratch.name, "traces")
        self.golden = os.path.join(scratch.name, "golden")
        os.mkdir(self.traces)
        self.write_trace("small.json.gz", [[0, 0, "ab\ncd"], [2, 0, "x\n"], [9, 0, "end"]])

    def write_trace(self, name, patches):
        doc = {"startContent": "", "txns": [{"patches": patches}]}
        with open(os.path.join(self.traces, name), "wb") as f:
            f.write(gzip.compress(json.dumps(doc).encode()))

    def golden_file(self, name):
        return os.path.join(self.golden, name + ".json")

    def read(self, name):
        with open(self.golden_file(name), encoding="utf-8") as f:
            return f.read()

    def regenerate(self, umask=0o022):
        return subprocess.run([sys.executable, REGENERATE, "--replay-stats", REPLAY_STATS,
                               "--traces", self.traces, "--golden", self.golden],
                              capture_output=True, text=True, preexec_fn=lambda: os.umask(umask))

    def test_it_writes_whole_files_and_says_what_changed(self):
        first = self.regenerate(umask=0o027)
        self.assertEqual(first.returncode, 0, first.stderr)
        self.assertEqual(first.stderr, "")
        self.assertEqual(first.stdout.splitlines(), [f"{self.golden_file('builtin')}: new",
                                                     f"{self.golden_file('small')}: new"])
        made = self.read("small")
        self.assertEqual(regenerate_golden.figures_of(json.loads(made)),
                         regenerate_golden.measure(REPLAY_STATS,
                                                   os.path.join(self.traces, "small.json.gz")))
        self.assertEqual(os.stat(self.golden_file("small")).st_mode & 0o777, 0o640)

        # One figure made wrong, the file's mode changed, and a golden file of no trace here.
        stale = json.loads(made)
        cursor = stale["stats"]["gap"]["cursor"]
        stale["stats"]["gap"]["cursor"] = -1
        with open(self.golden_file("small"), "w", encoding="ascii") as f:
            json.dump(stale, f)
        os.chmod(self.golden_file("small"), 0o604)
        with open(self.golden_file("gone"), "w", encoding="ascii") as f:
            f.write("{}")
        again = self.regenerate()
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertEqual(again.stdout.splitlines(), [
            f"{self.golden_file('builtin')}: unchanged",
            f"{self.golden_file('small')}: 1 figure changed",
            f"  stats.gap.cursor: -1 -> {cursor}",
            f"{self.golden_file('gone')}: kept as it is, no trace of that name in {self.traces}"])
        self.assertEqual(self.read("small"), made)
        self.assertEqual(os.stat(self.golden_file("small")).st_mode & 0o777, 0o604)
        self.assertEqual(self.read("gone"), "{}")
        self.assertEqual(sorted(os.listdir(self.golden)), ["builtin.json", "gone.json",
                                                           "small.json"])

    def test_a_replay_that_fails_leaves_every_file_as_it_was(self):
        os.mkdir(self.golden)
        with open(self.golden_file("builtin"), "w", encoding="ascii") as f:
            f.write("{}")
        with open(os.path.join(self.traces, "bad.json.gz"), "wb") as f:
            f.write(gzip.compress(b"[]"))
        result = self.regenerate()
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, "")
        self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
        self.assertTrue(result.stderr.startswith("regenerate_golden.py: replay_stats ended with "
                                                 "status 1 on "), result.stderr)
        self.assertIn("bad.json.gz: the JSON document is not an object", result.stderr)
        self.assertEqual(os.listdir(self.golden), ["builtin.json"])
        self.assertEqual(self.read("builtin"), "{}")


if __name__ == "__main__":
    unittest.main()
