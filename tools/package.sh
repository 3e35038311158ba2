#!/usr/bin/env bash
# Builds the Debian package folvento-pdf_<version>_amd64.deb: a release build
# with the distribution's hardening flags, installed into a staging folder,
# stripped, with runtime dependencies worked out from the executable's own
# libraries. Prints the package's path as its last line.
# Usage: package.sh [OUTPUT-FOLDER]   (default: build/)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(mkdir -p "${1:-$root/build}" && cd "${1:-$root/build}" && pwd)"
build="${FOLVENTO_PACKAGE_BUILD_DIR:-$root/build/package}"
maintainer="Equipo de Folvento PDF <equipo@folvento.es>"

bash "$root/tools/setup.sh" >&2

# Package builds read their flags from dpkg-buildflags (fortify, stack
# protector, relro and now binding), as Debian's own packages do.
export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
cppflags="$(dpkg-buildflags --get CPPFLAGS)"
cxxflags="$(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  "-DCMAKE_CXX_FLAGS=$cppflags $cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" >&2
cmake --build "$build" --target FolventoPDF folvento-portapapeles -j "$(nproc)" >&2

version="$("$build/bin/FolventoPDF" --version | awk '{print $NF}')"
[[ "$version" =~ ^[0-9]+(\.[0-9]+)*$ ]] || { echo "package: unexpected version «$version»" >&2; exit 1; }
architecture="$(dpkg --print-architecture)"
package="folvento-pdf_${version}_${architecture}.deb"

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" >/dev/null
strip --remove-section=.comment --remove-section=.note --strip-unneeded "$stage/usr/bin/FolventoPDF" "$stage/usr/bin/folvento-portapapeles"

doc="$stage/usr/share/doc/folvento-pdf"
install -m 0644 "$root/desktop/copyright" "$doc/copyright"
# The date of the last commit keeps the package the same from one build to the next.
date="$(git -C "$root" log -1 --format=%cD 2>/dev/null || date -R)"
printf 'folvento-pdf (%s) stable; urgency=medium\n\n  * Versión %s.\n\n -- %s  %s\n' \
  "$version" "$version" "$maintainer" "$date" | gzip -9n >"$doc/changelog.gz"
gzip -9n "$stage/usr/share/man/man1/FolventoPDF.1" "$stage/usr/share/man/man1/folvento-portapapeles.1"
# The licence notices are installed by pattern, which also makes every folder
# of the served tree that holds none; the package ships no empty folder.
find "$stage" -type d -empty -delete
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
# Both programs: the viewer starts the clipboard keeper by its path as it closes.
chmod 0755 "$stage"/usr/bin/*

# dpkg-shlibdeps reads a control file of a source package; a minimal one will do.
shlibs="$(mktemp -d)"
trap 'rm -rf "$stage" "$shlibs"' EXIT
mkdir "$shlibs/debian"
printf 'Source: folvento-pdf\n\nPackage: folvento-pdf\nArchitecture: any\n' >"$shlibs/debian/control"
depends="$(cd "$shlibs" && dpkg-shlibdeps -O "$stage/usr/bin/FolventoPDF" "$stage/usr/bin/folvento-portapapeles" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')"
[ -n "$depends" ] || { echo "package: no runtime dependencies found" >&2; exit 1; }

mkdir -p "$stage/DEBIAN"
cat >"$stage/DEBIAN/control" <<CONTROL
Package: folvento-pdf
Version: $version
Architecture: $architecture
Maintainer: $maintainer
Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)
Depends: $depends
Section: text
Priority: optional
Description: visor de PDF con herramientas que trabajan en el equipo
 Folvento PDF abre un PDF y lo muestra página a página, con zoom, búsqueda
 de texto y reconocimiento del texto de páginas escaneadas. Exporta a Word y
 Excel, tapa zonas en una copia nueva, une, separa, ordena y comprime
 documentos, convierte fotos en PDF y permite rellenar y firmar.
 .
 Todo el trabajo se hace en el equipo: el programa solo escucha en la
 dirección local y ningún archivo sale de la máquina.
CONTROL
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

dpkg-deb --root-owner-group -Zxz --build "$stage" "$out/$package" >&2
echo "$out/$package"
