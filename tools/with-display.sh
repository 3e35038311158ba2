#!/usr/bin/env bash
# Runs a command with a private X display (Xvfb + openbox), for the window
# tests and for running the viewer on a machine without a screen.
# Usage: with-display.sh COMMAND [ARGS...]
set -euo pipefail
display_number=$((90 + RANDOM % 400))
while [ -e "/tmp/.X${display_number}-lock" ]; do display_number=$((display_number + 1)); done
Xvfb ":${display_number}" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$wm_pid" "$xvfb_pid" 2>/dev/null || true; wait 2>/dev/null || true' EXIT
export DISPLAY=":${display_number}"
for _ in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
openbox >/dev/null 2>&1 &
wm_pid=$!
sleep 0.3
"$@"
