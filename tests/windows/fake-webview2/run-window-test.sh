#!/usr/bin/env bash
# Runs a Windows test program that makes real windows: Wine draws them only
# on an X display, and its desktop belongs to the prefix, so a prefix shared
# with programs started without a display would refuse every window. The
# program gets a private display and a private prefix, both removed after,
# and a home of its own: the prefix's Downloads folder links into $HOME.
# Usage: run-window-test.sh PROGRAM.exe [ARGS...]
set -uo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
prefix="$(mktemp -d)"
mkdir "$prefix/home"
export WINEPREFIX="$prefix" WINEDEBUG="${WINEDEBUG:--all}" HOME="$prefix/home"
# The prefix is made, and its server settled, before the program starts: a
# prefix made by the program's own first start, beside other Wine programs
# starting at once, can come out without kernel32.
wineboot --init >/dev/null 2>&1
wineserver --wait
bash "$root/tools/with-display.sh" wine "$@"
status=$?
wineserver -k 2>/dev/null
rm -rf "$prefix"
exit "$status"
