"""The trace generator refuses a missing, unreadable or different history with one line."""

import gzip
import json
import os
import subprocess
import sys
import tempfile
import unittest

GENERATOR = sys.argv.pop(1)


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

    def assert_refused(self, path, expected_line):
        result = run(path, self.out)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, "")
        self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
        self.assertTrue(result.stderr.startswith("edit trace: "), result.stderr)
        self.assertIn(expected_line, result.stderr)
        self.assertFalse(os.path.exists(self.out))

    def test_refusals(self):
        small = {"startContent": "", "endContent": "ab",
                 "txns": [{"patches": [[0, 0, "a"], [1, 0, "b"]]}]}
        cases = [
            (os.path.join(self.dir.name, "missing.json.gz"), "cannot find"),
            (self.write("plain.txt", b"not gzip at all"), "cannot read"),
            (self.write("truncated.json.gz", gzip.compress(b'{"txns": []}' * 50)[:30]),
             "cannot read"),
            (self.write("bad.json.gz", gzip.compress(b"{not json")), "is not valid JSON"),
            (self.gz_json("notxns.json.gz", {"startContent": ""}), "no list of transactions"),
            (self.gz_json("badpatch.json.gz", {"txns": [{"patches": [[0, "x", "a"]]}]}),
             "patch 0 of"),
            (self.gz_json("small.json.gz", small), "expected 19749 patches, found 2 in"),
        ]
        for path, expected in cases:
            with self.subTest(path=os.path.basename(path)):
                self.assert_refused(path, expected)


if __name__ == "__main__":
    unittest.main()
