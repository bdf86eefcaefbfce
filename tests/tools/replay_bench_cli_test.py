"""replay_bench's command line, run as a user would: a usage error is one line with status 2, and
an output that cannot be written is one line with status 1, never a silent success."""

import subprocess
import sys
import unittest

REPLAY_BENCH = sys.argv.pop(1)
ONE_QUICK_RUN = ["--benchmark_filter=BM_GapBufferReplay$", "--benchmark_min_time=0.001"]


def run(args, stdout=subprocess.PIPE):
    return subprocess.run([REPLAY_BENCH, *args], stdout=stdout, stderr=subprocess.PIPE, text=True)


class ReplayBenchCommandLine(unittest.TestCase):
    def test_usage_errors_are_one_line_with_status_2(self):
        for args, says in ((["--trace"], "--trace wants a file"),
                           (["--no-such-flag"], 'unknown argument "--no-such-flag"')):
            with self.subTest(args=args):
                result = run(args)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr.splitlines(), [f"replay_bench: {says}; try --help"])

    def test_a_failed_write_is_one_line_and_status_1(self):
        for args in (["--help"], ONE_QUICK_RUN):
            with self.subTest(args=args):
                with open("/dev/full", "w") as full:
                    result = run(args, stdout=full)
                self.assertEqual(result.returncode, 1)
                # (Google Benchmark writes the run's context to standard error before it.)
                self.assertRegex(result.stderr.splitlines()[-1],
                                 r"^replay_bench: writing the (help|output) failed$")

    def test_a_run_that_writes_its_output_succeeds(self):
        result = run(ONE_QUICK_RUN)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("BM_GapBufferReplay", result.stdout)


if __name__ == "__main__":
    unittest.main()
