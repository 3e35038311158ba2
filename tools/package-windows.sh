#!/usr/bin/env bash
# Builds the Windows packages from the cross-built host (tools/build-windows.sh):
# FolventoPDF-<version>-x64.zip, the program to run from any folder (the
# viewer, the WebView2 loader beside it, the licence notices), and
# FolventoPDF-<version>-x64.msi, a per-user installer of the same files with
# wixl from Debian's msitools (packaging/windows/): a Start-menu shortcut with
# the icon, an entry in the installed programs, and the Open-with entry that
# "FolventoPDF.exe --registrar" writes, removed again on uninstall.
# Prints the zip's path, then the installer's as its last line.
# Usage: package-windows.sh [OUTPUT-FOLDER]   (default: the Windows build folder)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FOLVENTO_WINDOWS_BUILD_DIR:-$root/build-windows}"

bash "$root/tools/setup.sh" >&2
FOLVENTO_WINDOWS_BUILD_DIR="$build" bash "$root/tools/build-windows.sh" >&2
cmake --build "$build" --target folvento_windows_icon >&2
out="$(mkdir -p "${1:-$build}" && cd "${1:-$build}" && pwd)"

version="$(node -p 'require(process.argv[1]).version' "$root/package.json")"
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "package-windows: unexpected version «$version»" >&2; exit 1; }
name="FolventoPDF-$version"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The staging folder is the zip's top folder.
cmake --install "$build" --prefix "$work/$name" --strip >/dev/null
# The licence notices are installed by pattern, which also makes every folder
# of the served tree that holds none.
find "$work/$name" -type d -empty -delete

# Every entry carries the last commit's date, the same for every build of it.
mtime="$(TZ=UTC git -C "$root" log -1 --format=%cd --date=format-local:'%Y-%m-%d %H:%M:%S UTC' 2>/dev/null ||
  date -u '+%Y-%m-%d %H:%M:%S UTC')"
(cd "$work" && find "$name" -type f | LC_ALL=C sort >files.txt)
rm -f "$out/$name-x64.zip"
(cd "$work" && cmake -E tar cf "$out/$name-x64.zip" --format=zip "--mtime=$mtime" --files-from=files.txt)

# wixl finds every source relative to the folder it runs in.
cp "$build/packaging/windows/FolventoPDF.ico" "$work/FolventoPDF.ico"
(cd "$work" && node "$root/packaging/windows/installer-files.mjs" "$name" >files.wxs)
(cd "$work" && wixl --arch x64 -D "Version=$version" -D Icon=FolventoPDF.ico -o "$out/$name-x64.msi" \
  "$root/packaging/windows/folvento-pdf.wxs" files.wxs)

echo "$out/$name-x64.zip"
echo "$out/$name-x64.msi"
