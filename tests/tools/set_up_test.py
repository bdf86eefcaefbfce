"""tools/set_up.sh on a machine that lacks packages: a mount namespace hides their headers, and a
stand-in apt-get records what it is asked to install instead of installing it."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SET_UP = sys.argv.pop(1)
# Headers of packages that a fresh machine of this kind lacks, by the package that brings them.
HIDDEN = {"libgtest-dev": "gtest", "libgmock-dev": "gmock", "libbenchmark-dev": "benchmark",
          "nlohmann-json3-dev": "nlohmann", "libssl-dev": "openssl", "libabsl-dev": "absl"}


class SetUp(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.log = os.path.join(self.dir.name, "apt-get.log")
        self.bin = os.path.join(self.dir.name, "bin")
        os.mkdir(self.bin)
        self.tool("apt-get", f'echo "$*" >> {self.log}')
        probe = subprocess.run(["unshare", "-r", "-m", "true"], capture_output=True)
        if probe.returncode != 0:
            self.skipTest("cannot make a mount namespace here: " + probe.stderr.decode().strip())

    def tearDown(self):
        self.dir.cleanup()

    def tool(self, name, body):
        path = os.path.join(self.bin, name)
        with open(path, "w") as f:
            f.write(f"#!/bin/sh\n{body}\n")
        os.chmod(path, 0o755)

    def set_up(self, *needs):
        hide = "".join(f"mount -t tmpfs none /usr/include/{d} || exit 9\n"
                       for d in HIDDEN.values() if os.path.isdir(f"/usr/include/{d}"))
        env = dict(os.environ, PATH=f"{self.bin}:{os.environ['PATH']}", EDIT_TRACE_FILE="x")
        return subprocess.run(["unshare", "-r", "-m", "bash", "-c",
                               hide + 'exec bash "$0" "$@"', SET_UP, *needs],
                              capture_output=True, text=True, env=env)

    def asked(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return f.read().splitlines()

    def test_installs_what_each_need_lacks(self):
        programs = ["nlohmann-json3-dev", "libssl-dev"]
        for needs, packages in [(["programs"], programs),
                                (["tests", "programs"], programs + ["libbenchmark-dev",
                                                                    "libabsl-dev", "libgtest-dev",
                                                                    "libgmock-dev"])]:
            with self.subTest(needs=needs):
                if os.path.exists(self.log):
                    os.remove(self.log)
                result = self.set_up(*needs)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, f"installing: {' '.join(packages)}\n")
                self.assertEqual(self.asked(),
                                 ["update -qq", "install -y -qq " + " ".join(packages)])

    @unittest.skipIf(shutil.which("sudo"), "sudo is installed")
    def test_without_root_names_the_missing_packages_and_fails(self):
        self.tool("id", "echo 1000")
        result = self.set_up("programs")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr,
                         "set_up.sh: missing: nlohmann-json3-dev libssl-dev; install them as root:"
                         " apt-get install nlohmann-json3-dev libssl-dev\n")
        self.assertEqual(self.asked(), [])

    def test_unknown_need_is_a_usage_error(self):
        result = self.set_up("everything")
        self.assertEqual(result.returncode, 2)
        self.assertIn("unknown need 'everything'", result.stderr)


if __name__ == "__main__":
    unittest.main()
