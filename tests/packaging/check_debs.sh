#!/usr/bin/env bash
# check_debs.sh BUILD OUT: makes the Debian packages of the build into OUT with cpack and checks
# their files, their settings file and their dependencies: the libraries found by
# dpkg-shlibdeps and what the app loads at run time (QML modules, recognition models).
set -euo pipefail
build=$1 out=$2
rm -rf "$out"
mkdir -p "$out"
if ! cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
    cat "$out/cpack.log"
    exit 1
fi
shopt -s nullglob
apps=("$out"/kostkladde_*.deb)
services=("$out"/kostkladde-friends_*.deb)
[ ${#apps[@]} -eq 1 ] && [ ${#services[@]} -eq 1 ] ||
    { echo "expected one app and one friends package in $out"; ls "$out"; exit 1; }

status=0
# has_files PACKAGE: the package holds each file installed-files.txt lists for it.
has_files() {
    local package=$1 name
    name=$(dpkg-deb --field "$package" Package)
    local listing
    listing=$(dpkg-deb --contents "$package" | awk '{ print $6 }')
    while read -r owner file; do
        [ "$owner" = "$name" ] || continue
        grep -qx "./$file" <<<"$listing" || { echo "$(basename "$package"): no /$file"; status=1; }
    done < <(grep -v '^#' "$(dirname "$0")/installed-files.txt")
}
# depends_on PACKAGE NAME…: the package's Depends name each package.
depends_on() {
    local package=$1
    shift
    local depends
    depends=$(dpkg-deb --field "$package" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
    for name in "$@"; do
        grep -qx "$name" <<<"$depends" ||
            { echo "$(basename "$package"): does not depend on $name"; status=1; }
    done
}

has_files "${apps[0]}"
depends_on "${apps[0]}" libc6 libqt6core6 libqt6gui6 libqt6quick6 libqt6multimedia6 \
    libtesseract5 libzxing2 qml6-module-qtquick-controls qml6-module-qtquick-dialogs \
    qml6-module-qtmultimedia tesseract-ocr-deu tesseract-ocr-eng libqt6dbus6 \
    qt6-xdgdesktopportal-platformtheme

has_files "${services[0]}"
depends_on "${services[0]}" libc6 libssl3 libsqlite3-0 libpq5 libqt6core6
dpkg-deb --info "${services[0]}" conffiles | grep -qx /etc/default/kostkladde-friends ||
    { echo "the friends settings are not a conffile"; status=1; }
if dpkg-deb --field "${services[0]}" Depends | grep -q qml6-module; then
    echo "the friends service depends on QML modules"
    status=1
fi

[ $status -eq 0 ] && echo "packages: ok" && ls -l "$out"/*.deb
exit $status
