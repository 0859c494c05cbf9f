#!/usr/bin/env bash
# Makes the Debian package from a built tree, unpacks it into a throwaway root
# and checks what a user would get: the installed wqdtool runs, Debian's
# python3 imports the module wqd from it, the desktop entry and the AppStream
# metainfo pass their validators, the manual pages, the copyright file, the
# changelog and the udev rule are in place, Depends was filled in, and
# lintian finds no error (its warnings are printed).
#   scripts/check-package.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

rm -rf "$build/package"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/package/wqd_*.deb)
echo "package: $deb"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

fail() {
  echo "check-package: $*" >&2
  exit 1
}

depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *libqt6widgets6* && $depends == *libftdi1* ]] || fail "Depends lacks the libraries: $depends"
dpkg-deb -I "$deb" postinst | grep -q 'udevadm control --reload' || fail "postinst does not reload udev"

for file in usr/bin/wqd usr/bin/wqdtool usr/share/man/man1/wqdtool.1.gz \
            usr/share/man/man1/wqd.1.gz usr/share/doc/wqd/copyright usr/share/doc/wqd/changelog.gz \
            usr/share/mime/packages/org.wqd.WQD.xml \
            usr/share/icons/hicolor/scalable/apps/org.wqd.WQD.svg \
            usr/share/icons/hicolor/48x48/apps/org.wqd.WQD.png \
            usr/share/icons/hicolor/256x256/apps/org.wqd.WQD.png; do
  [[ -e $root/$file ]] || fail "missing /$file"
done

# udev's rules folder is /lib/udev or /usr/lib/udev, as udev.pc says.
compgen -G "$root/*lib/udev/rules.d/70-wqd-ftdi.rules" >/dev/null ||
  compgen -G "$root/usr/lib/udev/rules.d/70-wqd-ftdi.rules" >/dev/null || fail "missing the udev rule"

# The installed programs run from the unpacked tree, with a profile of their own.
export XDG_CONFIG_HOME=$root/config
# (The whole help first: grep -q stops reading at its match, which would end
# wqdtool with SIGPIPE and fail the pipe.)
help=$("$root/usr/bin/wqdtool" --help)
grep -q '^Usage: wqdtool' <<<"$help" || fail "wqdtool --help"
"$root/usr/bin/wqdtool" new "$root/new.wqd"
[[ $(head -c 4 "$root/new.wqd" | od -An -tx1 | tr -d ' \n') == 7178ad41 ]] ||
  fail "wqdtool new wrote no document"

# The Python module, imported from the unpacked package by Debian's python3.
module=$root/usr/lib/python3/dist-packages/wqd
compgen -G "$module/_core.cpython-*.so" >/dev/null || fail "missing the Python module in /usr/lib/python3/dist-packages/wqd"
PYTHONPATH=$root/usr/lib/python3/dist-packages /usr/bin/python3 - "$root" <<'PY' || fail "the Python module does not work from the package"
import sys
import wqd
assert wqd.__file__.startswith(sys.argv[1]), wqd.__file__
doc = wqd.open(sys.argv[1] + "/new.wqd")
assert doc.settings["actinic_amplitude"] == 500 and len(doc.time_us) == 0, doc.settings
assert "wqd.FileError" in wqd.__doc__
PY

desktop-file-validate "$root/usr/share/applications/org.wqd.WQD.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.wqd.WQD.metainfo.xml"
# Errors fail the check; warnings and the rest are shown. lintian warns
# that it runs as root when it does (CI); that line says nothing of the package.
lintian_output=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v '^running with root privileges' || true)
[[ -z $lintian_output ]] || printf 'lintian:\n%s\n' "$lintian_output"
if grep -q '^E: ' <<<"$lintian_output"; then
  fail "lintian reports errors"
fi
echo "package: ok"
