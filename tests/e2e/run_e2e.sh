#!/usr/bin/env bash
# End-to-end test on a desktop as users have it: a private X server with a window manager
# (openbox). The real ladeuhr executable is started and closed several times and must come back
# exactly where it was closed; a real XDND drop from another program (a GTK 3 drag source
# standing in for a file manager) fills its list; everything is read back through the
# accessibility bus as a screen reader would see it: the totals, a selection made with the keys,
# the about dialog's text. Last, the longest-texts suite runs on the same display and fonts.
#
# Usage: run_e2e.sh PATH/TO/ladeuhr [PATH/TO/tst_longest_texts]
# Exit codes: 0 passed, 1 failed, 77 skipped (a tool this test needs is not installed).
#
# Everything runs in a private world: its own Xvfb, its own session bus and accessibility bus,
# and a temporary home, so the user's desktop and settings are never touched. Every process
# started here is ended on the way out, and each one also carries its own time limit, so
# nothing outlives the test even if the test itself is killed.

set -uo pipefail

ladeuhr=$(readlink -f "${1:?usage: run_e2e.sh PATH/TO/ladeuhr [PATH/TO/tst_longest_texts]}")
longest_texts=${2:+$(readlink -f "$2")}
here=$(cd "$(dirname "$0")" && pwd)
# The system Python: python3-gi and python3-pyatspi belong to it, not to other Pythons on PATH.
python=/usr/bin/python3
# Diagnostics land next to the test run (ctest's working folder is the build tree).
artifacts=${LADEUHR_E2E_ARTIFACTS:-$PWD/e2e-artifacts}
# Each background process is killed after this many seconds whatever happens; it stays below
# the ctest timeout so that a killed test run leaves nothing behind.
life=450
started=$SECONDS

log() { printf '[e2e %3ds] %s\n' $((SECONDS - started)) "$*"; }
skip() { log "SKIP: $*"; exit 77; }

for tool in Xvfb openbox xprop xwininfo xdotool dbus-daemon dbus-send timeout ps /usr/libexec/at-spi-bus-launcher \
    /usr/libexec/at-spi2-registryd "$python"; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done
"$python" - <<'PY' 2>/dev/null || skip "python3-gi with GTK 3 and python3-pyatspi are needed"
import gi
gi.require_version("Gtk", "3.0")
gi.require_version("Atspi", "2.0")
from gi.repository import Gtk, Atspi
import pyatspi
PY
[ -x "$ladeuhr" ] || { log "not an executable: $ladeuhr"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/ladeuhr-e2e.XXXXXX")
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
trap cleanup EXIT
trap 'exit 1' INT TERM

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

fail() {
    log "FAILED: $*"
    mkdir -p "$artifacts"
    if command -v import >/dev/null 2>&1; then
        timeout 20 import -window root "$artifacts/screen.png" 2>/dev/null &&
            log "screenshot: $artifacts/screen.png"
    fi
    timeout 60 "$python" "$here/read_window.py" --tree >"$artifacts/atspi-tree.txt" 2>&1
    log "accessibility tree: $artifacts/atspi-tree.txt"
    for file in "$work"/*.log; do
        [ -s "$file" ] || continue
        cp "$file" "$artifacts/"
        echo "----- $(basename "$file")"
        tail -n 30 "$file"
    done
    exit 1
}

# --- A private, clean environment ------------------------------------------------------------
export HOME=$work/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 0700 "$XDG_RUNTIME_DIR"
export LC_ALL=C.UTF-8 TZ=Europe/Berlin
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS SESSION_MANAGER WAYLAND_DISPLAY XAUTHORITY
unset QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS
# The suite runs everything else offscreen; this test needs the real X11 platform.
unset QT_QPA_PLATFORM
export QT_QPA_PLATFORM=xcb QT_AUTO_SCREEN_SCALE_FACTOR=0
# Qt talks to the accessibility bus only when asked to, since there is no screen reader to
# switch it on.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0

# --- X server --------------------------------------------------------------------------------
# -displayfd lets the server pick a free display number itself, so parallel runs cannot clash.
# -noreset: by default the server resets whenever its last client goes, and a client that
# connects in that moment (the window manager, right after the readiness probe) is refused.
spawn "$work/xvfb.log" Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset \
    3>"$work/display"
wait_for 20 "the X server" test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"
wait_for 20 "the X display" xdotool getdisplaygeometry || fail "X display $DISPLAY unusable"
log "X server on $DISPLAY"

# --- Window manager --------------------------------------------------------------------------
# One for the whole run. It frames windows only after they are mapped, which is where a
# program that places itself too early goes wrong.
spawn "$work/openbox.log" openbox --sm-disable
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
wait_for 20 "the window manager" wm_running || fail "openbox did not start"
log "openbox manages the display"

# --- Session bus and accessibility bus -------------------------------------------------------
# Qt 6.4 misses the accessibility bus when it is announced before its bridge listens: through
# AT_SPI_BUS_ADDRESS, or through the AT_SPI_BUS property that the bus launcher puts on the X
# root window when it sees a DISPLAY. It is found reliably only by asking the session bus's
# org.a11y.Bus, so neither of the other two ways may exist here: the buses are started
# without DISPLAY, and AT_SPI_BUS_ADDRESS stays unset.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
spawn "$work/dbus.log" env -u DISPLAY \
    dbus-daemon --session --nofork --nopidfile --address="$DBUS_SESSION_BUS_ADDRESS"
wait_for 20 "the session bus" dbus-send --session --print-reply --dest=org.freedesktop.DBus \
    /org/freedesktop/DBus org.freedesktop.DBus.ListNames || fail "session bus did not start"
spawn "$work/atspi-launcher.log" env -u DISPLAY /usr/libexec/at-spi-bus-launcher --launch-immediately
# Asking for the name's owner, not for the address: a call to org.a11y.Bus would start a second
# launcher through bus activation while the first one is still coming up.
a11y_bus_owned() {
    dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q true
}
wait_for 20 "the accessibility bus" a11y_bus_owned || fail "the accessibility bus did not start"
a11y_address=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress | tr -d ' \n')
log "accessibility bus at $a11y_address"
# The registry is started here rather than by bus activation, which would leave it an orphan
# of init; as a child of this run it is ended and reaped with the rest.
spawn "$work/atspi-registry.log" env AT_SPI_BUS_ADDRESS="$a11y_address" /usr/libexec/at-spi2-registryd
registry_owned() {
    dbus-send --bus="$a11y_address" --print-reply=literal --dest=org.freedesktop.DBus \
        /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:org.a11y.atspi.Registry \
        2>/dev/null | grep -q true
}
wait_for 20 "the accessibility registry" registry_owned || fail "the accessibility registry did not start"

# --- The files to drop -----------------------------------------------------------------------
site=$work/site
mkdir -p "$site/img"
head -c 100000 /dev/zero >"$site/index.html"
head -c 17500 /dev/zero >"$site/logo.gif"
head -c 24500 /dev/zero >"$site/img/a.png"
# A dot-file in a dropped folder is skipped by the walk.
echo "Deny from all" >"$site/.htaccess"

# --- Window placement: the frame's corner is stored and comes back ----------------------------
settings="$XDG_CONFIG_HOME/VELMORA Software/Ladeuhr.conf"
stored() { sed -n "s/^$1=//p" "$settings" 2>/dev/null; }
screen_w=1280 screen_h=1024

# The frame's corner and outer size of a client window, "x y width height", once the window
# manager has told the frame's borders.
frame_geometry() {
    local extents info left right top bottom
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
    [ -n "$extents" ] || return 1
    IFS=, read -r left right top bottom <<<"$extents"
    info=$(xwininfo -id "$1" 2>/dev/null) || return 1
    local x y w h
    x=$(awk '/Absolute upper-left X/ { print $4 }' <<<"$info")
    y=$(awk '/Absolute upper-left Y/ { print $4 }' <<<"$info")
    w=$(awk '/Width:/ { print $2 }' <<<"$info")
    h=$(awk '/Height:/ { print $2 }' <<<"$info")
    echo "$((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))"
}

# The centred corner for a room of `free` pixels, worked in twips as the program does (15 twips
# per pixel at 96 dpi): half the free twips, truncated, back to the nearest pixel.
centred() {
    local twips=$(($1 * 15 / 2))
    echo $(((twips + 7) / 15))
}

ladeuhr_pid=""
start_ladeuhr() {
    spawn "$work/ladeuhr-start.log" "$ladeuhr"
    ladeuhr_pid=${pids[-1]}
    window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Ladeuhr$' | head -n 1)
    [ -n "$window" ] || fail "the Ladeuhr window did not appear"
}

# close_ladeuhr close-box|Ende: closes the window the way a user does and waits for the end.
close_ladeuhr() {
    local keys=alt+F4
    [ "$1" = Ende ] && keys=alt+e
    xdotool windowactivate --sync "$window" key --clearmodifiers "$keys"
    wait_for 30 "Ladeuhr to end after $1" sh -c "! kill -0 $ladeuhr_pid" ||
        fail "Ladeuhr did not end after $1"
}

near() { # actual wanted: within one pixel
    local difference=$(($1 - $2))
    ((difference >= -1 && difference <= 1))
}

# First start: nothing stored, the window centred by its outer size.
start_ladeuhr
centred_on_screen() { # window: its frame centred, to the pixel
    read -r fx fy fw fh <<<"$(frame_geometry "$1")" || return 1
    [ -n "$fh" ] && near "$fx" "$(centred $((screen_w - fw)))" &&
        near "$fy" "$(centred $((screen_h - fh)))"
}
wait_for 20 "the first window centred by its outer size" centred_on_screen "$window" ||
    fail "first start not centred: frame $(frame_geometry "$window"), screen ${screen_w}x$screen_h"
read -r corner_x corner_y designed_w designed_h <<<"$(frame_geometry "$window")"
log "first start centred, frame corner $corner_x,$corner_y"
# Docks group a window with its launcher by the window's class, which the desktop entry names.
wm_class=$(xprop -id "$window" WM_CLASS | sed -n 's/.*= //p')
entry_class=$(sed -n 's/^StartupWMClass=//p' "$here/../../resources/linux/example.velmora.Ladeuhr.desktop")
[ -n "$entry_class" ] && [[ "$wm_class" == *", \"$entry_class\"" ]] ||
    fail "window class $wm_class, desktop entry StartupWMClass=$entry_class"
close_ladeuhr close-box
[ "$(stored _Left)" = $((corner_x * 15)) ] && [ "$(stored _Top)" = $((corner_y * 15)) ] ||
    fail "stored _Left/_Top $(stored _Left)/$(stored _Top) for the frame corner $corner_x,$corner_y"

# Three starts and closes, with "&Ende" and with the close box: the window comes back to the
# very same corner each time, and the same corner is stored again.
for way in Ende close-box Ende; do
    start_ladeuhr
    at_stored_corner() {
        read -r fx fy _ <<<"$(frame_geometry "$window")" || return 1
        [ "$fx" = "$corner_x" ] && [ "$fy" = "$corner_y" ]
    }
    wait_for 20 "the window at its stored corner" at_stored_corner ||
        fail "restored frame $(frame_geometry "$window"), stored corner $corner_x,$corner_y"
    close_ladeuhr "$way"
    [ "$(stored _Left)" = $((corner_x * 15)) ] && [ "$(stored _Top)" = $((corner_y * 15)) ] ||
        fail "after closing with $way: stored $(stored _Left)/$(stored _Top), frame corner $corner_x,$corner_y"
    log "start and close with $way: corner $corner_x,$corner_y kept"
done

# --- The program -----------------------------------------------------------------------------
spawn "$work/ladeuhr.log" "$ladeuhr"
ladeuhr_pid=${pids[-1]}
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Ladeuhr$' | head -n 1)
[ -n "$window" ] || fail "the Ladeuhr window did not appear"
# The window moves to its stored place once it is framed; the drop aims at it there.
wait_for 20 "the window at its stored corner" at_stored_corner ||
    fail "restored frame $(frame_geometry "$window"), stored corner $corner_x,$corner_y"
ladeuhr_x=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ { print $4 }')
ladeuhr_y=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ { print $4 }')
WIDTH=$(xwininfo -id "$window" | awk '/Width:/ { print $2 }')
HEIGHT=$(xwininfo -id "$window" | awk '/Height:/ { print $2 }')
log "Ladeuhr window $window at $ladeuhr_x,$ladeuhr_y size ${WIDTH}x$HEIGHT"

# The list's place on the screen, from the accessibility bus; the window's designed layout is
# the fallback (the list spans about 8..608 x 16..233 of the client area at 96 dpi).
list_center() {
    timeout 30 "$python" - "$here" <<'PY'
import json, subprocess, sys
out = subprocess.run([sys.executable, sys.argv[1] + "/read_window.py"], capture_output=True,
                     text=True, timeout=25).stdout
box = ((json.loads(out).get("table") or {}).get("extents")) or {}
if box.get("width", 0) > 20 and box.get("height", 0) > 20:
    print(box["x"] + box["width"] // 2, box["y"] + box["height"] // 2)
PY
}
target=""
until=$((SECONDS + 30))
while [ -z "$target" ] && ((SECONDS < until)); do
    target=$(list_center)
    [ -n "$target" ] || sleep 0.5
done
[ -n "$target" ] || fail "the list is not visible on the accessibility bus"
read -r target_x target_y <<<"$target"
if ((target_x < ladeuhr_x || target_x > ladeuhr_x + WIDTH || target_y < ladeuhr_y || target_y > ladeuhr_y + HEIGHT)); then
    log "list extents $target lie outside the window; using the designed place"
    target_x=$((ladeuhr_x + 300)) target_y=$((ladeuhr_y + 120))
fi
log "drop target $target_x,$target_y"

# --- Dragging --------------------------------------------------------------------------------
# drop NAME PATH...: shows a drag source offering the paths and drags from it onto the list
# with the real pointer. A gesture that did not get as far as handing over the data (the drag
# did not start, or the target never asked for the data) is tried again; once the data has
# been handed over the drop has happened and is not repeated.
source_count=0
drop() {
    local name=$1
    shift
    source_count=$((source_count + 1))
    local title="E2E-Quelle-$source_count" source_log="$work/source-$name.log"
    # The stand-in file manager stays off the accessibility bus; only Ladeuhr is read there.
    spawn "$source_log" env NO_AT_BRIDGE=1 "$python" -u "$here/drag_source.py" "$title" 20 20 "$@"
    local source_pid=${pids[-1]}
    local source_window
    source_window=$(timeout 20 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1)
    [ -n "$source_window" ] || fail "the drag source did not appear"
    eval "$(xdotool getwindowgeometry --shell "$source_window")"
    local from_x=$((X + WIDTH / 2)) from_y=$((Y + HEIGHT / 2))
    local attempt step
    for attempt in 1 2 3; do
        local mark
        mark=$(wc -l <"$source_log")
        xdotool mousemove "$from_x" "$from_y"
        sleep 0.3
        xdotool mousedown 1
        sleep 0.3
        # Past GTK's drag threshold in small steps, until the source reports the drag begun.
        for step in $(seq 1 15); do
            xdotool mousemove $((from_x + 3 * step)) $((from_y + 2 * step))
            sleep 0.1
            tail -n +$((mark + 1)) "$source_log" | grep -q '^drag-begin' && break
        done
        if ! tail -n +$((mark + 1)) "$source_log" | grep -q '^drag-begin'; then
            log "attempt $attempt: the drag did not start"
            xdotool mouseup 1
            sleep 1
            continue
        fi
        # Towards the list in steps, so that the drag protocol follows the pointer across.
        local start_x=$((from_x + 3 * step)) start_y=$((from_y + 2 * step))
        for step in $(seq 1 12); do
            xdotool mousemove $((start_x + (target_x - start_x) * step / 12)) \
                $((start_y + (target_y - start_y) * step / 12))
            sleep 0.08
        done
        # A little time and a last wiggle over the target, so that it has answered the
        # position before the button is released.
        sleep 0.4
        xdotool mousemove $((target_x + 2)) $((target_y + 1))
        sleep 0.3
        xdotool mousemove "$target_x" "$target_y"
        sleep 0.4
        xdotool mouseup 1
        wait_for 15 "the end of the drag" sh -c "tail -n +$((mark + 1)) '$source_log' | grep -q '^drag-end'"
        if tail -n +$((mark + 1)) "$source_log" | grep -q '^drag-data-get'; then
            log "drop of $name delivered (attempt $attempt), pointer $(xdotool getmouselocation)"
            kill -TERM "$source_pid" 2>/dev/null
            return 0
        fi
        log "attempt $attempt: the target did not take the data:"
        tail -n +$((mark + 1)) "$source_log" | sed 's/^/    /'
        sleep 1
    done
    fail "the drop of $name did not reach Ladeuhr"
}

# drag_until_taken NAME PATH...: drags from a new source onto the list and returns as soon as
# the list has asked for the data, while its intake has just begun; the source stays up.
drag_until_taken() {
    local name=$1
    shift
    source_count=$((source_count + 1))
    local title="E2E-Quelle-$source_count"
    source_log="$work/source-$name.log"
    spawn "$source_log" env NO_AT_BRIDGE=1 "$python" -u "$here/drag_source.py" "$title" 20 20 "$@"
    source_pid=${pids[-1]}
    local source_window
    source_window=$(timeout 20 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1)
    [ -n "$source_window" ] || fail "the drag source did not appear"
    eval "$(xdotool getwindowgeometry --shell "$source_window")"
    local from_x=$((X + WIDTH / 2)) from_y=$((Y + HEIGHT / 2)) step
    xdotool mousemove "$from_x" "$from_y"
    sleep 0.3
    xdotool mousedown 1
    sleep 0.3
    for step in $(seq 1 15); do
        xdotool mousemove $((from_x + 3 * step)) $((from_y + 2 * step))
        sleep 0.1
        grep -q '^drag-begin' "$source_log" && break
    done
    grep -q '^drag-begin' "$source_log" || { xdotool mouseup 1; return 1; }
    local start_x=$((from_x + 3 * step)) start_y=$((from_y + 2 * step))
    for step in $(seq 1 12); do
        xdotool mousemove $((start_x + (target_x - start_x) * step / 12)) \
            $((start_y + (target_y - start_y) * step / 12))
        sleep 0.08
    done
    sleep 0.4
    xdotool mousemove $((target_x + 2)) $((target_y + 1))
    sleep 0.3
    xdotool mousemove "$target_x" "$target_y"
    sleep 0.4
    xdotool mouseup 1
    wait_for 15 "the list to ask for the data" grep -q '^drag-data-get' "$source_log"
}

check() { # what ROW_PATH...
    local what=$1
    shift
    log "checking: $what"
    if ! timeout 90 "$python" "$here/check_window.py" 40 "$@" >"$work/check.log" 2>&1; then
        cat "$work/check.log"
        fail "$what"
    fi
    tail -n 1 "$work/check.log"
}

rows=("$site/index.html" "$site/logo.gif" "$site/img/a.png" "$site/img/")

# (a) The folder: every file and subfolder below it, not the folder itself, not the dot-file.
drop site "$site"
check "the drop of the folder" "${rows[@]}"
# The expected texts are computed by the checker; these are the same numbers written out, so
# that a slip in its arithmetic cannot hide one in the program's.
for known in '"Gesamtladezeit": "0:00:30 für 138,7 KB"' '"size": "97,7 KB"' '"size": "17,1 KB"' \
    '"size": "23,9 KB"' '"size": "0 Byte"' '"duration": "0:00:21"'; do
    grep -qF "$known" "$work/check.log" || fail "the checker does not expect $known"
done

# A screen reader meets the columns a user sees, not the sort keys behind them.
timeout 30 "$python" "$here/read_window.py" >"$work/summary.json" &&
    "$python" - "$work/summary.json" <<'PY' || fail "the list shows its sort keys on the accessibility bus: $(cat "$work/summary.json")"
import json, re, sys
table = json.load(open(sys.argv[1], encoding="utf-8")).get("table") or {}
headers = table.get("headers") or []
cells = [cell for row in table.get("cells") or [] for cell in row]
# The keys: hexadecimal lengths and load times, and the change time as 14 digits.
key = re.compile(r"---hidden.*|[0-9A-F]{8}|[0-9]{14}")
keys = [text for text in headers + cells if text and key.fullmatch(text)]
shown = ["Dateiname", "Größe", "Datum", "Dauer h:mm:ss"]
sys.exit(0 if table.get("columns") == 5 and headers[:4] == shown and not keys else 1)
PY
log "the accessibility bus shows the five columns a user sees, no sort key"

# (b) A file that is already listed: no new row, but the drop still ends with the closing
# hint and a recalculation, which the grown file shows (97,7 KB -> 100 KB).
head -c 2400 /dev/zero >>"$site/index.html"
drop index "$site/index.html"
check "the drop of an already listed file" "${rows[@]}"
grep -q '"Gesamtladezeit": "0:00:30 für 141 KB"' "$work/check.log" ||
    fail "the second drop did not recalculate"

# --- A selection made with the keys ----------------------------------------------------------
statistic_reads() {
    timeout 25 "$python" "$here/read_window.py" |
        "$python" -c 'import json, sys; r = json.load(sys.stdin); print(((r.get("labels") or {}).get("Statistik") or {}).get("text"))' |
        grep -qxF "$1"
}
keys_then_statistic() { # keys expected-statistic
    xdotool windowactivate --sync "$window" key --clearmodifiers "$1"
    wait_for 30 "\"$2\" after $1" statistic_reads "$2" || fail "after $1 the statistic is not \"$2\""
    log "after $1: $2"
}
keys_then_statistic alt+k "4 Dateien, davon 0 ausgewählt"
keys_then_statistic ctrl+a "4 Dateien, davon 4 ausgewählt"
keys_then_statistic ctrl+space "4 Dateien, davon 3 ausgewählt"

# The menu key opens the list's context menu; its "Ausgewählte &löschen" removes the three
# selected rows.
xdotool windowactivate --sync "$window" key --clearmodifiers Menu
sleep 1
keys_then_statistic l "1 Datei, davon 0 ausgewählt"

# --- A larger window shows every figure -------------------------------------------------------
# duration_header_whole yes|no: whether the "Dauer h:mm:ss" header lies whole inside the list.
duration_header_whole() {
    timeout 25 "$python" "$here/read_window.py" --column "Dauer h:mm:ss" >"$work/column.json" &&
        "$python" - "$1" "$work/column.json" <<'PY'
import json, sys
found = json.load(open(sys.argv[2], encoding="utf-8"))
table, header = found.get("table"), found.get("header")
if not table or not header or header["width"] <= 0:
    sys.exit(1)
whole = header["x"] >= table["x"] and header["x"] + header["width"] <= table["x"] + table["width"]
sys.exit(0 if whole == (sys.argv[1] == "yes") else 1)
PY
}
wait_for 30 "the duration header cut off at the designed size" duration_header_whole no ||
    fail "at the designed size: $(cat "$work/column.json")"
xdotool windowsize --sync "$window" 1100 640
wait_for 30 "the duration header in view" duration_header_whole yes ||
    fail "the duration header is not in view after widening: $(cat "$work/column.json")"
read -r _ _ grown_w grown_h <<<"$(frame_geometry "$window")"
((grown_w > designed_w && grown_h > designed_h)) ||
    fail "the window did not grow: outer ${grown_w}x$grown_h, designed ${designed_w}x$designed_h"
log "widened to outer ${grown_w}x$grown_h: the duration header is in view"

# --- The about dialog's text, as a screen reader reads it -------------------------------------
timeout 30 "$python" "$here/read_window.py" --press Info || fail "the button Info could not be pressed"
about_readable() {
    timeout 25 "$python" "$here/read_window.py" --about >"$work/about.json" &&
        "$python" - "$work/about.json" <<'PY'
import json, sys
about = json.load(open(sys.argv[1], encoding="utf-8"))
texts = [label.get("name") or "" for label in about.get("labels", [])]
sys.exit(0 if any("Ladeuhr (V" in t and "Praktische Ladezeitkontrolle für Webseiten" in t
                  and "Anregungen" in t for t in texts) else 1)
PY
}
wait_for 30 "the about text on the accessibility bus" about_readable ||
    { cat "$work/about.json"; fail "the about text cannot be read over the accessibility bus"; }
log "about text readable: $(head -c 300 "$work/about.json" | tr -s ' \n' ' ')"
about=$(timeout 30 xdotool search --sync --onlyvisible --name '^Info über Ladeuhr$' | head -n 1)
[ -n "$about" ] || fail "the about dialog did not appear"
wait_for 20 "the about dialog centred by its outer size" centred_on_screen "$about" ||
    fail "about dialog not centred: frame $(frame_geometry "$about"), screen ${screen_w}x$screen_h"
log "about dialog centred, frame $(frame_geometry "$about")"

# --- The size comes back after a restart --------------------------------------------------------
xdotool windowactivate --sync "$about" key --clearmodifiers alt+F4
wait_for 20 "the about dialog to close" sh -c "! xwininfo -id $about | grep -q IsViewable"
close_ladeuhr close-box
[ "$(stored _Width)" = $((grown_w * 15)) ] && [ "$(stored _Height)" = $((grown_h * 15)) ] ||
    fail "stored _Width/_Height $(stored _Width)/$(stored _Height) for outer ${grown_w}x$grown_h"
start_ladeuhr
size_back_in_view() {
    read -r fx fy fw fh <<<"$(frame_geometry "$window")" || return 1
    [ "$fw" = "$grown_w" ] && [ "$fh" = "$grown_h" ] && ((fx >= 0 && fy >= 0)) &&
        ((fx + fw <= screen_w && fy + fh <= screen_h))
}
wait_for 20 "the stored size back, whole on the screen" size_back_in_view ||
    fail "restarted frame $(frame_geometry "$window"), stored outer ${grown_w}x$grown_h"
log "restart: outer ${grown_w}x$grown_h back, frame $(frame_geometry "$window")"
close_ladeuhr Ende

# --- A scaled screen: paths given at the start are listed at once, the corner exact --------------
# 3000 and 1500 twips are 200 and 100 of Qt's pixels, 300 and 150 screen pixels at 150 %. The
# window opens at its designed size, which fits there whole.
sed -i -e 's/^_Left=.*/_Left=3000/' -e 's/^_Top=.*/_Top=1500/' -e '/^_Width=/d' -e '/^_Height=/d' \
    "$settings"
# listed_after SCALE: starts Ladeuhr with the site at that scale factor and sets listed_ms to how
# many milliseconds after its window appeared the paths were listed; leaves it running.
listed_after() {
    spawn "$work/ladeuhr-scale-$1.log" env QT_SCALE_FACTOR="$1" "$ladeuhr" "$site"
    ladeuhr_pid=${pids[-1]}
    window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Ladeuhr$' | head -n 1)
    [ -n "$window" ] || fail "the Ladeuhr window did not appear at scale $1"
    local shown_at
    shown_at=$(date +%s%N)
    wait_for 20 "the start paths listed at scale $1" statistic_reads "4 Dateien, davon 4 ausgewählt" ||
        fail "the paths given at the start were not listed at scale $1"
    listed_ms=$((($(date +%s%N) - shown_at) / 1000000))
}
# The same start at 100 % first, as the measure: reading the accessibility bus takes its own
# time on a busy machine. A wait for the window manager that misses the frame adds seconds.
listed_after 1
plain_ms=$listed_ms
close_ladeuhr Ende
sed -i -e '/^_Width=/d' -e '/^_Height=/d' "$settings"
listed_after 1.5
scaled_ms=$listed_ms
((scaled_ms <= plain_ms + 1500)) ||
    fail "at 150 % the start paths were listed ${scaled_ms} ms after the window appeared, at 100 % after ${plain_ms} ms"
read -r fx fy _ <<<"$(frame_geometry "$window")"
near "$fx" 300 && near "$fy" 150 || fail "at 150 % the frame is at $fx,$fy, not at the stored 300,150"
log "paths listed ${scaled_ms} ms after the window appeared at 150 % (${plain_ms} ms at 100 %), frame corner $fx,$fy"
close_ladeuhr Ende

# --- The longest texts on this display, with its fonts, under the window manager ---------------
if [ -n "$longest_texts" ]; then
    QT_QPA_PLATFORM=xcb timeout 120 "$longest_texts" >"$work/longest-texts.log" 2>&1 ||
        { cat "$work/longest-texts.log"; fail "texts are cut on the X display"; }
    log "longest texts whole: $(grep '^Totals' "$work/longest-texts.log")"
fi

# --- Closing at any moment of an intake --------------------------------------------------------
# A folder of 200,000 empty files takes the window a while; it is closed the moment the drop has
# handed over its data, with the drag source still up or already gone, by "&Ende" and by the
# window manager's close. The program must end by itself, without a crash, and store its corner.
# The corner of the first start again, at the designed size; the scaled start stored its own.
sed -i -e "s/^_Left=.*/_Left=$((corner_x * 15))/" -e "s/^_Top=.*/_Top=$((corner_y * 15))/" \
    -e '/^_Width=/d' -e '/^_Height=/d' "$settings"
big="$work/gross"
mkdir -p "$big"
(cd "$big" && seq -f 'f%06g.html' 1 200000 | xargs touch) || fail "the large folder could not be made"
log "a folder of $(find "$big" -type f | wc -l) files made"
for round in "Ende alive" "close-box gone" "Ende gone" "close-box alive"; do
    read -r way source_state <<<"$round"
    start_ladeuhr
    wait_for 20 "the window at its stored corner" at_stored_corner ||
        fail "restored frame $(frame_geometry "$window"), stored corner $corner_x,$corner_y"
    # A key the program does not keep: it is gone once the settings are written at closing.
    echo "e2e_marke=1" >>"$settings"
    drag_until_taken "gross-$way-$source_state" "$big" ||
        fail "the drag of the large folder did not start"
    [ "$source_state" = gone ] && kill -KILL "$source_pid" 2>/dev/null
    keys=alt+F4
    [ "$way" = Ende ] && keys=alt+e
    xdotool windowactivate --sync "$window" key --clearmodifiers "$keys"
    wait_for 60 "Ladeuhr to end after $way during the intake" sh -c "! kill -0 $ladeuhr_pid" ||
        fail "Ladeuhr did not end after $way during the intake"
    wait "$ladeuhr_pid"
    status=$?
    [ "$status" = 0 ] || fail "Ladeuhr ended with status $status after $way during the intake ($source_state source)"
    [ -z "$(stored e2e_marke)" ] || fail "the settings were not written after $way during the intake"
    [ "$(stored _Left)" = $((corner_x * 15)) ] && [ "$(stored _Top)" = $((corner_y * 15)) ] ||
        fail "after $way during the intake: stored $(stored _Left)/$(stored _Top), frame corner $corner_x,$corner_y"
    kill -TERM "$source_pid" 2>/dev/null
    log "closed with $way during the intake, drag source $source_state: ended cleanly, corner stored"
done

log "PASSED"
exit 0
