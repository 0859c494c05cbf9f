#!/usr/bin/env bash
# Installs what is needed, checks the layering, the format and the documents,
# builds the normal and the sanitizer trees and runs every test in both,
# follows the README's Install section (a Release tree and its Debian
# package) and checks the package, runs that Release wqdtool on emulated
# FTDI bridges in a QEMU guest (scripts/check-bridge.sh), builds the
# ThreadSanitizer tree and runs its tests (those labelled tsan), then builds
# the fuzzers and gives each a short run. Each stage prints how long it took.
# WQD_JOBS sets how many compile and test jobs run at once (default: one per
# core).
set -euo pipefail
cd "$(dirname "$0")/.."
stage() {  # stage NAME COMMAND...: runs the command and prints its time
  local name=$1 start=$SECONDS
  shift
  "$@"
  echo "stage $name: $((SECONDS - start)) s"
}

stage deps bash scripts/install-deps.sh
stage checks bash -c 'bash scripts/check-layers.sh && bash scripts/check-format.sh && bash scripts/check-docs.sh'

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

jobs=${WQD_JOBS:-$(nproc)}
stage build bash scripts/build.sh normal
stage tests ctest --test-dir build --output-on-failure -j "$jobs"

stage install bash scripts/check-install.sh
stage bridge bash scripts/check-bridge.sh

stage build-sanitize bash scripts/build.sh sanitize
stage tests-sanitize ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

stage build-tsan bash scripts/build.sh tsan
stage tests-tsan ctest --test-dir build-tsan -L tsan --output-on-failure -j "$jobs"

stage build-fuzz bash scripts/build.sh fuzz
stage fuzz bash scripts/fuzz.sh 20
