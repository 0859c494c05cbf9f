#!/usr/bin/env bash
# Installs every Debian package that building, running and testing WQD needs.
# Safe to run again: packages already present are left as they are.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libqt6svg6-dev libgl-dev
  libftdi1-dev libusb-1.0-0-dev
  libeigen3-dev nlohmann-json3-dev libboost-math-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  libqcustomplot-dev
  xvfb xauth imagemagick xdotool fonts-dejavu-core poppler-utils
  libspdlog-dev
  python3-numpy python3-pandas
  libhdf5-dev python3-dev pybind11-dev python3-pybind11 python3-pytest python3-h5py python3-xarray
  python3-markdown-it
  dpkg-dev help2man desktop-file-utils appstream lintian
  qemu-system-x86 busybox-static
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
