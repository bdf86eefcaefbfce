"""The trace generator refuses a missing, unreadable or different history with one line, and
writes the data file's name into its source as a comment and nothing more."""

import gzip
import json
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import golden_figures  # noqa: E402  (in tests/tools/)

GENERATOR, DATA_FILE = sys.argv.pop(1), sys.argv.pop(1)


def run(path, out):
    return subprocess.run([sys.executable, GENERATOR, "--input", path, "--output", out],
                          capture_output=True, text=True)


class GeneratorRefusals(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.out = os.path.join(self.dir.name, "table.cpp")

    def tearDown(self):
        self.dir.cleanup()

    def write(self, name, data):
        path = os.path.join(self.dir.name, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def gz_json(self, name, doc):
        return self.write(name, gzip.compress(json.dumps(doc).encode()))

    def assert_refused(self, path, expected_line, told=None):
        result = run(path, self.out)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, "")
        self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
        self.assertTrue(result.stderr.startswith("edit trace: "), result.stderr)
        self.assertIn(expected_line, result.stderr, told)
        self.assertFalse(os.path.exists(self.out))

    def history_changed(self, index, change):
        """The recorded history with the text of patch `index` replaced by change(text)."""
        with gzip.open(DATA_FILE, "rt", encoding="ascii") as f:
            doc = json.load(f)
        patch = [p for txn in doc["txns"] for p in txn["patches"]][index]
        patch[2] = change(patch[2])
        return doc

    @staticmethod
    def damaged_stream():
        """A gzip file whose compressed stream, not its header or checksum, is broken."""
        data = bytearray(gzip.compress(b'{"txns": []}' * 200, mtime=0))
        for i in range(20, 40):
            data[i] ^= 0xFF
        return bytes(data)

    def test_refusals(self):
        final_sha256, told = golden_figures.figure("builtin", "stats", "text_sha256")
        small = {"startContent": "", "endContent": "ab",
                 "txns": [{"patches": [[0, 0, "a"], [1, 0, "b"]]}]}
        cases = [  # (path, the line expected[, where its figure is pinned])
            (os.path.join(self.dir.name, "missing.json.gz"), "cannot find"),
            (self.write("plain.txt", b"not gzip at all"), "cannot read"),
            (self.write("truncated.json.gz", gzip.compress(b'{"txns": []}' * 50)[:30]),
             "cannot read"),
            (self.write("damaged.json.gz", self.damaged_stream()), "cannot read"),
            (self.write("bad.json.gz", gzip.compress(b"{not json")), "is not valid JSON"),
            # Longer than Python converts to an integer (4,300 digits).
            (self.write("bignum.json.gz", gzip.compress(
                b'{"txns": [{"patches": [[' + b"1" * 5000 + b', 0, "a"]]}]}')),
             "is not valid JSON"),
            (self.gz_json("notxns.json.gz", {"startContent": ""}), "no list of transactions"),
            (self.gz_json("start.json.gz", {"startContent": "x", "txns": []}),
             "does not start from the empty text"),
            (self.gz_json("badpatch.json.gz", {"txns": [{"patches": [[0, "x", "a"]]}]}),
             "patch 0 of"),
            (self.gz_json("longpatch.json.gz", {"txns": [{"patches": [[0, 0, "a", 1]]}]}),
             "patch 0 of"),
            (self.gz_json("small.json.gz", small), "expected 19749 patches, found 2 in"),
            (self.write("deep.json.gz", gzip.compress(b"[" * 100000)), "nests its values"),
            # A lone surrogate, which JSON can write, at patch 1 of the real history.
            (self.gz_json("surrogate.json.gz", self.history_changed(1, lambda text: "\ud800")),
             "patch 1 of"),
            # The longest text, 14,888 characters, with an 'a' made a 'b': every count the
            # generator checks stays as it was, but not the final text.
            (self.gz_json("changed.json.gz", self.history_changed(
                17372, lambda text: text.replace("a", "b", 1))),
             f"expected {final_sha256} final text SHA-256", told),
        ]
        for path, expected, *told in cases:
            with self.subTest(path=os.path.basename(path)):
                self.assert_refused(path, expected, *told)



class GeneratedSource(unittest.TestCase):
    def test_the_data_file_name_stays_inside_its_comment(self):
        # The real history under a name with a line break and a character outside ASCII: the
        # name must neither end the comment nor stop the source from being written.
        with tempfile.TemporaryDirectory() as d:
            link = os.path.join(d, "svelt\u00e9\nint injected = 1;\n.json.gz")
            os.symlink(os.path.abspath(DATA_FILE), link)
            out = os.path.join(d, "table.cpp")
            result = run(link, out)
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(out, encoding="ascii") as f:
                source = f.read()
        first, second = source.splitlines()[:2]
        self.assertEqual(first, "// Generated from the recorded editing history "
                                "svelt??int injected = 1;?.json.gz")
        self.assertTrue(second.startswith("// "), second)


if __name__ == "__main__":
    unittest.main()
