#!/usr/bin/env bash
# End-to-end test on a desktop as users have it: a private X server with a window manager
# (openbox). The real ladeuhr executable is started and closed several times and must come back
# exactly where it was closed; a real XDND drop from another program (a GTK 3 drag source
# standing in for a file manager) fills its list; everything is read back through the
# accessibility bus as a screen reader would see it: the totals, a selection made with the keys,
# the about dialog's text. A page is dropped with a preset, Brotli and page mode chosen with the
# keys, and the window's screenshot is read by OCR as a user reads it. Last, the longest-texts
# suite runs on the same display and fonts.
#
# Usage: run_e2e.sh PATH/TO/ladeuhr [PATH/TO/tst_longest_texts]
# Exit codes: 0 passed, 1 failed, 77 skipped (a tool this test needs is not installed).
#
# Everything runs on a private desktop (private_desktop.sh): its own Xvfb, its own session bus
# and accessibility bus, and a temporary home, so the user's desktop and settings are never
# touched. Every process started here is ended on the way out, and each one also carries its
# own time limit, so nothing outlives the test even if the test itself is killed.

set -uo pipefail

ladeuhr=$(readlink -f "${1:?usage: run_e2e.sh PATH/TO/ladeuhr [PATH/TO/tst_longest_texts]}")
longest_texts=${2:+$(readlink -f "$2")}
here=$(cd "$(dirname "$0")" && pwd)
# Diagnostics land next to the test run (ctest's working folder is the build tree).
artifacts=${LADEUHR_E2E_ARTIFACTS:-$PWD/e2e-artifacts}
# Each background process is killed after this many seconds whatever happens; it stays below
# the ctest timeout so that a killed test run leaves nothing behind.
life=450
started=$SECONDS

log() { printf '[e2e %3ds] %s\n' $((SECONDS - started)) "$*"; }
skip() { log "SKIP: $*"; exit 77; }

source "$here/private_desktop.sh"
source "$here/drag_gesture.sh"
require_desktop_tools tesseract import convert
[ -x "$ladeuhr" ] || { log "not an executable: $ladeuhr"; exit 1; }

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

start_private_desktop e2e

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
find_drop_target "$window"

# --- Dragging --------------------------------------------------------------------------------
# drag_until_taken NAME PATH...: drags from a new source onto the list and returns as soon as
# the list has asked for the data, while its intake has just begun; the source stays up.
drag_until_taken() {
    show_drag_source "$@"
    drag_gesture 0 || return 1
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
# The name gives way to the figures: the duration is in view at the designed size already.
wait_for 30 "the duration header in view at the designed size" duration_header_whole yes ||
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

# --- Today's connections: a page dropped with a preset, Brotli and page mode ------------------
# Chosen with the keys a user has: Alt and the label's letter focus a chooser, the arrows pick.
page=$work/seite
mkdir -p "$page/css" "$page/js"
for i in $(seq 1 400); do echo "<p class=\"zeile\">Zeile $i der Seite</p>"; done >"$page/body.txt"
{
    echo '<!DOCTYPE html><html><head><title>Seite</title>'
    echo '<link rel="stylesheet" href="css/site.css"><script src="js/app.js"></script></head><body>'
    cat "$page/body.txt"
    echo '<img src="bild.png" width="10" height="10"></body></html>'
} >"$page/index.html"
rm "$page/body.txt"
for i in $(seq 1 300); do echo ".k$i { margin: ${i}px; color: #123456; }"; done >"$page/css/site.css"
for i in $(seq 1 300); do echo "function f$i() { return $i * 2; }"; done >"$page/js/app.js"
head -c 30000 /dev/urandom >"$page/bild.png"
# The corner of the first start again, at the designed size; the scaled start stored its own.
sed -i -e "s/^_Left=.*/_Left=$((corner_x * 15))/" -e "s/^_Top=.*/_Top=$((corner_y * 15))/" \
    -e '/^_Width=/d' -e '/^_Height=/d' "$settings"
start_ladeuhr
wait_for 20 "the window at its stored corner" at_stored_corner ||
    fail "restored frame $(frame_geometry "$window"), stored corner $corner_x,$corner_y"
find_drop_target "$window"
xdotool windowactivate --sync "$window" key --clearmodifiers alt+v Down Down
xdotool windowactivate --sync "$window" key --clearmodifiers alt+m Down Down
xdotool windowactivate --sync "$window" key --clearmodifiers alt+s
wait_for 10 "the choices stored" sh -c "grep -q '^Verbindung=Chrome Slow 4G' '$settings' &&
    grep -q '^Kompression=br' '$settings' && grep -q '^AlsSeite=1' '$settings'" ||
    fail "the keys did not choose: $(grep -E '^(Verbindung|Kompression|AlsSeite)=' "$settings")"
drop seite "$page/index.html"
milestones_read() {
    timeout 25 "$python" "$here/read_window.py" |
        "$python" -c 'import json, sys; r = json.load(sys.stdin); print(((r.get("labels") or {}).get("Gesamtladezeit") or {}).get("text"))' |
        grep -q '^Darstellung möglich nach 0:00:0[0-9],[0-9]* · Seite geladen nach 0:00:0[0-9],[0-9]*$'
}
wait_for 30 "the page's milestones in the totals" milestones_read ||
    fail "the totals do not show the page's milestones"
sleep 1
mkdir -p "$artifacts"
timeout 20 import -window "$window" "$artifacts/page-window.png" 2>/dev/null ||
    fail "no screenshot of the window"
# Three times the size reads better for the OCR than an eight-point font as it is.
convert "$artifacts/page-window.png" -resize 300% "$work/page-ocr.png"
timeout 60 tesseract "$work/page-ocr.png" "$work/page-ocr" -l deu >/dev/null 2>&1
grep -q "Seite geladen" "$work/page-ocr.txt" ||
    fail "the screenshot does not read \"Seite geladen\": $(tr '\n' ' ' <"$work/page-ocr.txt")"
log "the screenshot reads: $(grep -m1 'Seite geladen' "$work/page-ocr.txt")"
close_ladeuhr Ende
# The next starts are the old ones again.
sed -i -e '/^Verbindung=/d' -e '/^Kompression=/d' -e '/^AlsSeite=/d' "$settings"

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
