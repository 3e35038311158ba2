#!/usr/bin/env bash
# Installs what bench/organise-compress-bench.mjs needs beyond the tests'
# packages: Ghostscript, the anchor the compressor is measured beside.
# Another install may hold the package lock for a while: retried.
set -euo pipefail
command -v gs >/dev/null && exit 0
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
for attempt in 1 2 3 4 5 6 7 8 9 10; do
  if as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends ghostscript >/dev/null; then exit 0; fi
  [ "$attempt" -eq 1 ] && as_root apt-get update -qq || true
  sleep 10
done
echo "organise-compress-setup: could not install ghostscript" >&2
exit 1
