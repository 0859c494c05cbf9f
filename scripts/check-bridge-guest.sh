#!/bin/sh
# The checks that run inside the guest scripts/check-bridge.sh boots, under
# busybox, as the guest's init. Not for running anywhere else.
#
# The guest has two emulated FTDI bridges: A800c6Jg leads to the host's
# simulated instrument, LOOP0001 has TX wired to RX. Each check prints one
# line, "ok NAME: what it saw (SECONDS s)" or "FAIL NAME: why". A line
# beginning with @@ asks the host for something: "@@unplug DEVICE" (QEMU's
# device_del), "@@plug DEVICE" (the instrument comes back with a new
# simulator, the loopback bridge as it was), and last "@@end FAILURES".
#
# /data holds what the host prepared: the settings of the runs, three.wqs
# (three averages of the new document's settings) and long.wqs (four of a
# pulse train of 0.3 s), and what the simulated instrument measures first
# with them, as `wqdtool measure --device sim` took it on the host:
# reference.csv (ten averages) and reference-long.csv (four).

export PATH=/bin HOME=/tmp/home XDG_CONFIG_HOME=/tmp/config LANG=C.UTF-8
mkdir -p "$HOME" "$XDG_CONFIG_HOME" /tmp/out
cd /tmp/out || exit 1

instrument=A800c6Jg
loopback=LOOP0001
failures=0
# Each wqdtool run ends within this (seconds), whatever happens.
limit=60

# --- helpers ---

now() {
  read -r up _ </proc/uptime
  echo "$up"
}

since() {  # since START: seconds from START to now
  awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'
}

ok() {  # ok NAME TEXT START
  echo "ok $1: $2 ($(since "$3") s)"
}

fail() {  # fail NAME WHY
  echo "FAIL $1: $2"
  failures=$((failures + 1))
  # The end of the check's log, for the console the host keeps.
  [ -f "$1.log" ] && tail -n 40 "$1.log" | sed 's/^/    /'
  return 0
}

# The sysfs folder of the USB device with that serial number; empty if none.
usb_device() {
  for d in /sys/bus/usb/devices/*; do
    if [ -f "$d/serial" ] && [ "$(cat "$d/serial")" = "$1" ]; then
      echo "$d"
      return
    fi
  done
}

# /dev/ttyUSBn of the bridge with that serial number; empty if none.
tty_of() {
  d=$(usb_device "$1")
  [ -n "$d" ] || return 0
  for t in "$d"/*:1.0/ttyUSB*; do
    [ -e "$t" ] && echo "/dev/${t##*/}" && return
  done
}

# wait_for COMMAND...: until the command prints something, at most 10 s.
wait_for() {
  i=0
  while [ -z "$("$@")" ]; do
    i=$((i + 1))
    [ $i -le 200 ] || return 1
    usleep 50000
  done
}

gone() {  # gone SERIAL: prints "gone" once no device has the serial number
  [ -n "$(usb_device "$1")" ] || echo gone
}

# The value of one line of `wqdtool info`.
detail() {  # detail INFO_FILE KEY
  awk -v key="$2" '$1 == key { sub(/^[^ ]+ /, ""); print; exit }' "$1"
}

# Nothing when the document's averages equal those of the reference, from
# average FROM on (0 for the first): the values exactly, the times to 1e-12;
# else the first difference.
differences() {  # differences DOCUMENT FROM [REFERENCE]
  wqdtool export --format csv "$1" >"$1.csv" || { echo "no export"; return; }
  awk -F, -v from="$2" '
    NR == FNR { ref[FNR] = $0; next }
    FNR == 1 { n = NF - 2; next }
    {
      split(ref[FNR], r, ",")
      d = r[1] - $1
      if (d < 0) d = -d
      if (d > 1e-12 * $1) { print "time " FNR - 1 ": " $1 ", sent " r[1]; exit }
      for (k = 1; k <= n; k++) if ($(k + 1) != r[from + k + 1]) {
        print "average " k ", point " FNR - 1 ": " $(k + 1) ", sent " r[from + k + 1]; exit
      }
      rows++
    }
    END { if (rows == 0 || n < 1) print "no averages" }' "${3:-/data/reference.csv}" "$1.csv" ||
    echo "the comparison failed"
}

# The time each sequence of a run took, from the wire log: from the serial
# number read at its start (a line 'link: serial number "..."') to the last
# byte it read.
sequence_times() {  # sequence_times LOG
  awk '
    function t(s, p) { split(s, p, ":"); return p[1] * 3600 + p[2] * 60 + p[3] }
    / link: serial number "/ { if (start) printf "%.3f ", last - start; start = t($1); next }
    / \[wire\] rx / { last = t($1) }
    END { if (start) printf "%.3f", last - start }' "$1"
}

# The messages of a run (standard error without the log's lines).
messages() {
  grep -v '^[0-9][0-9]:[0-9][0-9]:[0-9][0-9]\.[0-9]* \[' "$1"
}

# --- checks ---

check_devices() {  # check_devices NAME TTYS: "none" or "both"
  start=$(now)
  out=$(timeout $limit wqdtool devices 2>&1) || { fail "$1" "exit $?: $out"; return; }
  driver='no kernel driver'
  [ "$2" = both ] && driver='kernel driver attached (ftdi_sio)'
  for serial in $instrument $loopback; do
    echo "$out" | grep -q "^FTDI bridge [01]: serial $serial, \"QEMU USB SERIAL\", $driver\$" ||
      { fail "$1" "no line for the bridge $serial ($driver): $out"; return; }
    if [ "$2" = both ]; then
      echo "$out" | grep -q "^serial tty $(tty_of $serial): serial $serial, \"QEMU USB SERIAL\"" ||
        { fail "$1" "no line for the tty of $serial: $out"; return; }
    fi
  done
  if [ "$2" = none ]; then
    echo "$out" | grep -q '^no serial tty with a USB device found$' ||
      { fail "$1" "a tty listed without ftdi_sio: $out"; return; }
  fi
  ok "$1" "$(echo "$out" | grep -c .) lines, both bridges by serial number, $driver" "$start"
}

check_unknown_serial() {
  start=$(now)
  if timeout $limit wqdtool measure --device ftdi:NOSUCH01 -o nosuch.wqd 2>nosuch.err; then
    fail "$1" "a bridge that is not there was opened"
    return
  fi
  grep -q "No FTDI USB bridge with the serial number NOSUCH01 is attached (attached: .*$instrument" nosuch.err ||
    { fail "$1" "$(cat nosuch.err)"; return; }
  ok "$1" "refused, naming the attached bridges" "$start"
}

# A run of three averages through DEVICE, as the simulator sent them from
# average FROM of the reference on, with the bridge's serial number and the
# revision it tells.
check_measure() {  # check_measure NAME DEVICE FROM
  start=$(now)
  WQD_LOG=wire timeout $limit wqdtool measure --device "$2" --settings /data/three.wqs \
    -o "$1.wqd" 2>"$1.log"
  status=$?
  ran=$(since "$start")
  [ $status = 0 ] || { fail "$1" "exit status $status: $(messages "$1.log" | tail -n 3)"; return; }
  wqdtool info "$1.wqd" >"$1.info"
  for expected in "run.device \"$2\"" "run.serial_number \"$instrument\"" "run.revision 1" \
    'run.outcome "completed"' "run.averages_done 3"; do
    grep -qx "$expected" "$1.info" || { fail "$1" "the details lack $expected"; return; }
  done
  differ=$(differences "$1.wqd" "$3")
  [ -z "$differ" ] || { fail "$1" "not what the simulator sent: $differ"; return; }
  ok "$1" "3 averages as the simulator sent them, serial $instrument, revision 1; run ${ran} s, sequences $(sequence_times "$1.log") s" "$start"
}

check_selftest() {  # check_selftest NAME DEVICE
  start=$(now)
  out=$(timeout $limit wqdtool selftest --device "$2" --loopback 2>&1) || { fail "$1" "$out"; return; }
  echo "$out" | grep -q ": 4096 bytes sent, 0 changed, 0 lost$" || { fail "$1" "$out"; return; }
  ok "$1" "4096 bytes back unchanged, $(echo "$out" | sed -n 's/^round trip per byte: //p')" "$start"
}

# Asks the host to unplug DEVICE while the process PID runs, and waits for
# the process: false, once said why, unless it exited with 1 and the bridge
# SERIAL went. $ended is when it exited.
unplug_while() {  # unplug_while NAME DEVICE SERIAL PID
  echo "@@unplug $2"
  wait "$4"
  status=$?
  ended=$(now)
  wait_for gone "$3" || { fail "$1" "the bridge is still there"; return 1; }
  [ $status = 1 ] || { fail "$1" "exit status $status, not 1"; return 1; }
}

# Seconds from the kernel's last USB disconnect to $ended (the kernel's
# clock and the uptime may differ by a hundredth).
unplug_to_exit() {
  disconnected=$(dmesg | sed -n 's/^\[ *\([0-9.]*\)\] usb [0-9-]*: USB disconnect.*/\1/p' | tail -n 1)
  awk -v a="$disconnected" -v b="$ended" 'BEGIN { d = b - a; printf "%.2f", d < 0 ? 0 : d }'
}

# A run of four averages through DEVICE; the bridge is unplugged once the
# second sequence has begun, while its train runs. The run ends with the
# message and keeps the averages done as the simulator sent them (a new
# simulator: from average 0).
check_unplugged_run() {  # check_unplugged_run NAME DEVICE
  start=$(now)
  WQD_LOG=debug timeout $limit wqdtool measure --device "$2" --settings /data/long.wqs \
    -o "$1.wqd" 2>"$1.log" &
  run=$!
  wait_for sh -c "[ \$(grep -c ' link: serial number \"' $1.log) -ge 2 ] && echo begun" ||
    { fail "$1" "the second sequence did not begin"; kill $run; return; }
  unplug_while "$1" instrument $instrument $run || return
  wqdtool info "$1.wqd" >"$1.info" || { fail "$1" "no document kept"; return; }
  done=$(detail "$1.info" run.averages_done)
  said=$(messages "$1.log" | tail -n 1)
  expected="The bridge $instrument was unplugged. The run was stopped after $done of 4 averages."
  [ "$said" = "$expected" ] || { fail "$1" "said \"$said\""; return; }
  [ "$(detail "$1.info" run.outcome)" = '"failed"' ] || { fail "$1" "the outcome is not failed"; return; }
  [ "$done" -ge 1 ] && [ "$done" -lt 4 ] || { fail "$1" "$done averages kept"; return; }
  differ=$(differences "$1.wqd" 0 /data/reference-long.csv)
  [ -z "$differ" ] || { fail "$1" "kept averages not what the simulator sent: $differ"; return; }
  ok "$1" "\"$said\", exit 1, $done kept as sent; unplug to exit $(unplug_to_exit) s" "$start"
}

# The self-test through DEVICE, its bridge unplugged a second after it began.
check_unplugged_selftest() {  # check_unplugged_selftest NAME DEVICE
  start=$(now)
  timeout $limit wqdtool selftest --device "$2" --loopback --bytes 1000000 >"$1.out" 2>"$1.err" &
  test=$!
  sleep 1
  unplug_while "$1" loopback $loopback $test || return
  said=$(messages "$1.err" | tail -n 1)
  echo "$said" | grep -q "^The bridge $loopback was unplugged. The check stopped at byte [0-9]*\.$" ||
    { fail "$1" "said \"$said\""; return; }
  ok "$1" "\"$said\", exit 1; unplug to exit $(unplug_to_exit) s" "$start"
}

# Asks the host to plug DEVICE in and waits for its bridge and its tty.
plug() {  # plug DEVICE SERIAL
  echo "@@plug $1"
  wait_for tty_of "$2" || fail "plug $1" "the bridge $2 did not come back with its tty"
}

# --- the run ---

booted=$(now)
if wait_for usb_device $instrument && wait_for usb_device $loopback; then
  ok guest "booted in $booted s, both bridges enumerated" "$booted"
else
  fail guest "not both bridges enumerated: $(cat /sys/bus/usb/devices/*/serial 2>/dev/null)"
fi

check_devices devices-without-ftdi_sio none
check_unknown_serial measure-ftdi-unknown-serial
check_measure measure-ftdi ftdi 0
check_measure measure-ftdi-serial "ftdi:$instrument" 3

insmod /lib/modules/ftdi_sio.ko
wait_for tty_of $instrument && wait_for tty_of $loopback || fail ftdi_sio "no ttys"
check_devices devices-with-ftdi_sio both
check_measure measure-tty "tty:$(tty_of $instrument)" 6
check_selftest selftest-ftdi "ftdi:$loopback"
wait_for tty_of $loopback || fail selftest-ftdi "the kernel's driver did not come back"
check_selftest selftest-tty "tty:$(tty_of $loopback)"

# The runs that lose the bridge each begin with a new simulator.
echo "@@unplug instrument"
wait_for gone $instrument || fail unplug "the bridge stayed"
plug instrument $instrument
check_unplugged_run unplug-ftdi "ftdi:$instrument"
plug instrument $instrument
check_unplugged_run unplug-tty "tty:$(tty_of $instrument)"

check_unplugged_selftest unplug-selftest-ftdi "ftdi:$loopback"
plug loopback $loopback
check_unplugged_selftest unplug-selftest-tty "tty:$(tty_of $loopback)"

echo "@@end $failures"
