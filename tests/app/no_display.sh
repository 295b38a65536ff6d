#!/usr/bin/env bash
# The program started where no display can be opened: exit status 1 and one
# line on stderr naming the display asked for, nothing on stdout, no core dump.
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
[ "$failures" -eq 0 ]
