#!/usr/bin/env bash
# check_clean_install.sh DEBS: builds a clean Debian 12 root with mmdebstrap, installs both
# packages from DEBS into it (apt brings in their dependencies), and there starts the app once
# in Xvfb to its first frame and asks the friends service for its help. Needs root (chroot);
# skipped without.
set -euo pipefail
debs=$(cd "$1" && pwd)
if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: a clean root needs root"
    exit 77
fi
shopt -s nullglob
packages=("$debs"/kostkladde_*.deb "$debs"/kostkladde-friends_*.deb)
[ ${#packages[@]} -eq 2 ] || { echo "no packages in $debs"; exit 1; }

# The host's package sources, so that the root is made from the same mirror.
sources=()
[ -f /etc/apt/sources.list.d/debian.sources ] && sources=(/etc/apt/sources.list.d/debian.sources)

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
includes=(--include=xvfb,xauth)
for package in "${packages[@]}"; do includes+=("--include=$package"); done
# The app in the root, with nothing of this environment: its own home, an X server of its own.
run_app='chroot "$1" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    KK_QUIT_AFTER_FIRST_FRAME=1 timeout 120 xvfb-run -a -s "-screen 0 500x900x24" kostkladde'
if ! mmdebstrap --variant=apt "${includes[@]}" \
        --hook-dir=/usr/share/mmdebstrap/hooks/file-mirror-automount \
        --customize-hook="chroot \"\$1\" kostkladde --version > $out/version.txt" \
        --customize-hook="$run_app > $out/app.txt 2>&1 || true" \
        --customize-hook="chroot \"\$1\" kostkladde-friends --help > $out/friends.txt 2>&1 || true" \
        --customize-hook="ls \"\$1\"/usr/share/tesseract-ocr/5/tessdata > $out/models.txt" \
        bookworm /dev/null "${sources[@]}" >"$out/mmdebstrap.log" 2>&1; then
    tail -50 "$out/mmdebstrap.log"
    exit 1
fi

status=0
grep -q '^Kostkladde ' "$out/version.txt" || { echo "kostkladde --version failed"; status=1; }
grep -q '^first frame:' "$out/app.txt" || { echo "the installed app drew no first frame"; status=1; }
# Nothing else but the note on the missing runtime folder: a plugin or QML module the package
# lacks shows up here as a warning, even where the window still draws.
if grep -v -e '^first frame:' -e 'XDG_RUNTIME_DIR not set' "$out/app.txt"; then
    echo "the installed app warned (above)"
    status=1
fi
grep -qx deu.traineddata "$out/models.txt" && grep -qx eng.traineddata "$out/models.txt" ||
    { echo "the text recognition models are missing"; status=1; }
grep -q -- '--listen' "$out/friends.txt" ||
    { echo "kostkladde-friends --help failed:"; cat "$out/friends.txt"; status=1; }
[ $status -eq 0 ] && echo "clean install: ok" && cat "$out/version.txt" "$out/app.txt"
exit $status
