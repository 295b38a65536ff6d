#!/usr/bin/env bash
# The program as its Debian package ships it:
#   package_test.sh install BUILD ROOT           a stripped install under ROOT/usr
#   package_test.sh docs ROOT VERSION LICENSE    manual page, changelog, copyright
#   package_test.sh hardening ROOT HARDENED      the binary's hardening (HARDENED: ON or OFF)
#   package_test.sh lintian BUILD OUT HARDENED   the .deb, built into OUT, through lintian
# Exits 77 (skipped) when a tool the check needs is missing, or for the
# hardening checks in a build that is not hardened (Debug, sanitizers).
set -euo pipefail
export LC_ALL=C.UTF-8

fail() { echo "FAIL: $*" >&2; exit 1; }
need() { for t; do command -v "$t" >/dev/null || { echo "skipped: $t is not installed"; exit 77; }; done; }
hardened() { [ "$1" = ON ] || { echo "skipped: this build is not hardened (a Debug or sanitizer build)"; exit 77; }; }

install_root() {
  local build=$1 root=$2
  rm -rf "$root"
  DESTDIR=$root cmake --install "$build" --prefix /usr --strip >/dev/null
}

check_docs() {
  local root=$1 version=$2 doc=$1/usr/share/doc/pennavel
  need man groff gzip dpkg-parsechangelog
  local page=$root/usr/share/man/man6/pennavel.6.gz
  for f in "$page" "$doc/changelog.gz" "$doc/copyright"; do
    [ -f "$f" ] || fail "missing ${f#"$root"}"
  done

  # The manual page: no warning from man (as lintian runs it) nor from groff
  # at its strictest, and the buttons' Japanese names come out as written.
  local warnings
  warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warns about the manual page: $warnings"
  warnings=$(gzip -dc "$page" | groff -k -man -Tutf8 -ww -z 2>&1)
  [ -z "$warnings" ] || fail "groff warns about the manual page: $warnings"
  local text
  text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
  for name in はい いいえ 憶えた！ 判定 次へ 精算 ▼; do
    grep -qF "$name" <<<"$text" || fail "the manual page does not show $name"
  done
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES; do
    grep -qx "$section" <<<"$text" || fail "the manual page has no $section section"
  done

  # The changelog: one that dpkg reads, its latest entry this version.
  local top
  top=$(gzip -dc "$doc/changelog.gz" | dpkg-parsechangelog -l - -S Version) ||
    fail "dpkg-parsechangelog cannot read the changelog"
  [ "$top" = "$version" ] || fail "the changelog's latest version is $top, the package's $version"

  # The copyright file in Debian's machine-readable form, whose licence text is
  # LICENSE's word for word.
  head -n 1 "$doc/copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file does not start with the machine-readable Format line"
  grep -qx 'Files: \*' "$doc/copyright" || fail "the copyright file has no 'Files: *' paragraph"
  grep -qx 'Copyright: .*[0-9]\{4\} .*' "$doc/copyright" || fail "the copyright file names no holder"
  local body license
  body=$(awk -v RS= '/^License: Expat\n/ { sub(/^License: Expat\n/, ""); print }' "$doc/copyright" |
    sed 's/^ //; s/^\.$//')
  [ -n "$body" ] || fail "the copyright file has no stand-alone Expat licence paragraph"
  license=$(sed '1,/^Copyright (c)/d' "$3" | sed '/./,$!d')
  [ "$body" = "$license" ] || fail "the copyright file's licence text is not LICENSE's"
  echo "manual page, changelog $top and copyright in place"
}

# What lintian's hardening checks look for, on the installed, stripped binary.
check_hardening() {
  local bin=$1/usr/games/pennavel
  hardened "$2"
  need readelf
  [ -f "$bin" ] || fail "missing /usr/games/pennavel"
  local dynamic syms
  dynamic=$(readelf -W -d "$bin")
  syms=$(readelf -W --dyn-syms "$bin")
  readelf -W -h "$bin" | grep -q 'Type:.*DYN' || fail "not position-independent (PIE)"
  readelf -W -l "$bin" | grep -q GNU_RELRO || fail "no RELRO segment"
  grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).* NOW' <<<"$dynamic" || fail "not linked with BIND_NOW"
  grep -q ' __stack_chk_fail' <<<"$syms" || fail "no stack protector (__stack_chk_fail)"
  grep -Eq ' __[a-z0-9_]+_chk(@|$)' <<<"$syms" || fail "no fortified call (__*_chk)"
  ! readelf -W -S "$bin" | grep -Eq ' \.symtab | \.comment ' || fail "not stripped (.symtab or .comment)"
  echo "PIE, RELRO, BIND_NOW, stack protector and fortified calls; stripped"
}

lint() {
  local build=$1 out=$2
  hardened "$3"
  need lintian cpack
  rm -rf "$out"
  mkdir -p "$out"
  (cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log") || { cat "$out/cpack.log" >&2; fail "cpack failed"; }
  local deb
  deb=$(echo "$out"/pennavel_*.deb)
  [ -f "$deb" ] || fail "cpack made no .deb"
  # Lintian as root says so on stderr; the tags come on stdout.
  local tags
  tags=$(lintian -EviIL +pedantic "$deb" 2>/dev/null) || true
  if grep -Eq '^[EWIPXO]: ' <<<"$tags"; then
    echo "$tags" >&2
    fail "lintian -EviIL +pedantic: $(grep -Ec '^[EWIPXO]: ' <<<"$tags") tags on ${deb##*/}"
  fi
  echo "lintian -EviIL +pedantic: no tag on ${deb##*/}"
}

case "${1:-}" in
  install) install_root "$2" "$3" ;;
  docs) check_docs "$2" "$3" "$4" ;;
  hardening) check_hardening "$2" "$3" ;;
  lintian) lint "$2" "$3" "$4" ;;
  *) echo "usage: $0 install BUILD ROOT | docs ROOT VERSION LICENSE | hardening ROOT ON|OFF | lintian BUILD OUT ON|OFF" >&2; exit 2 ;;
esac
