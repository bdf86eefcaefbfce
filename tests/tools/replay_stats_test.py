"""replay_stats, run as a user would: its JSON carries the replay's check values, its text
fingerprint matches an independent replay of the data file, and --trace reads or refuses a file."""

import gzip
import hashlib
import json
import os
import re
import resource
import subprocess
import sys
import tempfile
import unittest

from plain_replay import plain_replay, recorded_patches

REPLAY_STATS, DATA_FILE = sys.argv.pop(1), sys.argv.pop(1)
# "sanitized" when replay_stats is built with the sanitizers, which cannot start with their
# address space limited.
SANITIZED = len(sys.argv) > 1 and sys.argv.pop(1) == "sanitized"


def run(*args):
    return subprocess.run([REPLAY_STATS, *args], capture_output=True, text=True)


class BuiltinTrace(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        result = run("--json")
        assert result.returncode == 0, result.stderr
        cls.stdout = result.stdout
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
        text = plain_replay(recorded_patches(DATA_FILE))
        self.assertEqual(self.stats["text_sha256"], hashlib.sha256(text.encode()).hexdigest())
        for digest in (self.stats["gap"]["pieces_sha256"], self.stats["rope"]["leaves_sha256"]):
            self.assertRegex(digest, "^[0-9a-f]{64}$")

    def test_json_layout_is_one_line_in_the_documented_order(self):
        self.assertEqual(self.stdout, json.dumps(self.stats) + "\n")
        self.assertEqual(list(self.stats), ["format", "trace", "patches", "nonempty_patches",
                                            "final_length", "line_break_entries", "text_sha256",
                                            "gap", "rope"])
        self.assertEqual(list(self.stats["gap"]), [
            "pieces", "pieces_before_gap", "pieces_after_gap", "cursor", "lineCount",
            "line_break_entries", "longest_piece", "largest_array", "paths", "assembly",
            "pieces_sha256"])
        self.assertEqual(list(self.stats["rope"]), [
            "leaves", "binary_nodes", "unary_nodes", "unary_with_unary_child", "height",
            "min_leaf_depth", "root_leftChars", "root_leftLineBreaks", "line_break_entries",
            "longest_leaf", "largest_array", "leaf_cases", "joins", "merged_unary_at_root",
            "leaves_sha256"])
        self.assertEqual(list(self.stats["rope"]["leaf_cases"]),
                         ["S1", "S2", "E1", "E2", "M1", "M2", "M3", "M4"])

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

    def test_porting_guide_example_is_the_output(self):
        # The porting guide's example object is the contract ports read: it must be what the tool
        # prints for the trace it names (its lines joined again, as the guide says it broke them).
        readme = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs",
                              "porting.md")
        with open(readme, encoding="utf-8") as f:
            text = f.read()
        block = re.search(r"gives this line.*?\n\n((?:    [^\n]*\n)+)", text, re.S)
        self.assertIsNotNone(block)
        example = "".join(line[4:] for line in block.group(1).splitlines())
        patches = [[0, 0, "hello\n"], [6, 0, "world"], [3, 0, ""], [2, 0, "\r\n"]]
        path = self.write("small.json", json.dumps(
            {"startContent": "", "txns": [{"patches": patches}]}).encode())
        result = run("--json", "--trace", path)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, example + "\n")

    def test_refusal_is_one_line_with_the_file_and_patch(self):
        doc = {"startContent": "", "txns": [{"patches": [[0, 0, "a"], [1.5, 0, "b"]]}]}
        path = self.write("bad.json", json.dumps(doc).encode())
        result = run("--trace", path)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, "")
        self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
        self.assertIn("bad.json", result.stderr)
        self.assertIn("patch 1", result.stderr)

    def test_standard_input_and_process_substitution(self):
        doc = {"startContent": "", "txns": [{"patches": [[0, 0, "ab"], [1, 0, "\n"]]}]}
        path = self.write("t.json.gz", gzip.compress(json.dumps(doc).encode()))
        by_path = json.loads(run("--json", "--trace", path).stdout)
        with open(path, "rb") as f:
            piped = subprocess.run([REPLAY_STATS, "--json", "--trace", "-"], stdin=f,
                                   capture_output=True, text=True)
        self.assertEqual(piped.returncode, 0, piped.stderr)
        self.assertEqual(json.loads(piped.stdout), {**by_path, "trace": "stdin"})
        # `--trace <(...)`: a pipe named by /dev/fd.
        read_end, write_end = os.pipe()
        with open(path, "rb") as f:
            os.write(write_end, f.read())
        os.close(write_end)
        named = subprocess.run([REPLAY_STATS, "--json", "--trace", f"/dev/fd/{read_end}"],
                               pass_fds=(read_end,), capture_output=True, text=True)
        os.close(read_end)
        self.assertEqual(named.returncode, 0, named.stderr)
        self.assertEqual(json.loads(named.stdout), {**by_path, "trace": str(read_end)})
        refused = subprocess.run([REPLAY_STATS, "--trace", "-"], input=b"[]",
                                 capture_output=True)
        self.assertEqual((refused.returncode, refused.stderr),
                         (1, b"replay_stats: stdin: the JSON document is not an object: it "
                             b"starts with '['\n"))

    def test_names_are_escaped_in_the_table_the_json_and_refusals(self):
        # ESC and a newline (C0), DEL, NEL (C1, well-formed UTF-8), a byte outside UTF-8.
        name = b"odd\x1b[2J\nname\x7f\xc2\x85\xff.json"
        doc = {"startContent": "", "txns": [{"patches": [[0, 0, "a"]]}]}
        path = os.path.join(os.fsencode(self.dir.name), name)
        with open(path, "wb") as f:
            f.write(json.dumps(doc).encode())
        shown = "odd\\x1B[2J\\x0Aname\\x7F\\xC2\\x85\\xFF.json"
        table = subprocess.run([REPLAY_STATS, "--trace", path], capture_output=True)
        self.assertEqual(table.returncode, 0, table.stderr)
        self.assertIn(f"  {shown}\n".encode(), table.stdout)
        as_json = subprocess.run([REPLAY_STATS, "--json", "--trace", path], capture_output=True)
        self.assertEqual(json.loads(as_json.stdout.decode("utf-8"))["trace"],
                         "odd\x1b[2J\nname\x7f\x85\\xFF.json")
        missing = subprocess.run([REPLAY_STATS, "--trace", path + b".missing"],
                                 capture_output=True)
        self.assertEqual(missing.returncode, 1)
        self.assertIn(f"{shown}.missing: cannot open the file".encode(), missing.stderr)
        for output in (table.stdout, as_json.stdout, missing.stderr):
            self.assertIsNone(re.search(rb"[\x00-\x09\x0b-\x1f\x7f]|\xc2[\x80-\x9f]", output))
            output.decode("utf-8")  # well-formed

    def limited(self, limit, *args, **kwargs):
        kwargs.setdefault("timeout", 60)
        if not SANITIZED:
            kwargs["preexec_fn"] = lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
        return subprocess.run([REPLAY_STATS, *args], capture_output=True, **kwargs)

    @unittest.skipIf(SANITIZED, "a sanitized build cannot run with its address space limited")
    def test_memory_follows_the_patches_kept(self):
        # Read with 64 MiB of address space: values passed over are not held (a document tree
        # of the unused values would take 30 times their 24 MiB), while one text of 48 MiB
        # cannot be. Each file is a gzip file of some 50 KiB.
        mib = 1 << 20
        cases = [
            ("unused numbers", b'[{"patches": [[0, 0, "a"]]}], "endContent": [' +
             b"0," * (12 * mib) + b"0]", 0),
            ("unused strings", b'[{"patches": [[0, 0, "a"]], "time": [' +
             b'"",' * (8 * mib) + b'""]}]', 0),
            ("one long text", b'[{"patches": [[0, 0, "' + b"a" * (48 * mib) + b'"]]}]', 1),
        ]
        for what, txns, status in cases:
            with self.subTest(what):
                path = self.write("inflates.json.gz",
                                  gzip.compress(b'{"startContent": "", "txns": ' + txns + b"}", 1))
                result = self.limited(64 * mib, "--json", "--trace", path, text=True)
                self.assertEqual(result.returncode, status, result.stderr[:300])
                if status:
                    self.assertEqual(result.stderr, f"replay_stats: {path}: out of memory while "
                                                    "reading the file\n")
                else:
                    self.assertEqual(json.loads(result.stdout)["patches"], 1)

    def test_what_can_never_be_a_trace_is_refused_at_once(self):
        # Zeros forever, and a gzip file of 10 GiB of zeros (160 members of 64 MiB each).
        member = gzip.compress(bytes(64 << 20), 1)
        path = self.write("zeros.gz", member * 160)
        for source in ("/dev/zero", path):
            with self.subTest(source):
                result = self.limited(256 << 20, "--trace", source, text=True, timeout=20)
                self.assertEqual(result.stderr, f"replay_stats: {source}: the JSON document is "
                                                "not an object: it starts with 0x00\n")

    @unittest.skipIf(SANITIZED, "a sanitized build cannot run with its address space limited")
    def test_every_memory_limit_gives_the_figures_or_the_out_of_memory_line(self):
        # Half a million patches (about 8 MB of JSON), read and replayed under address-space
        # limits from the least the program starts with up to one it completes in.
        patches = ",".join(f'[{i % 1000}, 0, "ab"]' for i in range(500_000))
        doc = f'{{"startContent": "", "txns": [{{"patches": [{patches}]}}]}}'
        path = self.write("million.json", doc.encode())
        mib = 1 << 20
        limit = 4 * mib
        while self.limited(limit, "--help").returncode != 0:
            limit += 4 * mib
            self.assertLess(limit, 256 * mib, "the program does not start")
        out_of_memory = {f"replay_stats: {path}: out of memory while reading the file\n",
                         "replay_stats: out of memory\n"}
        while True:
            result = self.limited(limit, "--json", "--trace", path, text=True)
            if result.returncode == 0:
                self.assertEqual(json.loads(result.stdout)["patches"], 500_000)
                break
            self.assertEqual(result.returncode, 1, f"{limit // 1024} KiB: {result.stderr[:300]}")
            self.assertIn(result.stderr, out_of_memory, f"{limit // 1024} KiB")
            limit = limit * 5 // 4
            self.assertLess(limit, 2048 * mib, "the replay never completes")


if __name__ == "__main__":
    unittest.main()
