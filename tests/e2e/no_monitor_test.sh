#!/bin/bash
# The game started while the display has no monitor on (a laptop's lid shut
# before the external screen is set up): its boxes must still be mapped and
# answerable, or the game would wait for ever on a box no one can reach, and
# the title's close box would be blocked by it.
#
#   no_monitor_test.sh PROGRAM
#
# Xvfb cannot turn its one output off, so the display is Xorg's dummy driver
# (xserver-xorg-video-dummy), whose output xrandr turns off. Exit 77: no Xorg
# with that driver, or no right to start it.
set -u
program=$1
for t in Xorg xrandr xdotool xwininfo; do
  command -v $t >/dev/null || { echo "skipped: no $t"; exit 77; }
done
ls /usr/lib/xorg/modules/drivers/dummy_drv.so >/dev/null 2>&1 || { echo "skipped: no dummy driver"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/no_monitor.XXXXXX")
. "$(dirname "$0")/../support/harness.sh"
fail() {
  echo "FAIL: $*"
  echo "--- windows:"; xwininfo -root -children 2>/dev/null | grep '"' | head -n 12
  echo "--- the program's own lines:"; tail -n 20 "$work/game.log" 2>/dev/null
  exit 1
}

cat >"$work/xorg.conf" <<'EOF'
Section "Device"
  Identifier "card"
  Driver "dummy"
  VideoRam 64000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "card"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1280x1024"
  EndSubSection
EndSection
EOF
Xorg -displayfd 4 -config "$work/xorg.conf" -noreset -nolisten tcp -logfile "$work/xorg.log" \
  4>"$work/display" >"$work/xorg.out" 2>&1 &
pids+=($!)
wait_for 30 grep -q . "$work/display" || { echo "skipped: Xorg did not start here"; exit 77; }
export DISPLAY=:$(head -n 1 "$work/display")
xrandr --output DUMMY0 --off || fail "xrandr could not turn the monitor off"
[ "$(xrandr --listmonitors | head -n 1)" = "Monitors: 0" ] || fail "a monitor is still on"

"$program" >"$work/game.log" 2>&1 &
game=$!
pids+=($game)
alive() { kill -0 "$game" 2>/dev/null; }
# The newest mapped window titled $1, if any.
viewable() {
  local id
  for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do echo "$id"; done | tail -n 1
}
shown() { [ -n "$(viewable "$1")" ]; }

wait_for 60 shown Pennavel || fail "no title window"
xdotool key --window "$(viewable Pennavel)" Return
wait_for 20 shown 最初に || fail "the start box was never mapped"
read -r w h <<<"$(xwininfo -id "$(viewable 最初に)" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')"
[ "${w:-0}" -ge 100 ] && [ "${h:-0}" -ge 40 ] || fail "the start box is ${w}x${h}"
xdotool key --window "$(viewable 最初に)" alt+n
wait_for 20 shown 親方のせりふ || fail "the memorize rule box was never mapped"
alive || fail "the game ended"
echo "ok: with no monitor on, the start box (${w}x${h}) and the next box are mapped and answered"
