#!/usr/bin/env bash
# Runs the fuzzers of the fuzz build (scripts/build.sh fuzz) for the given
# number of seconds each (default 20), or only those named.
#   scripts/fuzz.sh [SECONDS] [NAME...]      NAME: document_loader, details_trailer, plot, ...
# Each fuzzer starts from its seed files (tests/fuzz/seeds/NAME, written by
# make_seeds.py) and the corpus its earlier runs kept (tests/fuzz/corpus/NAME,
# not under version control). After the run the corpus is minimised: it keeps
# only the inputs that reach coverage the seeds and the other inputs do not.
# An input that makes a fuzzer fail is left in build-fuzz/fuzz/ (crash-*,
# leak-*, timeout-*), and the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true
# A small quarantine keeps the memory of freed documents from being paged in
# afresh at every input; a use after free within one input is still found.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=16"
shopt -s nullglob
status=0
found=0
for fuzzer in build-fuzz/fuzz/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  name=${name#fuzz_}
  if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then
    continue
  fi
  found=1
  seeds=tests/fuzz/seeds/$name
  corpus=tests/fuzz/corpus/$name
  mkdir -p "$corpus"
  work=$(mktemp -d)
  dirs=("$work" "$corpus")
  [ -d "$seeds" ] && dirs+=("$seeds")
  echo "== $name for ${seconds}s"
  if ! "$fuzzer" -max_total_time="$seconds" -max_len=30000 -artifact_prefix=build-fuzz/fuzz/ \
      "${dirs[@]}" >"$work.log" 2>&1; then
    status=1
  fi
  grep -E '^#[0-9]+ +(DONE|INITED)|^Done|ERROR|SUMMARY|exec/s' "$work.log" | tail -n 3
  # Minimise: the seeds first, then what the corpus and this run add to them.
  merged=$(mktemp -d)
  [ -d "$seeds" ] && cp -r "$seeds"/. "$merged"/
  "$fuzzer" -merge=1 -max_len=30000 "$merged" "$corpus" "$work" >/dev/null 2>&1 || true
  if [ -d "$seeds" ]; then
    for seed in "$seeds"/*; do
      rm -f "$merged/$(basename "$seed")"
    done
  fi
  rm -rf "$corpus"
  mv "$merged" "$corpus"
  echo "   corpus: $(ls "$corpus" | wc -l) inputs beside the seeds"
  rm -rf "$work" "$work.log"
done
[ "$found" -eq 1 ] || echo "no fuzzers built (scripts/build.sh fuzz)"
exit "$status"
