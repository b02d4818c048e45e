#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks it the way a distribution would:
# the desktop entry and the metainfo validate, the icon is in the theme, the command is on the
# path, and the help lies where the program looks for it (beside the real executable).
set -euo pipefail
build_dir="$1"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
prefix=/usr/local

DESTDIR="$stage" cmake --install "$build_dir" --prefix "$prefix" >/dev/null
root="$stage$prefix"
app_id=example.velmora.Ladeuhr

fail() { echo "FAIL: $*" >&2; exit 1; }

# ./test installs the validators; a plain ctest without them skips rather than fails.
for tool in desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

[ -x "$root/bin/ladeuhr" ] || fail "bin/ladeuhr is missing or not executable"
program="$(readlink -f "$root/bin/ladeuhr")"
[ "$program" = "$root/lib/ladeuhr/ladeuhr" ] || fail "bin/ladeuhr points to $program"
program_dir="$(dirname "$program")"
# The fifth help candidate: the program's folder, "hilfe/", "index.htm".
[ -f "$program_dir/hilfe/index.htm" ] || fail "no help at $program_dir/hilfe/index.htm"
[ -f "$program_dir/hilfe/hilfe.css" ] || fail "the help's style sheet is missing"

desktop="$root/share/applications/$app_id.desktop"
[ -f "$desktop" ] || fail "desktop entry missing"
output="$(desktop-file-validate "$desktop" 2>&1)" || fail "desktop-file-validate: $output"
[ -z "$output" ] || fail "desktop-file-validate: $output"

metainfo="$root/share/metainfo/$app_id.metainfo.xml"
[ -f "$metainfo" ] || fail "metainfo missing"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"

[ -f "$root/share/icons/hicolor/scalable/apps/$app_id.svg" ] || fail "icon missing"
# A file manager hands files and folders to the program only through a field code.
grep -qx 'Exec=ladeuhr %F' "$desktop" || fail "the desktop entry's Exec takes no files"
# Folders only: a claim on pictures, fonts or web pages would make Ladeuhr their default
# application on a desktop without defaults of its own.
grep -qx 'MimeType=inode/directory;' "$desktop" ||
    fail "the desktop entry claims more than folders: $(grep '^MimeType=' "$desktop")"
# Docks group the window with its launcher by the window's class, which Qt takes from the
# application name.
grep -qx 'StartupWMClass=Ladeuhr' "$desktop" || fail "the desktop entry names no window class"
# Whatever uninstalls by the manifest must find the link as well as the program.
manifest="$build_dir/install_manifest.txt"
grep -qx "$prefix/bin/ladeuhr" "$manifest" || fail "the install manifest does not list bin/ladeuhr"
grep -qx "$prefix/lib/ladeuhr/ladeuhr" "$manifest" || fail "the install manifest does not list the program"
[ -f "$root/share/man/man1/ladeuhr.1" ] || fail "manual page missing"
echo "installed tree is complete"
