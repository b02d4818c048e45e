#!/usr/bin/env bash
# Builds the Debian package from a built tree and checks it as a distribution would: lintian
# finds no error, the package holds every file `cmake --install` installs, and its report runs.
# Installed with apt only as root on Debian (as in CI), and removed again; elsewhere the package
# is unpacked into a scratch folder and run from there.
# Usage: check_package.sh BUILD_DIR
set -euo pipefail
build_dir="$(cd "$1" && pwd)"
work="$(mktemp -d)"
installed_here=""
cleanup() {
    if [ -n "$installed_here" ]; then
        dpkg --remove ladeuhr >/dev/null || echo "WARNING: dpkg --remove ladeuhr failed" >&2
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# ./test installs these; a plain ctest without them skips rather than fails.
for tool in cpack dpkg-deb dpkg-shlibdeps lintian; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

# The package is made in a folder of its own, so that the build tree keeps nothing of it.
cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
shopt -s nullglob
debs=("$work"/out/ladeuhr_*_*.deb)
[ ${#debs[@]} -eq 1 ] || fail "cpack made ${#debs[@]} packages named ladeuhr_VERSION_ARCH.deb"
deb="${debs[0]}"
version="$(dpkg-deb --field "$deb" Version)"
[ "$(basename "$deb")" = "ladeuhr_${version}_$(dpkg --print-architecture).deb" ] ||
    fail "the package is called $(basename "$deb")"
depends="$(dpkg-deb --field "$deb" Depends)"
# dpkg-shlibdeps found the libraries: QtCore for the report, the widgets for the window; the
# libraries loaded at run time are named by hand.
for library in libqt6core6 libqt6widgets6 libqt6svg6 libc6 qt6-qpa-plugins libmodest0 libbrotli1; do
    grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done

# No errors and no warnings, as docs/install.md promises; the notes left are listed there with
# their reasons.
lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
if grep -q '^[EW]: ' "$work/lintian.log"; then
    cat "$work/lintian.log" >&2
    fail "lintian reports errors or warnings"
fi

# Every file an installation has is in the package: the manifest of an installation under /usr,
# with manual pages and the changelog compressed as Debian keeps them.
DESTDIR="$work/stage" cmake --install "$build_dir" --prefix /usr >/dev/null
listed="$(dpkg-deb --contents "$deb" | awk '{ print $6 }' | sed 's|^\./|/|; s|/$||')"
missing=()
while IFS= read -r file; do
    grep -qxF "$file" <<<"$listed" || grep -qxF "$file.gz" <<<"$listed" || missing+=("$file")
done <"$build_dir/install_manifest.txt"
[ ${#missing[@]} -eq 0 ] || fail "the package lacks ${missing[*]}"
# What a desktop and a user look for by name, also should the installation itself lose one.
app_id=example.velmora.Ladeuhr
for file in /usr/share/applications/$app_id.desktop /usr/share/metainfo/$app_id.metainfo.xml \
    /usr/share/icons/hicolor/scalable/apps/$app_id.svg /usr/lib/ladeuhr/hilfe/index.htm \
    /usr/share/man/man1/ladeuhr.1.gz; do
    grep -qxF "$file" <<<"$listed" || fail "the package lacks $file"
done
[ -n "$(cat "$build_dir/install_manifest.txt")" ] || fail "the install manifest is empty"

site="$work/site"
mkdir -p "$site/bilder"
printf '<html><img src="bilder/a.png"></html>\n' >"$site/index.html"
head -c 20000 /dev/zero >"$site/bilder/a.png"
expected="$("$build_dir/ladeuhr" --report --format csv "$site")"

run_installed() {
    local program="$1"
    local output
    # As in a CI image without a desktop: the report must not look for a display.
    output="$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --report --format csv "$site")" ||
        fail "$program --report failed"
    [ "$output" = "$expected" ] || fail "$program --report differs from the build's: $output"
    env -u DISPLAY -u WAYLAND_DISPLAY "$program" --version | grep -q "^Ladeuhr .*($version)$" ||
        fail "$program --version"
}

dpkg-deb -x "$deb" "$work/unpacked"
[ -L "$work/unpacked/usr/bin/ladeuhr" ] || fail "usr/bin/ladeuhr is no link"
run_installed "$work/unpacked/usr/bin/ladeuhr"

if [ "$(id -u)" -eq 0 ] && [ -r /etc/debian_version ] && command -v apt-get >/dev/null; then
    if dpkg-query -W -f='${Status}' ladeuhr 2>/dev/null | grep -q "install ok installed"; then
        echo "ladeuhr is installed on this machine already: not installing over it"
    else
        installed_here=yes
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
            -o DPkg::Lock::Timeout=300 "$deb" >"$work/apt.log" 2>&1 ||
            { cat "$work/apt.log" >&2; fail "apt-get install of the package failed"; }
        run_installed /usr/bin/ladeuhr
        man -w ladeuhr >/dev/null 2>&1 || [ -f /usr/share/man/man1/ladeuhr.1.gz ] ||
            fail "the manual page is not installed"
    fi
fi
echo "the package $(basename "$deb") is complete and lintian-clean"
