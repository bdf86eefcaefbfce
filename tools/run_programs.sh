#!/usr/bin/env bash
# Builds gap_replay and rope_replay in Release and runs each once, printing only what the
# programs print (nothing, when they succeed) and each one's exit status.
set -u
cd "$(dirname "$0")/.."
# What the build needs and the machine lacks is installed first.
. tools/set_up.sh programs || exit 1
if ! log=$(cmake --workflow --preset programs 2>&1); then
  printf '%s\n' "$log" >&2
  echo "build failed" >&2
  exit 1
fi
worst=0
for program in gap/gap_replay rope/rope_replay; do
  "build/programs/$program"
  status=$?
  echo "$(basename "$program"): exit status $status"
  [ "$status" -gt "$worst" ] && worst=$status
done
exit "$worst"
