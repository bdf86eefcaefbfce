#!/usr/bin/env bash
# run_fuzzers.sh SECONDS: builds the libFuzzer targets (the fuzz preset, into build/fuzz) and runs
# each for SECONDS on a copy of its seed corpus in fuzz/corpus/<target>/ (the repository is not
# written). Fails when any target finds a crash, a timeout, a leak or an out-of-memory input;
# the input is then printed in base64, to reproduce with build/fuzz/fuzz/<target> FILE.
set -euo pipefail
seconds=${1:?usage: fuzz/run_fuzzers.sh SECONDS}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

log=$(mktemp)
if ! cmake --workflow --preset fuzz >"$log" 2>&1; then
  cat "$log"
  echo "fuzz: building the fuzz targets failed"
  exit 1
fi
rm -f "$log"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=()
for target in gap_insert_fuzzer rope_insert_fuzzer trace_file_fuzzer; do
  mkdir -p "$work/$target/corpus" "$work/$target/artifacts"
  cp "fuzz/corpus/$target/"* "$work/$target/corpus/"
  options=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1
           -artifact_prefix="$work/$target/artifacts/")
  case $target in
    trace_file_fuzzer) options+=(-max_len=16384 -dict=fuzz/trace_file.dict) ;;
    *) options+=(-max_len=4096) ;;
  esac
  if "build/fuzz/fuzz/$target" "${options[@]}" "$work/$target/corpus" >"$work/$target/log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target/log")
    files=$(find "$work/$target/corpus" -type f | wc -l)
    echo "fuzz: $target: no fault in $runs runs over $seconds s (corpus grew to $files inputs)"
  else
    tail -n 60 "$work/$target/log"
    for input in "$work/$target/artifacts/"*; do
      [ -f "$input" ] || continue
      echo "fuzz: $target: input $(basename "$input") in base64:"
      base64 "$input"
    done
    echo "fuzz: $target: FAILED"
    failed+=("$target")
  fi
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzz: faults found by: ${failed[*]}"
  exit 1
fi
