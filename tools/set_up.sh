#!/usr/bin/env bash
# Installs what a command of this project needs and the machine lacks (Debian packages, through
# apt-get; as root, or through sudo), and finds the trace data of a clone made away from it.
#
#   tools/set_up.sh NEED...   or, to keep EDIT_TRACE_FILE:   . tools/set_up.sh NEED...
#
# NEED: programs (tools/run_programs.sh), tests (tools/run_tests.sh), sanitizers (the sanitized
# and fuzzing runs of .ci/run), bench (bench/run_report.py). Prints nothing when nothing is
# missing; fails with the list of packages when they cannot be installed.

edit_replay_set_up() {
  local root need=() want
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  # edit_replay_have PACKAGE TEST...: PACKAGE is needed unless TEST succeeds.
  edit_replay_have() {
    local package=$1
    shift
    [[ " ${need[*]} " == *" $package "* ]] && return 0
    "$@" >/dev/null 2>&1 || need+=("$package")
  }
  for want in "$@"; do
    case "$want" in
      programs | tests | sanitizers | bench)
        edit_replay_have cmake command -v cmake
        edit_replay_have ninja-build command -v ninja
        edit_replay_have g++ command -v g++
        edit_replay_have python3 command -v python3
        # The tools beside the programs read trace files and hash.
        edit_replay_have nlohmann-json3-dev test -f /usr/include/nlohmann/json.hpp
        edit_replay_have zlib1g-dev test -f /usr/include/zlib.h
        edit_replay_have libssl-dev test -f /usr/include/openssl/evp.h
        ;;&
      tests | bench)
        edit_replay_have libbenchmark-dev test -f /usr/include/benchmark/benchmark.h
        edit_replay_have libabsl-dev test -f /usr/include/absl/strings/cord.h
        ;;&
      tests)
        edit_replay_have libgtest-dev test -f /usr/include/gtest/gtest.h
        edit_replay_have libgmock-dev test -f /usr/include/gmock/gmock.h
        edit_replay_have valgrind command -v valgrind
        ;;
      sanitizers)
        edit_replay_have clang command -v clang++
        ;;
      bench)
        edit_replay_have time test -x /usr/bin/time
        edit_replay_have hyperfine command -v hyperfine
        ;;
      programs) ;;
      *)
        echo "set_up.sh: unknown need '$want' (programs, tests, sanitizers, bench)" >&2
        return 2
        ;;
    esac
  done
  if [ "${#need[@]}" -gt 0 ]; then
    edit_replay_install "${need[@]}" || return 1
  fi
  # libFuzzer's runtime comes with the clang of the same major version.
  if [[ " $* " == *" sanitizers "* ]] &&
    ! compgen -G '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a' >/dev/null
  then
    local major
    major=$(clang++ -dumpversion | cut -d. -f1)
    edit_replay_install "libclang-rt-$major-dev" || return 1
  fi

  # A clone made somewhere else (git clone . /tmp/check) has no shared/ beside it: the build
  # then reads the data beside the repository it was cloned from.
  local data=shared/data/sveltecomponent.json.gz origin
  if [ -z "${EDIT_TRACE_FILE:-}" ] && [ ! -f "$root/../$data" ]; then
    origin=$(git -C "$root" remote get-url origin 2>/dev/null || true)
    if [ -d "$origin" ] && [ -f "$origin/../$data" ]; then
      EDIT_TRACE_FILE="$(cd "$origin/.." && pwd)/$data"
      export EDIT_TRACE_FILE
      echo "edit trace: reading $EDIT_TRACE_FILE"
    fi
  fi
}

edit_replay_install() {
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "set_up.sh: missing: $*; install them as root: apt-get install $*" >&2
      return 1
    fi
    sudo=(sudo)
  fi
  echo "installing: $*"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@" >/dev/null ||
    {
      echo "set_up.sh: could not install: $*" >&2
      return 1
    }
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then set -euo pipefail; fi
edit_replay_set_up "$@"
