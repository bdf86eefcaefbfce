#!/usr/bin/env bash
# run_under_valgrind.sh PROGRAM: runs PROGRAM under valgrind's memcheck and fails on any invalid
# access, use of an uninitialised value or definitely lost block. The programs end without
# tearing their final structure down, so blocks still reachable at exit are expected.
# Exits 77 (a skip, with the reason on standard output) where valgrind cannot run it.
set -u
program=$1
if [ "${2:-}" = "sanitized" ]; then
  echo "SKIPPED: this build is sanitized, and valgrind cannot run sanitized programs;" \
       "the release build (test preset) runs this test"
  exit 77
fi
if ! command -v valgrind >/dev/null; then
  echo "SKIPPED: valgrind is not installed (Debian package valgrind)"
  exit 77
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
valgrind --tool=memcheck --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite \
  --show-leak-kinds=definite --track-origins=yes --log-file="$log" "$program" >/dev/null 2>"$log.err"
status=$?
if [ -s "$log.err" ]; then
  echo "the program wrote to standard error:"
  cat "$log.err"
  status=1
fi
rm -f "$log.err"
if [ "$status" -ne 0 ]; then
  cat "$log"
else
  grep -E 'ERROR SUMMARY|definitely lost|indirectly lost|still reachable|in use at exit' "$log"
fi
exit $status
