#!/usr/bin/env bash
# Installs the build into a temporary prefix and uses what was installed: the program
# answers --version and --list, finds its help file, and the manual page renders without
# warnings and names every flag and option that --help names.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_STATE_HOME=$work/state
mkdir -p "$HOME" "$XDG_STATE_HOME"
fail() { echo "install_test: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
program=$prefix/bin/bytelore
page=$prefix/share/man/man1/bytelore.1
[ -x "$program" ] || fail "no program at $program"
[ -f "$prefix/bin/BYTELORE.HLP" ] || fail "no help file beside the program"
[ -f "$page" ] || fail "no manual page at $page"

[ "$("$program" --version)" = "BYTELORE 1.10" ] || fail "--version"
cd "$work"
printf 'ABCDEFGHIJKLMNOPQRSTUVWXYZ' > data.bin
listing=$("$program" --list --utf8 data.bin 0x10)
grep -q '^     16  51 52 53 54 55 56 57 58  59 5A ' <<<"$listing" || fail "--list: $listing"

warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man failed: $warnings"
[ -z "$warnings" ] || fail "man warns: $warnings"
[ -n "$(MANWIDTH=80 man -l "$page" 2>/dev/null | grep 'EXIT STATUS')" ] || fail "the page has no EXIT STATUS"

# Every flag (-h, --word) and every option letter (/F, /HY, /MX ...) of --help.
help=$("$program" --help)
flags=$(grep -oE '(^|[ |[])--?[a-z][a-z0-9]*' <<<"$help" | sed 's/^[ |[]//' | sort -u)
options=$(grep -E '^  /' <<<"$help" | grep -oE '/[A-Z][A-Z0-9*]*' | sort -u)
[ -n "$flags" ] && [ -n "$options" ] || fail "no flags or options found in --help"
for f in $flags; do
  grep -qF -- "${f//-/\\-}" "$page" || fail "the manual page does not name $f"
done
for o in $options; do
  grep -qF -- "$o" "$page" || fail "the manual page does not name $o"
done
echo "installed and checked: $(wc -w <<<"$flags") flags, $(wc -w <<<"$options") options"
