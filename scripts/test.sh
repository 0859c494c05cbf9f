#!/usr/bin/env bash
# Installs what is needed, checks the layering and the format, builds the
# normal and the sanitizer trees and runs every test in both, makes and checks
# the Debian package from the normal tree, builds the ThreadSanitizer tree and
# runs its tests (those labelled tsan), then builds the fuzzers and gives each
# a short run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/check-layers.sh
bash scripts/check-format.sh

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

jobs=$(nproc)
bash scripts/build.sh normal
ctest --test-dir build --output-on-failure -j "$jobs"
bash scripts/check-package.sh build

bash scripts/build.sh sanitize
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

bash scripts/build.sh tsan
ctest --test-dir build-tsan -L tsan --output-on-failure -j "$jobs"

bash scripts/build.sh fuzz
bash scripts/fuzz.sh 20
