# Shared by ./run and ./test: installs what is missing and builds. Sourced, not run.

LADEUHR_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# What building and running Ladeuhr needs on Debian 12.
LADEUHR_BUILD_PACKAGES=(g++ cmake make qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6
    qt6-qpa-plugins libgl-dev libxcb1-dev pkg-config fonts-dejavu-core qt6-translations-l10n
    zlib1g-dev libbrotli-dev libzstd-dev libmodest-dev)
# What the headless test suite needs besides: a virtual X server with a window manager, a drag
# source and the accessibility bus for the end-to-end test (and a screenshot tool for its
# failures), the validators for the installed tree, the reference compressors the benchmark
# compares with, a browser that opens the HTML report and reads its DOM back, and a validator for
# the JUnit report, libgumbo, with which the HTML report's suite reads the report back, what
# makes and checks the Debian package, an OCR with its German words, which reads the
# end-to-end test's screenshot as a user would, and a YAML reader for the GitHub Action's steps.
LADEUHR_TEST_PACKAGES=(xvfb xauth openbox x11-utils xdotool imagemagick python3 python3-gi
    gir1.2-gtk-3.0 python3-pyatspi gir1.2-atspi-2.0 at-spi2-core dbus dbus-x11 procps
    desktop-file-utils appstream gzip brotli chromium libxml2-utils libgumbo-dev
    lintian dpkg-dev file tesseract-ocr tesseract-ocr-deu python3-yaml)
# What ./package needs besides the build: dpkg-shlibdeps finds the package's dependencies.
LADEUHR_PACKAGE_PACKAGES=(dpkg-dev file)

ladeuhr_install_missing() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    echo "Installing missing packages: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "These packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
            return 1
        fi
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# ladeuhr_configure BUILD_DIR [extra cmake arguments...]
ladeuhr_configure() {
    local build_dir="$1"
    shift
    # A compiler cache, where one is installed, makes rebuilds in several checkouts cheap.
    local launcher=()
    if command -v ccache >/dev/null; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
        # Paths below the checkout's parent count relative, so checkouts side by side share hits.
        export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$LADEUHR_ROOT")}" CCACHE_NOHASHDIR=1
    fi
    cmake -S "$LADEUHR_ROOT" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
}

# ladeuhr_build BUILD_DIR [targets...]  (all targets when none are named)
ladeuhr_build() {
    local build_dir="$1"
    shift
    local targets=()
    [ $# -gt 0 ] && targets=(--target "$@")
    cmake --build "$build_dir" --parallel "$(nproc)" "${targets[@]}"
}
