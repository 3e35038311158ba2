#!/usr/bin/env bash
# Installs the programs the side-by-side benchmark compares against (nginx, wrk,
# Evince, native tesseract with the Spanish model, img2pdf, pdftoppm and zip). Not part of the test set-up.
set -euo pipefail
packages=(nginx-light wrk evince tesseract-ocr tesseract-ocr-spa img2pdf poppler-utils zip xvfb openbox xdotool x11-utils imagemagick)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
# Another installer may hold the lock for a while.
for attempt in 1 2 3 4 5 6 7 8 9 10; do
  if $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"; then exit 0; fi
  sleep 15
  [ "$attempt" -eq 3 ] && $sudo apt-get update || true
done
exit 1
