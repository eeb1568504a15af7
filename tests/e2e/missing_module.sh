#!/usr/bin/env bash
# missing_module.sh APP DIR PLUGINS: starts a copy of APP whose qt.conf points at an empty QML folder, as
# on a system that lacks the app's QML modules. The app must say which module is missing and
# end with status 1, not crash.
set -uo pipefail
app=$1 dir=$2 plugins=$3
rm -rf "$dir"
mkdir -p "$dir/qml" "$dir/home"
# qt.conf is read beside the program, so the program is linked (or copied) there.
ln "$app" "$dir/kostkladde" 2>/dev/null || cp "$app" "$dir/kostkladde"
printf '[Paths]\nQmlImports=%s/qml\nPlugins=%s\n' "$dir" "$plugins" >"$dir/qt.conf"
HOME="$dir/home" XDG_DATA_HOME="$dir/home" QT_QPA_PLATFORM=offscreen KK_QUIT_AFTER_FIRST_FRAME=1 \
    timeout 60 "$dir/kostkladde" 2>"$dir/stderr.txt"
status=$?
cat "$dir/stderr.txt"
[ $status -eq 1 ] || { echo "exit status $status, expected 1"; exit 1; }
grep -q 'module "' "$dir/stderr.txt" || { echo "no word on the missing module"; exit 1; }
echo "missing module reported"
