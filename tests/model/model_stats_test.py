"""model_stats against replay_stats: the same bytes, as the `--json` object and as the step log
with fingerprints, on the built-in trace, its data file and every public trace; and its own
command line."""

import os
import subprocess
import sys
import tempfile
import unittest

MODEL_STATS, REPLAY_STATS, DATA_FILE = (sys.argv.pop(1) for _ in range(3))
TRACES = os.path.join(os.path.dirname(DATA_FILE), "traces")


def trace_files():
    """The data file of the built-in trace and every public trace beside it."""
    files = [DATA_FILE]
    if os.path.isdir(TRACES):
        files += sorted(os.path.join(TRACES, f) for f in os.listdir(TRACES)
                        if f.endswith((".json", ".json.gz")))
    return files


def output(program, *args):
    done = subprocess.run([program, *args], capture_output=True)
    assert done.returncode == 0, done.stderr.decode(errors="replace")
    return done.stdout


class SameBytes(unittest.TestCase):
    def test_json_object_on_every_trace(self):
        for trace in [None] + trace_files():
            args = ["--trace", trace] if trace else []
            with self.subTest(trace=trace or "builtin"):
                self.assertEqual(output(MODEL_STATS, "--json", *args),
                                 output(REPLAY_STATS, "--json", *args))

    def test_step_log_with_fingerprints_on_every_trace(self):
        with tempfile.TemporaryDirectory(prefix="model_stats_test.") as scratch:
            ours, model = os.path.join(scratch, "ours.jsonl"), os.path.join(scratch, "model.jsonl")
            for trace in [None] + trace_files():
                args = ["--trace", trace] if trace else []
                with self.subTest(trace=trace or "builtin"):
                    output(REPLAY_STATS, *args, "--steps", ours, "--digest-every", "1000")
                    output(MODEL_STATS, *args, "--steps", model, "--digest-every", "1000")
                    with open(ours, "rb") as a, open(model, "rb") as b:
                        self.assertTrue(a.read() == b.read(), "the step logs differ")

    def test_step_log_to_standard_output_is_the_whole_output(self):
        self.assertEqual(output(MODEL_STATS, "--steps", "-"), output(REPLAY_STATS, "--steps", "-"))


class CommandLine(unittest.TestCase):
    def test_usage_errors_and_help(self):
        for args, status, start in [
                (["--help"], 0, b"usage: model_stats"),
                (["--digest-every", "2"], 2, b"model_stats: --digest-every needs --steps"),
                (["--steps", "-", "--digest-every", "0"], 2, b"model_stats: --digest-every wants"),
                (["--frobnicate"], 2, b"model_stats: unknown argument"),
                (["--trace", "/nonexistent/t.json"], 1,
                 b"model_stats: /nonexistent/t.json: cannot open the file")]:
            with self.subTest(args=args):
                done = subprocess.run([MODEL_STATS, *args], capture_output=True)
                self.assertEqual(done.returncode, status)
                self.assertTrue((done.stdout + done.stderr).startswith(start),
                                done.stdout + done.stderr)


if __name__ == "__main__":
    unittest.main()
