#!/usr/bin/env bash
# Installs the anchors (nginx, wrk, Evince, tesseract) and runs the side-by-side
# benchmark on a private display. Arguments go to bench/side-by-side.mjs.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/bench/install-anchors.sh"
[ -x "$here/build/bin/folvento-serve" ] || bash "$here/tools/build.sh"
exec bash "$here/tools/with-display.sh" node "$here/bench/side-by-side.mjs" "$@"
