"""replay_stats, run as a user would: its JSON carries the replay's check values, its text
fingerprint matches an independent replay of the data file, and --trace reads or refuses a file."""

import gzip
import hashlib
import json
import os
import resource
import subprocess
import sys
import tempfile
import unittest

REPLAY_STATS, DATA_FILE = sys.argv.pop(1), sys.argv.pop(1)
# "sanitized" when replay_stats is built with the sanitizers, which cannot start with their
# address space limited.
SANITIZED = len(sys.argv) > 1 and sys.argv.pop(1) == "sanitized"


def run(*args):
    return subprocess.run([REPLAY_STATS, *args], capture_output=True, text=True)


def plain_replay(patches):
    text = ""
    for position, text_inserted in patches:
        if text_inserted:
            position = max(0, min(position, len(text)))
            text = text[:position] + text_inserted + text[position:]
    return text


class BuiltinTrace(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        result = run("--json")
        assert result.returncode == 0, result.stderr
        cls.stats = json.loads(result.stdout)

    def test_check_values(self):
        s = self.stats
        self.assertEqual((s["trace"], s["patches"], s["nonempty_patches"], s["final_length"],
                          s["line_break_entries"]), ("builtin", 19749, 17786, 93984, 3172))
        gap = s["gap"]
        self.assertEqual([gap[k] for k in ("pieces", "pieces_before_gap", "pieces_after_gap",
                                           "cursor", "lineCount", "line_break_entries",
                                           "longest_piece", "largest_array")],
                         [136, 3, 133, 1852, 59, 3172, 9798, 359])
        self.assertEqual(gap["paths"], {
            "gap_empty": 1, "gap_join": 626, "gap_new": 8,
            "right_pass_join": 87, "right_pass_push": 483, "right_end_join": 7,
            "right_end_new": 1, "right_cut_one": 7201, "right_cut_prefix": 46,
            "right_cut_suffix": 16, "right_cut_three": 7, "right_beyond_end": 0,
            "left_pass_join": 33, "left_pass_push": 546, "left_start_join": 7,
            "left_start_new": 5, "left_cut_one": 9705, "left_cut_prefix": 63,
            "left_cut_suffix": 84, "left_cut_three": 9, "left_before_start": 0})
        self.assertEqual(gap["assembly"], {
            "Concat": 760, "ConcatHead": 104, "ConcatTail": 100, "ShiftUp": 26, "ShiftDown": 5,
            "Splice": 16885, "TailFrom": 16, "TailAfter": 104, "total": 18000, "count0": 86,
            "max_count": 473})
        rope = s["rope"]
        self.assertEqual([rope[k] for k in ("leaves", "binary_nodes", "unary_nodes",
                                            "unary_with_unary_child", "height", "min_leaf_depth",
                                            "root_leftChars", "root_leftLineBreaks",
                                            "line_break_entries", "longest_leaf",
                                            "largest_array", "merged_unary_at_root")],
                         [328, 327, 104, 1, 12, 7, 72856, 2413, 3172, 9798, 359, 0])
        self.assertEqual(rope["leaf_cases"], {"S1": 91, "S2": 154, "E1": 0, "E2": 0,
                                              "M1": 17327, "M2": 112, "M3": 89, "M4": 13})
        self.assertEqual(rope["joins"], {"after_left": 33, "after_right": 21})

    def test_text_fingerprint_matches_an_independent_replay(self):
        with gzip.open(DATA_FILE, "rt", encoding="ascii") as f:
            doc = json.load(f)
        patches = [(p[0], p[2]) for txn in doc["txns"] for p in txn["patches"]]
        text = plain_replay(patches)
        self.assertEqual(self.stats["text_sha256"], hashlib.sha256(text.encode()).hexdigest())
        for digest in (self.stats["gap"]["pieces_sha256"], self.stats["rope"]["leaves_sha256"]):
            self.assertRegex(digest, "^[0-9a-f]{64}$")

    def test_table_says_the_same(self):
        result = run()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("the last leaf is the empty leaf (1 = yes)", result.stdout)
        self.assertIn(self.stats["gap"]["pieces_sha256"], result.stdout)


class TraceFile(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dir.cleanup()

    def write(self, name, data):
        path = os.path.join(self.dir.name, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_small_trace_with_positions_outside_the_text(self):
        patches = [[0, 0, "abc\r"], [4, 0, "\ndef"], [-5, 0, "<"], [99, 0, ">"], [2, 1, ""],
                   [3, 0, "x\r\ny"]]
        doc = {"startContent": "", "endContent": "", "txns": [{"patches": patches}]}
        path = self.write("small.json.gz", gzip.compress(json.dumps(doc).encode()))
        result = run("--json", "--trace", path)
        self.assertEqual(result.returncode, 0, result.stderr)
        stats = json.loads(result.stdout)
        text = plain_replay([(p[0], p[2]) for p in patches])
        self.assertEqual(stats["trace"], "small.json.gz")
        self.assertEqual((stats["patches"], stats["nonempty_patches"]), (6, 5))
        self.assertEqual(stats["final_length"], len(text))
        self.assertEqual(stats["text_sha256"], hashlib.sha256(text.encode()).hexdigest())
        # "\r" and "\n" from different insertions stay two breaks; "x\r\ny" has one.
        self.assertEqual(stats["line_break_entries"], 3)
        self.assertEqual(stats["gap"]["paths"]["left_before_start"], 1)

    def test_refusal_is_one_line_with_the_file_and_patch(self):
        doc = {"startContent": "", "txns": [{"patches": [[0, 0, "a"], [1.5, 0, "b"]]}]}
        path = self.write("bad.json", json.dumps(doc).encode())
        result = run("--trace", path)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, "")
        self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
        self.assertIn("bad.json", result.stderr)
        self.assertIn("patch 1", result.stderr)

    @unittest.skipIf(SANITIZED, "a sanitized build cannot run with its address space limited")
    def test_file_inflating_beyond_memory_is_refused(self):
        # 96 MiB of spaces inside the JSON, a gzip file of about 100 KiB, read with 64 MiB of
        # address space: it cannot be held, and is refused in one line rather than aborting.
        path = os.path.join(self.dir.name, "inflates.json.gz")
        with gzip.open(path, "wb") as f:
            f.write(b'{"startContent": "", "txns": [')
            for _ in range(96):
                f.write(b" " * (1 << 20))
            f.write(b"]}")
        limit = 64 << 20
        result = subprocess.run(
            [REPLAY_STATS, "--trace", path], capture_output=True, text=True,
            preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit)))
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stderr, f"replay_stats: {path}: out of memory while reading the file\n")


if __name__ == "__main__":
    unittest.main()
