#!/usr/bin/env bash
# The program as a package installs it, checked in a private root:
#   installed_test.sh install BUILD_DIR ROOT   installs the build under ROOT/usr
#   installed_test.sh files ROOT ID            every file in place, valid and crisp
#   installed_test.sh launch ROOT ID           the desktop entry's Exec starts the game
# Exits 77 (skipped) when a tool the check needs is missing.
set -euo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }
need() { for t; do command -v "$t" >/dev/null || { echo "skipped: $t is not installed"; exit 77; }; done; }

install_root() {
  local build=$1 root=$2
  rm -rf "$root"
  DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
}

check_files() {
  local root=$1 id=$2 share=$1/usr/share
  need desktop-file-validate appstreamcli convert identify
  local entry=$share/applications/$id.desktop metainfo=$share/metainfo/$id.metainfo.xml
  for f in "$root/usr/games/pennavel" "$entry" "$metainfo" "$share/doc/pennavel/copyright"; do
    [ -f "$f" ] || fail "missing ${f#"$root"}"
  done
  [ -x "$root/usr/games/pennavel" ] || fail "/usr/games/pennavel is not executable"
  [ ! -e "$root/usr/bin" ] || fail "something was installed in usr/bin instead of usr/games"

  desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
  appstream_pedantic "$metainfo"
  grep -qx "Icon=$id" "$entry" || fail "the entry's Icon is not $id"
  grep -qx "Exec=pennavel" "$entry" || fail "the entry's Exec is not pennavel"
  grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $id.desktop"

  # Every size a desktop asks for, each the size its folder names and crisp:
  # at most 16 colours and no partly transparent pixel, where a smoothed copy
  # has hundreds of colours and a soft edge. Whole multiples of 32 are the
  # window icon with its pixels repeated.
  local icons=$share/icons/hicolor small=$share/icons/hicolor/32x32/apps/$id.png
  local sizes="" icon folder
  for icon in "$icons"/*/apps/*; do
    folder=${icon#"$icons/"}
    folder=${folder%%/*}
    [ "${icon##*/}" = "$id.png" ] || fail "${icon#"$root"} is not named $id.png"
    [[ $folder =~ ^([0-9]+)x([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" = "${BASH_REMATCH[2]}" ] ||
      fail "hicolor/$folder is not a square size"
    [ "$(identify -format '%wx%h' "$icon")" = "$folder" ] ||
      fail "the icon in hicolor/$folder is $(identify -format '%wx%h' "$icon")"
    [ "$(identify -format '%k' "$icon")" -le 16 ] || fail "the $folder icon has more than 16 colours"
    [ "$(convert "$icon" -alpha extract -fx 'u>0&&u<1' -format '%[fx:maxima]' info:)" = 0 ] ||
      fail "the $folder icon has partly transparent pixels: smoothed, not drawn"
    sizes+=" ${BASH_REMATCH[1]}"
  done
  [ "$(echo $sizes | tr ' ' '\n' | sort -n | xargs)" = "16 22 24 32 48 64 128 256" ] ||
    fail "hicolor has the icon at$sizes, not at 16 22 24 32 48 64 128 256"
  for size in 64 128 256; do
    cmp -s <(convert "$small" -sample "${size}x${size}" txt:-) \
      <(convert "$icons/${size}x${size}/apps/$id.png" txt:-) ||
      fail "the $size px icon is not the 32 px one with its pixels repeated"
  done
  echo "all installed files in place and valid"
}

# appstreamcli at its strictest, where it must say nothing but one note that
# Debian 12's AppStream 0.16 gives on a sound file:
# - unknown-tag developer: <developer id><name> is what AppStream 1.0 reads in
#   place of <developer_name>, which it deprecates; 0.16 predates it.
appstream_pedantic() {
  local out
  out=$(appstreamcli validate --pedantic --no-net --no-color "$1" 2>&1) ||
    { echo "$out" >&2; fail "appstreamcli rejects the metainfo"; }
  local rest
  rest=$(echo "$out" | grep -E '^[EWIP]: ' |
    grep -Ev '^I: [^ ]+: unknown-tag developer$' || true)
  [ -z "$rest" ] || { echo "$out" >&2; fail "appstreamcli --pedantic: $rest"; }
}

# Global: the exit trap runs after launch() has returned.
tmp="" xpid="" gpid=""
cleanup() {
  [ -z "$gpid" ] || kill "$gpid" 2>/dev/null || true
  [ -z "$xpid" ] || kill "$xpid" 2>/dev/null || true
  wait 2>/dev/null || true
  [ -z "$tmp" ] || rm -rf "$tmp"
}

launch() {
  local root=$1 id=$2
  need Xvfb xdotool timeout
  local entry=$root/usr/share/applications/$id.desktop
  local exec_line
  exec_line=$(sed -n 's/^Exec=//p' "$entry" | sed 's/ *%[fFuUick]//g')
  [ -n "$exec_line" ] || fail "no Exec line"
  tmp=$(mktemp -d)
  trap cleanup EXIT
  trap 'exit 143' TERM INT  # so that a test runner's timeout still cleans up
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
  xpid=$!
  for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
  [ -s "$tmp/display" ] || fail "Xvfb did not start"
  DISPLAY=:$(head -n 1 "$tmp/display")
  export DISPLAY QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$tmp
  # As a desktop starts it: by its Exec line, found on the PATH, where
  # Debian's user PATH has /usr/games.
  PATH="$root/usr/games:$PATH" sh -c "exec $exec_line" &
  gpid=$!
  timeout 20 xdotool search --sync --onlyvisible --name '^Pennavel$' >/dev/null ||
    fail "no Pennavel window within 20 s of '$exec_line'"
  kill -0 "$gpid" 2>/dev/null || fail "the game exited"
  echo "'$exec_line' opened the title window"
}

case "${1:-}" in
  install) install_root "$2" "$3" ;;
  files) check_files "$2" "$3" ;;
  launch) launch "$2" "$3" ;;
  *) echo "usage: $0 install BUILD ROOT | files ROOT ID | launch ROOT ID" >&2; exit 2 ;;
esac
