#!/usr/bin/env bash
# Installs what the build and the tests need where it is missing, then builds everything
# (programs, tests, tools, benchmarks) in Release and runs every test: the test preset.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/set_up.sh tests
cmake --workflow --preset test
