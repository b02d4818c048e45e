# Dragging paths onto Ladeuhr's list on the private desktop, as a user does from a file
# manager: a GTK 3 drag source (drag_source.py) offers them as text/uri-list and the real
# pointer, moved by xdotool, carries them across with the X drag protocol. Sourced after
# private_desktop.sh by the end-to-end test and the drop benchmark.

here_of_drag=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# find_drop_target WINDOW: sets target_x and target_y to the middle of the list, as the
# accessibility bus places it; the window's designed layout is the fallback (the list spans
# about 8..608 x 16..233 of the client area at 96 dpi).
find_drop_target() {
    local info x y width height target=""
    info=$(xwininfo -id "$1")
    x=$(awk '/Absolute upper-left X/ { print $4 }' <<<"$info")
    y=$(awk '/Absolute upper-left Y/ { print $4 }' <<<"$info")
    width=$(awk '/Width:/ { print $2 }' <<<"$info")
    height=$(awk '/Height:/ { print $2 }' <<<"$info")
    log "Ladeuhr window $1 at $x,$y size ${width}x$height"
    local until=$((SECONDS + 30))
    while [ -z "$target" ] && ((SECONDS < until)); do
        target=$(timeout 30 "$python" - "$here_of_drag" <<'PY'
import json, subprocess, sys
out = subprocess.run([sys.executable, sys.argv[1] + "/read_window.py"], capture_output=True,
                     text=True, timeout=25).stdout
box = ((json.loads(out).get("table") or {}).get("extents")) or {}
if box.get("width", 0) > 20 and box.get("height", 0) > 20:
    print(box["x"] + box["width"] // 2, box["y"] + box["height"] // 2)
PY
        )
        [ -n "$target" ] || sleep 0.5
    done
    [ -n "$target" ] || fail "the list is not visible on the accessibility bus"
    read -r target_x target_y <<<"$target"
    if ((target_x < x || target_x > x + width || target_y < y || target_y > y + height)); then
        log "list extents $target lie outside the window; using the designed place"
        target_x=$((x + 300)) target_y=$((y + 120))
    fi
    log "drop target $target_x,$target_y"
}

source_count=0
# show_drag_source NAME PATH...: shows a new drag source offering the paths; sets source_log,
# source_pid and the middle of its window, from_x and from_y.
show_drag_source() {
    local name=$1
    shift
    source_count=$((source_count + 1))
    local title="Ziehquelle-$source_count"
    source_log="$work/source-$name.log"
    # The stand-in file manager stays off the accessibility bus; only Ladeuhr is read there.
    spawn "$source_log" env NO_AT_BRIDGE=1 "$python" -u "$here_of_drag/drag_source.py" \
        "$title" 20 20 "$@"
    source_pid=${pids[-1]}
    local source_window X Y WIDTH HEIGHT SCREEN WINDOW
    source_window=$(timeout 20 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1)
    [ -n "$source_window" ] || fail "the drag source did not appear"
    eval "$(xdotool getwindowgeometry --shell "$source_window")"
    from_x=$((X + WIDTH / 2)) from_y=$((Y + HEIGHT / 2))
}

# drag_gesture MARK: presses on the drag source and moves past GTK's drag threshold in small
# steps until the source reports the drag begun after line MARK of its log; then towards the
# target in steps, so that the drag protocol follows the pointer across, and releases there.
# Sets released_us to the moment of the release, in microseconds of the real-time clock.
# Returns 1, with the button released, when the drag did not begin.
drag_gesture() {
    local mark=$1 step
    xdotool mousemove "$from_x" "$from_y"
    sleep 0.3
    xdotool mousedown 1
    sleep 0.3
    for step in $(seq 1 15); do
        xdotool mousemove $((from_x + 3 * step)) $((from_y + 2 * step))
        sleep 0.1
        tail -n +$((mark + 1)) "$source_log" | grep -q '^drag-begin' && break
    done
    if ! tail -n +$((mark + 1)) "$source_log" | grep -q '^drag-begin'; then
        xdotool mouseup 1
        return 1
    fi
    local start_x=$((from_x + 3 * step)) start_y=$((from_y + 2 * step))
    for step in $(seq 1 12); do
        xdotool mousemove $((start_x + (target_x - start_x) * step / 12)) \
            $((start_y + (target_y - start_y) * step / 12))
        sleep 0.08
    done
    # A little time and a last wiggle over the target, so that it has answered the position
    # before the button is released.
    sleep 0.4
    xdotool mousemove $((target_x + 2)) $((target_y + 1))
    sleep 0.3
    xdotool mousemove "$target_x" "$target_y"
    sleep 0.4
    xdotool mouseup 1
    released_us=${EPOCHREALTIME/./}
}

# drop NAME PATH...: drags the paths from a new drag source onto the list. A gesture that did
# not get as far as handing over the data (the drag did not start, or the target never asked
# for the data) is tried again; once the data has been handed over the drop has happened and
# is not repeated.
drop() {
    local name=$1
    show_drag_source "$@"
    local attempt
    for attempt in 1 2 3; do
        local mark
        mark=$(wc -l <"$source_log")
        if ! drag_gesture "$mark"; then
            log "attempt $attempt: the drag did not start"
            sleep 1
            continue
        fi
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
