#!/usr/bin/env bash
# The report, the help, the version and the profile list load QtCore and nothing of the graphics
# stack: neither linked (ldd) nor loaded at run time (the dynamic loader's own account, which
# also sees what a plugin would pull in), and a suite of the core alone links no QtGui either.
# A short report is mostly start-up, so the HTML parser and the Brotli encoder are loaded where
# they are used only, and every thread starts with little storage of its own.
# Usage: lean_report.sh PROGRAM CORE_SUITE
set -euo pipefail
program="$1"
core_suite="$2"
graphics='lib(Qt6(Gui|Widgets|Svg|XcbQpa|OpenGL|DBus)|EGL|GLX|GLdispatch|OpenGL|X11|X11-xcb|xcb[a-z0-9-]*|xkbcommon[a-z0-9-]*|wayland-[a-z]+|fontconfig|freetype|png16|harfbuzz)\.so'

fail() { echo "FAIL: $*" >&2; exit 1; }

for binary in "$program" "$core_suite"; do
    linked="$(ldd "$binary")"
    if grep -Eq "$graphics" <<<"$linked"; then
        fail "$(basename "$binary") links $(grep -Eo "$graphics" <<<"$linked" | sort -u | tr '\n' ' ')"
    fi
done

site="$(mktemp -d)"
trap 'rm -rf "$site"' EXIT
mkdir -p "$site/bilder"
printf '<html><img src="bilder/a.png"></html>' >"$site/index.html"
head -c 5000 /dev/zero >"$site/bilder/a.png"

check_mode() {
    local loaded
    # Every object the loader maps is named once on a "file=" line, dlopen()ed ones too.
    loaded="$(LD_DEBUG=libs "$program" "$@" 2>&1 >/dev/null | grep -E 'file=' || true)"
    grep -q 'libQt6Core' <<<"$loaded" || fail "the loader's account of '$*' names no libQt6Core"
    if grep -Eq "$graphics" <<<"$loaded"; then
        fail "'ladeuhr $*' loads $(grep -Eo "$graphics" <<<"$loaded" | sort -u | tr '\n' ' ')"
    fi
}
check_mode --version
check_mode --help
check_mode --list-profiles
check_mode --report "$site"
check_mode --report --format html --compression br "$site"
echo "the report path loads no graphics library"

# The HTML parser and the Brotli encoder are opened by the first page parsed and the first size
# compressed with Brotli, not at start: a plain report never maps them, a report that needs one
# maps it and still gets its figures right.
scratch="$(mktemp -d)"
trap 'rm -rf "$site" "$scratch"' EXIT
# Runs the program with its output in $scratch/output and the loader's account of every object
# it maps, dlopen()ed ones too, in $scratch/loaded; the compressed sizes' cache stays in $scratch.
run_logged() {
    rm -f "$scratch"/loader.*
    XDG_CACHE_HOME="$scratch/cache" LD_DEBUG=libs LD_DEBUG_OUTPUT="$scratch/loader" \
        "$program" "$@" >"$scratch/output" || fail "'ladeuhr $*' failed"
    cat "$scratch"/loader.* | grep -E 'file=' >"$scratch/loaded" || true
}
run_logged --report "$site"
program_links="$(ldd "$program")"
for library in 'libmodest\.so' 'libbrotlienc\.so'; do
    ! grep -Eq "$library" <<<"$program_links" || fail "$(basename "$program") links $library"
    ! grep -Eq "$library" "$scratch/loaded" || fail "a plain report loads $library"
done
run_logged --report --format csv --page "$site/index.html" --root "$site"
grep -q 'a\.png' "$scratch/output" || fail "the page report lacks the page's picture"
grep -Eq 'libmodest\.so' "$scratch/loaded" || fail "the page report did not load the HTML parser"
run_logged --report --format csv --compression br "$site"
grep -q 'a\.png' "$scratch/output" || fail "the Brotli report lacks the picture"
grep -Eq 'libbrotlienc\.so' "$scratch/loaded" || fail "--compression br did not load the encoder"
echo "the HTML parser and the Brotli encoder are loaded where they are used only"

# What the program keeps in each thread's own storage is copied into every thread as it starts,
# the first one at every start: tables belong on the heap, made where they are used.
tls_size="$(readelf -lW "$program" | awk '$1 == "TLS" { print $6 }')"
tls_bytes=$((${tls_size:-0}))
[ "$tls_bytes" -le 1024 ] || fail "every thread starts with $tls_bytes bytes of its own storage"
echo "each thread starts with $tls_bytes bytes of its own storage"
