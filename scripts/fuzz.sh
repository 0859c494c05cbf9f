#!/usr/bin/env bash
# Runs every fuzzer of the sanitizer build for the given number of seconds
# each (default 20), starting from the checked-in seed files.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shopt -s nullglob
found=0
for fuzzer in build-sanitize/fuzz/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  found=1
  name=$(basename "$fuzzer")
  corpus=$(mktemp -d)
  seeds=tests/fuzz/seeds/${name#fuzz_}
  [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
  echo "== $name for ${seconds}s"
  "$fuzzer" -max_total_time="$seconds" -max_len=30000 "$corpus" 2>&1 | tail -n 3
  rm -rf "$corpus"
done
[ "$found" -eq 1 ] || echo "no fuzzers built"
