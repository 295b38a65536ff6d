#!/usr/bin/env bash
# The program started where no display can be opened, or with too little of
# the process's limits to run: exit status 1 and one line on stderr naming the
# display asked for or the limit, nothing on stdout, no core dump.
#   no_display.sh GAME
set -uo pipefail

game=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A display number no server answers on.
n=93
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done

failures=0
# expect NAME LINE VAR=VALUE...: runs the game with only those of the display
# variables set.
expect() {
  local name=$1 line=$2
  shift 2
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE "$@" \
    timeout 60 "$game" >"$tmp/out" 2>"$tmp/err"
  local status=$? err out
  err=$(cat "$tmp/err")
  out=$(cat "$tmp/out")
  if [ "$status" -eq 1 ] && [ "$err" = "$line" ] && [ -z "$out" ]; then
    echo "ok: $name"
    return
  fi
  failures=$((failures + 1))
  echo "FAIL: $name: exit status $status (expected 1)"
  echo "  expected on stderr: $line"
  sed 's/^/  stderr | /' "$tmp/err"
  sed 's/^/  stdout | /' "$tmp/out"
}

expect "no display set" \
  "pennavel: cannot open a display (DISPLAY not set, WAYLAND_DISPLAY not set)"
expect "DISPLAY names a dead X server" \
  "pennavel: cannot open a display (DISPLAY=:$n, WAYLAND_DISPLAY not set)" DISPLAY=":$n"
expect "a dead X server on the xcb platform" \
  "pennavel: cannot open a display (DISPLAY=:$n, WAYLAND_DISPLAY not set, QT_QPA_PLATFORM=xcb)" \
  DISPLAY=":$n" QT_QPA_PLATFORM=xcb
expect "a Wayland display with no compositor" \
  "pennavel: cannot open a display (DISPLAY not set, WAYLAND_DISPLAY=pennavel-none, QT_QPA_PLATFORM=wayland)" \
  WAYLAND_DISPLAY=pennavel-none QT_QPA_PLATFORM=wayland XDG_RUNTIME_DIR="$tmp"
# Platforms with nothing to show on here: eglfs finds no DRM device, linuxfb
# no frame buffer (each aborted with a core dump).
for platform in eglfs linuxfb; do
  expect "the $platform platform with no device" \
    "pennavel: cannot open a display (DISPLAY not set, WAYLAND_DISPLAY not set, QT_QPA_PLATFORM=$platform)" \
    QT_QPA_PLATFORM=$platform XDG_RUNTIME_DIR="$tmp"
done

# An X server on an 8-bit screen, where every window showed black.
if command -v Xvfb >/dev/null; then
  exec 5> >(cat >"$tmp/displayfd")
  Xvfb -displayfd 5 -screen 0 800x600x8 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  exec 5>&-
  for _ in $(seq 300); do grep -q . "$tmp/displayfd" 2>/dev/null && break; sleep 0.1; done
  eight=$(head -n 1 "$tmp/displayfd")
  expect "an 8-bit display" "pennavel: the display has too few colours (it needs 15-bit colour or more)" \
    DISPLAY=":$eight" XDG_RUNTIME_DIR="$tmp"
  kill "$xvfb"
  wait "$xvfb" 2>/dev/null
else
  echo "skipped: an 8-bit display (no Xvfb)"
fi

# A display that takes the connection and never answers: a listener on an X
# socket, its number locked as an X server locks it so that no other server
# takes it meanwhile.
silent=$n
while ! (set -o noclobber; echo "      $$" >"/tmp/.X$silent-lock") 2>/dev/null; do
  silent=$((silent + 1))
done
mkdir -p /tmp/.X11-unix
python3 -c 'import socket, sys, time
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(4)
conns = []
while True:
    conns.append(s.accept()[0])' "/tmp/.X11-unix/X$silent" &
listener=$!
trap 'kill "$listener" 2>/dev/null; rm -rf "$tmp" "/tmp/.X11-unix/X$silent" "/tmp/.X$silent-lock"' EXIT
for _ in $(seq 100); do [ -S "/tmp/.X11-unix/X$silent" ] && break; sleep 0.1; done
expect "a display that never answers" \
  "pennavel: the display does not answer (DISPLAY=:$silent, WAYLAND_DISPLAY not set)" \
  DISPLAY=":$silent" XDG_RUNTIME_DIR="$tmp"
kill "$listener"
rm -f "/tmp/.X11-unix/X$silent" "/tmp/.X$silent-lock"

# Process limits too low to start: one line and exit 1 where the hard limit
# is too low as well (GLib aborted, the game crashed before its title or hung
# with a box that could not be closed); raised and started where only the
# soft one is, here as far as the missing display.
no_display="pennavel: cannot open a display (DISPLAY not set, WAYLAND_DISPLAY not set)"
limited() {
  local name=$1 limit=$2 line=$3
  expect "$name" "$line" PENNAVEL_TEST_LIMIT="$limit" \
    bash -c 'ulimit $PENNAVEL_TEST_LIMIT && exec "$0"' "$game"
}
limited "16 file descriptors" "-n 16" \
  "pennavel: too few file descriptors to start (ulimit -n 16; it needs 64)"
limited "a 64 KiB stack" "-s 64" "pennavel: too small a stack to start (ulimit -s 64; it needs 1024)"
# AddressSanitizer reserves terabytes of address space before main runs.
if ! ldd "$game" 2>/dev/null | grep -q libasan; then
  limited "100 MB of address space" "-v 100000" \
    "pennavel: too little address space to start (ulimit -v 100000; it needs 1048576)"
fi
limited "a soft limit of 16 file descriptors" "-S -n 16" "$no_display"
limited "a soft limit of a 64 KiB stack" "-S -s 64" "$no_display"

# A scale factor below 1 is shown at 1, with a line saying so (a window
# showed only the top-left quarter of its drawing).
env -u DISPLAY -u WAYLAND_DISPLAY QT_SCALE_FACTOR=0.5 timeout 60 "$game" >"$tmp/out" 2>"$tmp/err"
expected="pennavel: QT_SCALE_FACTOR=0.5 is below 1; the game is shown at 1
$no_display"
if [ "$(cat "$tmp/err")" = "$expected" ]; then
  echo "ok: a scale factor of 0.5"
else
  failures=$((failures + 1))
  echo "FAIL: a scale factor of 0.5"
  sed 's/^/  stderr | /' "$tmp/err"
fi

[ "$failures" -eq 0 ]
