# A private desktop for the end-to-end test and the drop benchmark, sourced by both: its own
# Xvfb with a window manager (openbox), its own session bus and accessibility bus with the
# registry, and a temporary home, so the user's desktop and settings are never touched. Qt's
# accessibility bridge is switched on as a screen reader would switch it on.
#
# The sourcing script defines `log MESSAGE`, `fail MESSAGE` (ends the run) and
# `skip MESSAGE` (a tool is missing), and sets `life`: each background process is killed
# after that many seconds whatever happens. Every process started here is ended on the way
# out, so nothing outlives the run even if the run itself is killed.

# The system Python: python3-gi and python3-pyatspi belong to it, not to other Pythons on PATH.
python=/usr/bin/python3

# require_desktop_tools [TOOL...]: skips unless the desktop's tools, and the ones named, are
# installed.
require_desktop_tools() {
    local tool
    for tool in Xvfb openbox xprop xwininfo xdotool dbus-daemon dbus-send timeout ps \
        /usr/libexec/at-spi-bus-launcher /usr/libexec/at-spi2-registryd "$python" "$@"; do
        command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
    done
    "$python" - <<'PY' 2>/dev/null || skip "python3-gi with GTK 3 and python3-pyatspi are needed"
import gi
gi.require_version("Gtk", "3.0")
gi.require_version("Atspi", "2.0")
from gi.repository import Gtk, Atspi
import pyatspi
PY
}

pids=()

# The processes this run started, directly or through them (the buses start the accessibility
# registry and bus themselves), deepest first: each is ended while its parent still lives to
# reap it, so nothing is left to init as a zombie.
descendants_deepest_first() {
    ps -e -o pid=,ppid= | awk -v root=$$ '
        { parent[$1] = $2 }
        END {
            for (pid in parent) {
                depth = 0
                for (p = parent[pid]; p != "" && p != root && p > 1; p = parent[p]) depth++
                if (p == root) print depth, pid
            }
        }' | sort -rn | awk '{ print $2 }'
}

cleanup() {
    local status=$?
    trap - EXIT INT TERM
    local pid
    for pid in $(descendants_deepest_first); do
        [ "$pid" = "$BASHPID" ] && continue
        kill -TERM "$pid" 2>/dev/null
        sleep 0.05
    done
    for _ in $(seq 30); do
        local alive=0
        for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
        [ $alive = 0 ] && break
        sleep 0.1
    done
    for pid in $(descendants_deepest_first); do
        [ "$pid" = "$BASHPID" ] && continue
        kill -KILL "$pid" 2>/dev/null
    done
    wait 2>/dev/null
    rm -rf "$work"
    exit $status
}

# Starts a command in the background under its own time limit and remembers its id.
spawn() {
    local output=$1
    shift
    timeout -s KILL "$life" "$@" >"$output" 2>&1 &
    pids+=($!)
}

wait_for() { # seconds description command...
    local limit=$1 what=$2
    shift 2
    local until=$((SECONDS + limit))
    until "$@" >/dev/null 2>&1; do
        if ((SECONDS >= until)); then
            log "timed out waiting for $what"
            return 1
        fi
        sleep 0.2
    done
}

# start_private_desktop NAME: makes the run's temporary folder `work` and starts the desktop
# in it; everything is ended and the folder removed when the run exits.
start_private_desktop() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/ladeuhr-$1.XXXXXX")
    trap cleanup EXIT
    trap 'exit 1' INT TERM

    # --- A private, clean environment --------------------------------------------------------
    export HOME=$work/home
    export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
    export XDG_RUNTIME_DIR=$work/runtime
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
    chmod 0700 "$XDG_RUNTIME_DIR"
    export LC_ALL=C.UTF-8 TZ=Europe/Berlin
    unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS SESSION_MANAGER WAYLAND_DISPLAY XAUTHORITY
    unset QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS
    # The test suite runs everything else offscreen; this desktop needs the real X11 platform.
    unset QT_QPA_PLATFORM
    export QT_QPA_PLATFORM=xcb QT_AUTO_SCREEN_SCALE_FACTOR=0
    # Qt talks to the accessibility bus only when asked to, since there is no screen reader to
    # switch it on.
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0

    # --- X server ----------------------------------------------------------------------------
    # -displayfd lets the server pick a free display number itself, so parallel runs cannot
    # clash. -noreset: by default the server resets whenever its last client goes, and a
    # client that connects in that moment (the window manager, right after the readiness
    # probe) is refused.
    spawn "$work/xvfb.log" Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp \
        -noreset 3>"$work/display"
    wait_for 20 "the X server" test -s "$work/display" || fail "Xvfb did not start"
    export DISPLAY=":$(head -n 1 "$work/display")"
    wait_for 20 "the X display" xdotool getdisplaygeometry || fail "X display $DISPLAY unusable"
    log "X server on $DISPLAY"

    # --- Window manager ----------------------------------------------------------------------
    # One for the whole run. It frames windows only after they are mapped, which is where a
    # program that places itself too early goes wrong.
    spawn "$work/openbox.log" openbox --sm-disable
    wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
    wait_for 20 "the window manager" wm_running || fail "openbox did not start"
    log "openbox manages the display"

    # --- Session bus and accessibility bus ---------------------------------------------------
    # Qt 6.4 misses the accessibility bus when it is announced before its bridge listens:
    # through AT_SPI_BUS_ADDRESS, or through the AT_SPI_BUS property that the bus launcher puts
    # on the X root window when it sees a DISPLAY. It is found reliably only by asking the
    # session bus's org.a11y.Bus, so neither of the other two ways may exist here: the buses
    # are started without DISPLAY, and AT_SPI_BUS_ADDRESS stays unset.
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
    spawn "$work/dbus.log" env -u DISPLAY \
        dbus-daemon --session --nofork --nopidfile --address="$DBUS_SESSION_BUS_ADDRESS"
    wait_for 20 "the session bus" dbus-send --session --print-reply --dest=org.freedesktop.DBus \
        /org/freedesktop/DBus org.freedesktop.DBus.ListNames || fail "session bus did not start"
    spawn "$work/atspi-launcher.log" env -u DISPLAY /usr/libexec/at-spi-bus-launcher \
        --launch-immediately
    # Asking for the name's owner, not for the address: a call to org.a11y.Bus would start a
    # second launcher through bus activation while the first one is still coming up.
    a11y_bus_owned() {
        dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus \
            /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus \
            2>/dev/null | grep -q true
    }
    wait_for 20 "the accessibility bus" a11y_bus_owned || fail "the accessibility bus did not start"
    a11y_address=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress | tr -d ' \n')
    log "accessibility bus at $a11y_address"
    # The registry is started here rather than by bus activation, which would leave it an
    # orphan of init; as a child of this run it is ended and reaped with the rest.
    spawn "$work/atspi-registry.log" env AT_SPI_BUS_ADDRESS="$a11y_address" \
        /usr/libexec/at-spi2-registryd
    registry_owned() {
        dbus-send --bus="$a11y_address" --print-reply=literal --dest=org.freedesktop.DBus \
            /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner \
            string:org.a11y.atspi.Registry 2>/dev/null | grep -q true
    }
    wait_for 20 "the accessibility registry" registry_owned ||
        fail "the accessibility registry did not start"
}
