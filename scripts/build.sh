#!/usr/bin/env bash
# Configures and builds one of the project's build trees.
#   scripts/build.sh [normal|sanitize|fuzz|tsan] [TARGET...]
# normal:   g++, optimised with debug information, in build/
# sanitize: clang with AddressSanitizer and UndefinedBehaviorSanitizer, for
#           debugging, in build-sanitize/
# fuzz:     the libFuzzer targets (all of them when no TARGET is given), clang
#           with both sanitizers, optimised with debug information, in
#           build-fuzz/
# tsan:     ThreadSanitizer, clang, optimised with debug information, in
#           build-tsan/: the test programs labelled tsan and wqdtool (all of
#           them when no TARGET is given)
# WQD_JOBS sets how many compile jobs run at once (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-normal}
shift || true
targets=()
for target in "$@"; do
  targets+=(--target "$target")
done
jobs=${WQD_JOBS:-$(nproc)}
# ccache (when installed) shares its cache between clones of the project.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
case "$kind" in
  normal)
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ \
      -DBUILD_TESTING=ON -DWQD_BENCHMARKS=ON -DWQD_WERROR=ON >/dev/null
    cmake --build build -j "$jobs" "${targets[@]}"
    ;;
  sanitize)
    cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
      -DWQD_SANITIZE=ON -DWQD_FUZZ=OFF -DBUILD_TESTING=ON -DWQD_BENCHMARKS=OFF -DWQD_WERROR=ON >/dev/null
    cmake --build build-sanitize -j "$jobs" "${targets[@]}"
    ;;
  fuzz)
    cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
      -DWQD_SANITIZE=ON -DWQD_FUZZ=ON -DBUILD_TESTING=ON -DWQD_BENCHMARKS=OFF -DWQD_WERROR=ON >/dev/null
    [ ${#targets[@]} -gt 0 ] || targets=(--target wqd_fuzzers)
    cmake --build build-fuzz -j "$jobs" "${targets[@]}"
    ;;
  tsan)
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
      -DWQD_TSAN=ON -DWQD_FUZZ=OFF -DBUILD_TESTING=ON -DWQD_BENCHMARKS=OFF -DWQD_WERROR=ON >/dev/null
    [ ${#targets[@]} -gt 0 ] || targets=(--target wqd_tsan_tests)
    cmake --build build-tsan -j "$jobs" "${targets[@]}"
    ;;
  *)
    echo "usage: scripts/build.sh [normal|sanitize|fuzz|tsan] [TARGET...]" >&2
    exit 2
    ;;
esac
