#!/usr/bin/env bash
# Checks the program on an FTDI chip it did not write: a small Linux guest
# under QEMU, with the kernel's own USB stack, libusb, libftdi and ftdi_sio,
# and two of QEMU's emulated FTDI bridges on an emulated xHCI controller. The
# bridge A800c6Jg leads to `wqdtool simulate` on the host; LOOP0001 has TX
# wired to RX (a pseudo-terminal that echoes). In the guest the Release
# wqdtool lists the bridges, measures through ftdi, ftdi:SERIAL and
# tty:/dev/ttyUSBn, runs the loopback self-test through both paths, and
# loses the bridge in the middle of a run and of a self-test on each path
# (QEMU's device_del); scripts/check-bridge-guest.sh has the checks.
#
# Prints one line per check with its timings and exits 1 on any failure; the
# guest is given four minutes (it takes well under one), its preparation
# some seconds once the Release tree is built. Software emulation (TCG)
# unless KVM boots the guest; WQD_GUEST_ACCEL=tcg or kvm chooses. The Debian
# kernel is taken with `apt-get download` and unpacked (not installed) into
# ~/.cache/wqd/guest (WQD_GUEST_CACHE), once. The Release tree is the one
# scripts/check-install.sh builds (build-release/).
#
# The guest asks for what only the host can do on lines of its console
# ("@@unplug DEVICE", "@@plug DEVICE"); follow_guest does it.
set -euo pipefail
cd "$(dirname "$0")/.."

readonly instrument=A800c6Jg loopback=LOOP0001
readonly limit_s=240  # the guest's checks end within this, from its start
started=$SECONDS
cache=${WQD_GUEST_CACHE:-${XDG_CACHE_HOME:-${HOME:-/root}/.cache}/wqd/guest}
work=$(mktemp -d)
pids=()

say() { echo "check-bridge: $*"; }

cleanup() {
  local status=$?
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  if [ $status -eq 0 ]; then
    rm -rf "$work"
  else
    say "the guest's console, QEMU's and the simulators' output are in $work"
  fi
}
trap cleanup EXIT

# --- what the guest needs ---

# The Release wqdtool, built as the README's Install section builds it.
build_wqdtool() {
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build-release --target wqdtool >/dev/null
}

# The kernel image and the modules the guest loads, from Debian's current
# kernel package, unpacked into the cache once.
guest_kernel() {
  local package
  package=$(apt-cache depends linux-image-amd64 | awk '/Depends: linux-image-[0-9]/ { print $2; exit }')
  [ -n "$package" ] || { say "apt knows no linux-image-amd64 (run apt-get update)"; exit 1; }
  kernel=$cache/$package
  [ -f "$kernel/vmlinuz" ] && return
  local unpack=$work/kernel
  mkdir -p "$unpack"
  (cd "$unpack" && apt-get download -q "$package" >/dev/null 2>&1) ||
    { say "apt-get download $package failed"; exit 1; }
  dpkg-deb -x "$unpack"/*.deb "$unpack/root"
  mkdir -p "$kernel.part/modules"
  cp "$unpack"/root/boot/vmlinuz-* "$kernel.part/vmlinuz"
  find "$unpack/root/lib/modules" -name '*.ko' \
    \( -path '*/usb/common/*' -o -path '*/usb/core/*' -o -path '*/usb/host/xhci-*' \
    -o -path '*/usb/serial/usbserial.ko' -o -path '*/usb/serial/ftdi_sio.ko' \) \
    -exec cp {} "$kernel.part/modules/" \;
  rm -rf "$kernel" && mv "$kernel.part" "$kernel"
  rm -rf "$unpack"
}

# The modules that name, and those they depend on first, in loading order.
module_order() {  # module_order NAME...
  local name
  for name in "$@"; do
    local needs
    needs=$(strings -a "$kernel/modules/$name.ko" | sed -n 's/^depends=//p' | tr ',' ' ')
    # shellcheck disable=SC2086
    [ -z "$needs" ] || module_order $needs
    echo "$name"
  done | awk '!seen[$0]++'
}

# A settings file of the new document's settings, but for the values given
# as lines of the profile: $work/NAME.wqs.
settings_file() {  # settings_file NAME PROFILE_LINE...
  local name=$1 profile=$work/profile-$1
  shift
  mkdir -p "$profile/Local AppWizard-Generated Applications"
  printf '[Settings]\n' >"$profile/Local AppWizard-Generated Applications/WQD.ini"
  printf '%s\n' "$@" >>"$profile/Local AppWizard-Generated Applications/WQD.ini"
  XDG_CONFIG_HOME=$profile "$wqdtool" new "$work/$name.wqd"
  "$wqdtool" settings "$work/$name.wqd" "$work/$name.wqs"
}

# What the simulated instrument measures first with those settings, as
# `wqdtool measure --device sim` takes it: $work/NAME.csv.
reference() {  # reference NAME SETTINGS
  XDG_CONFIG_HOME=$work/profile-$2 "$wqdtool" measure --device sim --quiet \
    --settings "$work/$2.wqs" -o "$work/$1.wqd"
  "$wqdtool" export --format csv "$work/$1.wqd" >"$work/$1.csv"
}

# An initramfs of busybox, the modules, wqdtool with the libraries it links,
# the data and the checks, uncompressed.
make_initramfs() {  # make_initramfs OUT.cpio INIT_COMMAND...
  local out=$1 root=$work/initramfs
  shift
  rm -rf "$root"
  mkdir -p "$root"/{bin,dev,proc,sys,tmp,data,lib/modules}
  cp /bin/busybox "$root/bin/"
  cp "$kernel"/modules/*.ko "$root/lib/modules/"
  {
    echo '#!/bin/busybox sh'
    echo '/bin/busybox --install -s /bin'
    echo 'mount -t proc proc /proc; mount -t sysfs sys /sys; mount -t devtmpfs dev /dev'
    for module in $(module_order xhci-pci usbserial); do
      echo "insmod /lib/modules/$module.ko"
    done
    printf '%s\n' "$@"
    echo 'poweroff -f'
  } >"$root/init"
  chmod +x "$root/init"
  if [ -n "${with_wqdtool:-}" ]; then
    cp "$wqdtool" "$root/bin/wqdtool"
    local lib
    for lib in $(ldd "$wqdtool" | grep -o '/[^ ]*'); do
      mkdir -p "$root$(dirname "$lib")"
      cp -L "$lib" "$root$lib"
    done
    cp scripts/check-bridge-guest.sh "$root/checks.sh"
    cp "$work"/three.wqs "$work"/long.wqs "$work"/reference*.csv "$root/data/"
  fi
  (cd "$root" && find . | busybox cpio -o -H newc 2>/dev/null) >"$out"
}

# --- the guest ---

# Starts QEMU in the background; its console goes to $work/NAME.console.
start_qemu() {  # start_qemu NAME ACCEL INITRAMFS QEMU_ARGS...
  local name=$1 accel=$2 initramfs=$3
  shift 3
  qemu-system-x86_64 -accel "$accel" -m 1024 -smp 2 -display none -no-reboot -nic none \
    -kernel "$kernel/vmlinuz" -initrd "$initramfs" -append "console=ttyS0 quiet loglevel=3 panic=-1" \
    -serial "file:$work/$name.console" "$@" >"$work/$name.qemu" 2>&1 &
  qemu=$!
  pids+=("$qemu")
}

# True when the file holds a line matching the pattern within the seconds.
wait_for_line() {  # wait_for_line FILE PATTERN SECONDS
  local until=$((SECONDS + $3))
  until grep -q "$2" "$1" 2>/dev/null; do
    [ $SECONDS -lt "$until" ] || return 1
    sleep 0.05
  done
}

# KVM where it boots a guest within a few seconds, else software emulation:
# start_kvm_probe boots a guest that only says so, in the background, and
# choose_accel waits for it.
start_kvm_probe() {
  probe=
  case ${WQD_GUEST_ACCEL:-auto} in
    tcg | kvm) return ;;
  esac
  [ -r /dev/kvm ] && [ -w /dev/kvm ] || return 0
  make_initramfs "$work/probe.cpio" 'echo @@booted'
  start_qemu probe kvm "$work/probe.cpio"
  probe=$qemu
  probe_until=$((SECONDS + 8))
}

choose_accel() {
  case ${WQD_GUEST_ACCEL:-auto} in
    tcg | kvm)
      accel=$WQD_GUEST_ACCEL
      return
      ;;
  esac
  accel=tcg
  [ -n "$probe" ] || return 0
  if wait_for_line "$work/probe.console" '@@booted' $((probe_until - SECONDS)); then
    accel=kvm
  fi
  kill "$probe" 2>/dev/null || true
  wait "$probe" 2>/dev/null || true
}

monitor() {  # monitor COMMAND: one command to QEMU's monitor
  printf '%s\n' "$1" >"$work/monitor.in"
}

# A new simulator; its terminal is $simulator_tty.
start_simulator() {
  simulators=$((${simulators:-0} + 1))
  local out=$work/simulator-$simulators
  "$wqdtool" simulate --strict --serial "$instrument" >"$out.tty" 2>"$out.err" &
  simulator=$!
  pids+=("$simulator")
  wait_for_line "$out.tty" '^/dev/' 5 || { say "the simulator did not start"; exit 1; }
  simulator_tty=$(head -n 1 "$out.tty")
}

unplug() {  # unplug DEVICE
  monitor "device_del $1"
}

# The instrument comes back on a new simulator; the loopback bridge on its
# echoing terminal.
plug() {  # plug DEVICE
  case $1 in
    instrument)
      monitor "chardev-remove sim$simulators"
      kill "$simulator" 2>/dev/null || true
      start_simulator
      monitor "chardev-add serial,id=sim$simulators,path=$simulator_tty"
      monitor "device_add usb-serial,id=instrument,bus=xhci.0,chardev=sim$simulators,serial=$instrument"
      ;;
    loopback)
      monitor "device_add usb-serial,id=loopback,bus=xhci.0,chardev=loop,serial=$loopback"
      ;;
  esac
}

# Holds the loopback bridge's terminal open, raw, echoing every byte back to
# QEMU, and reads what it echoed so that the echo never stalls.
wire_loopback() {
  wait_for_line "$work/guest.qemu" 'char device redirected to /dev/pts/[0-9]* (label loop)' 10 ||
    { say "QEMU made no terminal for the loopback bridge"; exit 1; }
  local tty
  tty=$(grep -o '/dev/pts/[0-9]* (label loop)' "$work/guest.qemu" | cut -d' ' -f1)
  (exec 3<>"$tty" && stty -F "$tty" raw -iexten echo -echoctl -echoke && exec cat <&3 >/dev/null) &
  pids+=($!)
}

# Follows the guest's console: shows its check lines and does what it asks,
# until it ends or the time is up. The number of failed checks.
follow_guest() {
  local line failed=0 checks=0 ended= until=$((SECONDS + limit_s))
  exec {console}< <(tail -n +1 -F "$work/guest.console" 2>/dev/null)
  pids+=($!)
  while [ $SECONDS -lt $until ] && IFS= read -r -t $((until - SECONDS)) line <&"$console"; do
    line=${line%$'\r'}
    case $line in
      "ok "* | "FAIL "*)
        checks=$((checks + 1))
        [[ $line == FAIL* ]] && failed=$((failed + 1))
        say "$line"
        ;;
      "@@unplug "*) unplug "${line#@@unplug }" ;;
      "@@plug "*) plug "${line#@@plug }" ;;
      "@@end "*)
        ended=yes
        break
        ;;
    esac
  done
  exec {console}<&-
  if [ -z "$ended" ]; then
    say "FAIL the guest did not finish within ${limit_s} s"
    failed=$((failed + 1))
  fi
  # The simulators are strict: a byte the protocol does not allow is reported.
  checks=$((checks + 1))
  if grep -q 'protocol error' "$work"/simulator-*.err; then
    say "FAIL simulators: $(grep -h 'protocol error' "$work"/simulator-*.err | head -n 1)"
    failed=$((failed + 1))
  else
    say "ok simulators: each of the $simulators took every byte as the protocol has it"
  fi
  say "$checks checks, $failed failed"
  return $((failed > 0))
}

# --- the run ---

for tool in qemu-system-x86_64 busybox apt-get dpkg-deb strings; do
  command -v "$tool" >/dev/null || { say "$tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done

step=$SECONDS
build_wqdtool
wqdtool=$PWD/build-release/tools/wqdtool
guest_kernel
start_kvm_probe
# The runs: three averages of the new document's settings; four of a pulse
# train of 0.3 s, long enough for an unplug to fall inside one.
settings_file three 'Number%20of%20averages=3'
settings_file long 'Number%20of%20averages=4' 'Pulse%20separation%20maximum=200000'
settings_file ten 'Number%20of%20averages=10'
reference reference ten &
short=$!
reference reference-long long &
long=$!
wait $short && wait $long || { say "the simulator's reference runs failed"; exit 1; }
with_wqdtool=yes make_initramfs "$work/guest.cpio" 'sh /checks.sh'
choose_accel
say "prepared in $((SECONDS - step)) s: $(basename "$kernel"), $accel, initramfs $(($(stat -c %s "$work/guest.cpio") / 1048576)) MiB"

# The loopback bridge is plugged in first: the USB library lists the bridge
# plugged in last first, and `ftdi` opens the first one it lists.
step=$SECONDS
mkfifo "$work/monitor.in" "$work/monitor.out"
cat "$work/monitor.out" >"$work/monitor.log" &
pids+=($!)
start_simulator
start_qemu guest "$accel" "$work/guest.cpio" \
  -chardev "pipe,id=monitor,path=$work/monitor" -mon chardev=monitor,mode=readline \
  -device qemu-xhci,id=xhci \
  -chardev pty,id=loop \
  -device "usb-serial,id=loopback,bus=xhci.0,chardev=loop,serial=$loopback" \
  -chardev "serial,id=sim1,path=$simulator_tty" \
  -device "usb-serial,id=instrument,bus=xhci.0,chardev=sim1,serial=$instrument"
wire_loopback
status=0
follow_guest || status=1
say "guest ran in $((SECONDS - step)) s; total $((SECONDS - started)) s"
exit $status
