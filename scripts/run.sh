#!/usr/bin/env bash
# Installs what is needed, builds the program and starts it on the simulated
# instrument. Extra arguments go to the program (for example a .wqd file).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh normal wqd
export WQD_DEVICE=${WQD_DEVICE:-sim}
exec build/app/wqd "$@"
