#!/usr/bin/env bash
# The real program as a native Wayland client of weston.
#   weston_test.sh headless PROGRAM  weston's headless backend: the title window
#                                    opens at its size, named by the desktop id
#   weston_test.sh loss PROGRAM      weston's headless backend killed under the
#                                    title window: one line and status 1
#   weston_test.sh game PROGRAM      weston on a private Xvfb (its x11 backend),
#                                    so that XTest input reaches the client: the
#                                    title window survives maximizing, a whole game
#                                    is played, and closing the title window ends
#                                    the program with status 0
# The client's protocol log (WAYLAND_DEBUG) is the window table: each showing
# of a window makes a new toplevel with its title, and keyboard focus arriving
# on a surface is an event of its own. Exit 77: something needed is missing.
set -u
mode=$1 program=$2 shots=${3:-}  # shots: where the screen goes when the game fails
desktop_id=io.github.pennavel.pennavel
for t in weston Xvfb xdotool xwd convert; do
  command -v $t >/dev/null || { echo "skipped: no $t"; exit 77; }
done
[ -e /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so ] ||
  ls /usr/lib/*/qt6/plugins/platforms/libqwayland* >/dev/null 2>&1 || { echo "skipped: no qt6-wayland"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/weston_test.XXXXXX")
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
. "$(dirname "$0")/../support/harness.sh"
fail() {
  echo "FAIL: $*"
  echo "--- last protocol lines:"; grep -E 'set_title|set_window_geometry|error' "$work/client.log" 2>/dev/null | tail -n 12
  echo "--- the program's own lines:"; grep -v '^\[' "$work/client.log" 2>/dev/null | tail -n 30
  echo "--- weston:"; tail -n 5 "$work/weston.log" 2>/dev/null
  if [ -n "$shots" ] && [ -n "${out:-}" ]; then
    mkdir -p "$shots" && xwd -silent -id "$out" 2>/dev/null | convert xwd:- "$shots/weston_game_failed.png" 2>/dev/null &&
      echo "--- the screen: $shots/weston_game_failed.png"
  fi
  exit 1
}
alive() { kill -0 "$game" 2>/dev/null; }
count() { local n; n=$(grep -c -F -- "$1" "$work/client.log" 2>/dev/null); echo "${n:-0}"; }
at_least() { [ "$(count "$1")" -ge "$2" ]; }
shown() { at_least "set_title(\"$1\")" "$2"; }  # the n-th showing of a window titled $1
# Whether the keyboard is on the n-th showing of the window titled $1: the
# toplevel's surface, followed through the objects that made it. Each line
# starts with libwayland's "[%7u.%03u]" clock, padded with spaces below a
# million milliseconds: it goes before the line is split into fields.
focused() {
  awk -v title="set_title(\"$1\")" -v n="$2" '
    { line = $0; sub(/^\[[^]]*\]/, "", line); sub(/^ *-> */, "", line)
      gsub(/[(),]/, " ", line); split(line, f, " ") }
    /get_xdg_surface\(/ { xs[f[4]] = f[5] }
    /\.get_toplevel\(/ { split(f[1], a, "."); tl[f[4]] = xs[a[1]] }
    index($0, title) { split(f[1], a, "."); if (++seen == n) target = tl[a[1]] }
    /wl_keyboard@[0-9]+\.enter\(/ { on = f[3] }
    /wl_keyboard@[0-9]+\.leave\(/ { on = "" }
    END { exit !(target != "" && on == target) }' "$work/client.log"
}

start_weston() {  # backend args...
  weston --socket=pennavel-test --idle-time=0 "$@" >"$work/weston.log" 2>&1 &
  pids+=($!)
  wait_for 30 test -S "$XDG_RUNTIME_DIR/pennavel-test" || fail "weston did not start"
}
start_game() {
  WAYLAND_DISPLAY=pennavel-test QT_QPA_PLATFORM=wayland QT_SCALE_FACTOR=1 WAYLAND_DEBUG=client \
    DISPLAY= "$program" >"$work/client.log" 2>&1 &
  game=$!
  pids+=($game)
}

if [ "$mode" = headless ]; then
  start_weston --backend=headless-backend.so --width=1024 --height=768
  start_game
  wait_for 60 shown Pennavel 1 || fail "no title window"
  wait_for 30 at_least "set_app_id(\"$desktop_id\")" 1 || fail "the window is not named by the desktop id"
  # Outer size 400 x 300: Qt's decoration inside the window's geometry.
  wait_for 30 at_least "set_window_geometry(0, 0, 400, 300)" 1 || fail "the title window is not 400 x 300"
  sleep 1
  alive || fail "the program ended by itself"
  # The headless backend has no seat: nothing can click, type or close here.
  echo "ok: title window 400 x 300, app id $desktop_id"
  exit 0
fi

if [ "$mode" = loss ]; then
  # The compositor killed under the title window, a little later each time:
  # Qt's Wayland plugin notices on its reading thread and on the main one,
  # and the program must say so once and end with status 1.
  line="The Wayland connection broke"
  for delay in 0 0.15 0.3 0.45 0.6 0.75 0.9 1.05; do
    start_weston --backend=headless-backend.so --width=1024 --height=768
    compositor=${pids[-1]}
    start_game
    wait_for 60 shown Pennavel 1 || fail "no title window"
    wait_for 30 at_least "set_window_geometry(0, 0, 400, 300)" 1 || fail "the title window is not 400 x 300"
    sleep "$delay"
    kill -KILL "$compositor"
    wait "$compositor" 2>/dev/null
    wait_for 60 bash -c "! kill -0 $game 2>/dev/null" || fail "the program outlived its compositor"
    wait "$game"
    status=$?
    said=$(grep -o -F "$line" "$work/client.log" | wc -l)
    [ $status = 1 ] || fail "after the compositor went, $delay s after the window, status $status"
    [ "$said" = 1 ] || fail "\"$line\" said $said times, the compositor killed $delay s after the window"
    rm -f "$XDG_RUNTIME_DIR/pennavel-test" "$XDG_RUNTIME_DIR/pennavel-test.lock"
  done
  echo "ok: the compositor killed 8 times, one line and status 1 each time"
  exit 0
fi

[ "$mode" = game ] || { echo "usage: weston_test.sh headless|loss|game PROGRAM"; exit 2; }

# A private X server with weston's output as its only window.
Xvfb -displayfd 4 -screen 0 1100x850x24 -nolisten tcp 4>"$work/display" >/dev/null 2>&1 &
pids+=($!)
wait_for 30 grep -q . "$work/display" || fail "Xvfb did not start"
export DISPLAY=:$(head -n 1 "$work/display")
start_weston --backend=x11-backend.so --width=1024 --height=768
output() {  # weston's window: the one of its output's size
  for w in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
    xwininfo -id "$w" 2>/dev/null | grep -q 'Width: 1024' && { echo "$w"; return; }
  done
}
wait_for 30 test -n "$(output)" || fail "no weston window"
out=$(output)
xdotool mousemove 512 700  # the pointer, and so the X focus, inside weston's window
start_game

# The title window's client area, found by its light cyan: "W H X Y", in
# weston's output (which lies at the X server's origin).
title_area() {
  xwd -silent -id "$out" 2>/dev/null | convert xwd:- -fill black +opaque '#80ffff' -trim info:- 2>/dev/null |
    awk '{split($3,s,"x"); split($4,o,"+"); print s[1], s[2], o[2], o[3]}'
}
title_at_size() { read -r w h x y <<<"$(title_area)"; [ "${w:-0}" = 394 ] && [ "${h:-0}" = 267 ]; }
key() { sleep 0.5; xdotool key "$@"; }
# weston's x11 backend moves its pointer by the difference between X motion
# events and takes the place itself only when the pointer enters its window:
# a click goes there from outside, or it may land wherever weston's pointer
# drifted to.
click_at() {
  xdotool mousemove 1090 840
  sleep 0.2
  xdotool mousemove "$1" "$2"
  sleep 0.2
  xdotool click 1
}

wait_for 60 shown Pennavel 1 || fail "no title window"
wait_for 60 title_at_size || fail "the title window's client area is not 394 x 267 (400 x 300 outer)"
# Qt's decoration has a maximize box (weston offers maximizing to every
# window, and mod+Shift+M): the window goes back to its size, the program goes on.
click_at $((x - 3 + 360)) $((y - 30 + 15))
sleep 1
wait_for 30 title_at_size || fail "after the maximize box the title window is $(title_area)"
xdotool mousemove $((x + 100)) $((y + 200)) key super+shift+m
sleep 1
wait_for 30 title_at_size || fail "after mod+Shift+M the title window is $(title_area)"
alive || fail "maximizing ended the program"

# A whole game by keyboard: no story, every box answered, memorize and check
# at once; 25 crosses, and the two closing scenes.
press_on() {  # title n key: once that window has the keyboard
  wait_for 60 focused "$1" "$2" || fail "showing $2 of \"$1\" never had the keyboard"
  key "$3"
}
# The compositor may put the window back elsewhere, and a click that only
# brings the keyboard to it may be its own; a click while the box is up does
# nothing, so clicking again until the box shows is safe.
start_clicked() {
  read -r w h x y <<<"$(title_area)"
  [ -n "${y:-}" ] && click_at $((x + 100)) $((y + 200))
  wait_for 5 shown 最初に 1
}
wait_for 60 start_clicked || fail "clicks on the title window never opened the start box"
press_on 最初に 1 alt+n
press_on 親方のせりふ 1 Return  # the memorize rule, over the board
press_on Pennavel 2 alt+m
press_on 親方のせりふ 2 Return  # the paint rule
press_on Pennavel 2 alt+c
press_on 親方のせりふ 3 Return  # the rule of the check
press_on 親方のせりふ 4 Return  # the verdict, after the pause
press_on Pennavel 3 space       # gameover1: its button has the focus
press_on Pennavel 4 space       # gameover2
wait_for 60 shown Pennavel 5 || fail "no title window after the game"
wait_for 60 title_at_size || fail "the title window after the game is $(title_area)"
alive || fail "the program ended early"
# Its close box ends the program.
click_at $((x - 3 + 383)) $((y - 30 + 15))
wait_for 30 bash -c "! kill -0 $game 2>/dev/null" || fail "closing the title window did not end the program"
wait "$game"
status=$?
[ $status = 0 ] || fail "the program ended with status $status"
! grep -q ': error [0-9]*:' "$work/client.log" || fail "a protocol error"
echo "ok: a whole game on weston, maximize survived, closed by the title window's close box"
