#!/usr/bin/env bash
# Cross-builds the host for 64-bit Windows into build-windows/ (mingw-w64):
# folvento-serve.exe, FolventoPDF.exe (its window a WebView2 view) and the
# host's test programs, which run under Wine. The first configure of a build
# folder fetches the pinned WebView2 SDK with dotnet restore (see
# cmake/webview2-sdk.cmake) and stops with the reason when it cannot.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FOLVENTO_WINDOWS_BUILD_DIR:-$root/build-windows}"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)"
