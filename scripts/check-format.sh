#!/usr/bin/env bash
# Checks that every C++ source and header follows .clang-format; prints the
# places that do not and exits 1 when there is one.
#   scripts/check-format.sh [ROOT]   (default: the project folder)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
mapfile -t files < <(find . -path ./build -prune -o -path './build-*' -prune -o \
                       \( -name '*.cpp' -o -name '*.h' \) -print | sort)
if clang-format --dry-run --Werror "${files[@]}"; then
  echo "format: ok (${#files[@]} files)"
else
  echo "format: the files above differ from .clang-format (clang-format -i FILE mends them)"
  exit 1
fi
