#!/usr/bin/env bash
# Runs the README's Install section as a packager would, command for
# command (all but the final `sudo apt install`, which would change this
# machine), then checks the package it made. The commands are read from the
# README itself, so the check follows whatever the README tells.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t commands < <(awk '/^## Install/ { on = 1; next } /^## / { on = 0 }
  on && /^    / { sub(/^    /, ""); print }' README.md | grep -v '^sudo apt install')
[ ${#commands[@]} -gt 0 ] || { echo "check-install: the README has no Install commands" >&2; exit 1; }

# ccache (when installed) shares its cache between clones of the project.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
for command in "${commands[@]}"; do
  echo "install: $command"
  bash -c "$command" >/dev/null
done
bash scripts/check-package.sh build-release
