#!/usr/bin/env bash
# Sets up, builds and opens the viewer, optionally with a PDF. Without a
# display it runs the viewer on a private X display for a few seconds and
# saves a screenshot instead.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FOLVENTO_BUILD_DIR:-$root/build}"
bash "$root/tools/setup.sh"
echo "run: building Folvento PDF in $build (a first build takes a minute or two)"
# Make's own lines show the progress; the "Built target" lines of the parts
# that needed nothing would only bury it. Diagnostics pass unchanged.
bash "$root/tools/build.sh" |
  { grep --line-buffered -v -e '^\[ *[0-9]*%\] Built target' -e '^Consolidate compiler generated' -e '^Scanning dependencies' || true; }
echo "run: built $build/bin/FolventoPDF"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/bin/FolventoPDF" "$@"
fi

screenshot="$build/screenshot.png"
echo "run: no display here; starting Folvento PDF on a private X display (Xvfb) to take a screenshot."
export FOLVENTO_SCREENSHOT="$screenshot"
bash "$root/tools/with-display.sh" bash -c '
  "$0" "$@" &
  viewer=$!
  for _ in $(seq 1 100); do xdotool search --name "^Folvento PDF$" >/dev/null 2>&1 && break; sleep 0.1; done
  sleep 4
  import -window root "$FOLVENTO_SCREENSHOT"
  window=$(xdotool search --name "^Folvento PDF$" | head -1)
  if [ -n "$window" ]; then wmctrl -i -c "$window"; else kill "$viewer"; fi
  wait "$viewer" || true
' "$build/bin/FolventoPDF" "$@"
echo "run: the viewer ran and closed; screenshot of its window: $screenshot"
echo "run: to use it interactively, run this command on a machine with a desktop session (DISPLAY set)."
