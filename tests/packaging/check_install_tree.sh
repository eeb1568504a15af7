#!/usr/bin/env bash
# check_install_tree.sh BUILD ROOT: installs the build into ROOT (prefix /usr) and checks that
# the program, its desktop entry, icon and metainfo, and the friends service's unit and
# settings are where they belong, and that the entry and the metainfo are valid.
set -euo pipefail
build=$1 root=$2
rm -rf "$root"
DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null

id=de.kostkladde.Kostkladde
status=0
while read -r _ file; do
    [ -f "$root/$file" ] || { echo "not installed: /$file"; status=1; }
done < <(grep -v '^#' "$(dirname "$0")/installed-files.txt")
[ $status -eq 0 ] || exit 1

desktop-file-validate "$root/usr/share/applications/$id.desktop"
# The metainfo, its desktop entry and its icon together, as a software centre's index reads them.
appstreamcli validate-tree --no-net "$root"

# The unit starts the program where it was installed.
grep -qx 'ExecStart=/usr/bin/kostkladde-friends' \
    "$root/usr/lib/systemd/system/kostkladde-friends.service" ||
    { echo "the unit does not start /usr/bin/kostkladde-friends"; exit 1; }
echo "install tree: ok"
