#!/usr/bin/env bash
# Times a real drop of the benchmark's tree onto the window, on a desktop as a screen reader's
# user has it: Xvfb with openbox, the accessibility bus and registry, Qt's bridge on. Another
# program (a GTK 3 drag source standing in for a file manager) offers the tree's root folder
# and the real pointer carries it across; the time runs from the button's release until the
# status bar shows every row listed and selected and the intake ended, read over the
# accessibility bus. Beside it, on the same tree in the same run: ncdu and a one-thread walk
# with a stat of every entry (find).
#
# Usage: bench/xdnd_drop.sh BUILD_DIR [--files N] [--keep-tree DIR] [--rounds K] [--with-bench]
#
# A benchmark, not a test: its figures depend on the machine and on what else runs there.

set -uo pipefail

usage() {
    echo "usage: xdnd_drop.sh BUILD_DIR [--files N] [--keep-tree DIR] [--rounds K] [--with-bench]" >&2
    exit 2
}

[ $# -ge 1 ] || usage
build=$(readlink -f "$1")
shift
files=100000 kept="" rounds=3 with_bench=0
while [ $# -gt 0 ]; do
    case $1 in
    --files | --keep-tree | --rounds)
        [ $# -ge 2 ] || usage
        case $1 in
        --files) files=$2 ;;
        --keep-tree) kept=$(readlink -m "$2") ;;
        --rounds) rounds=$2 ;;
        esac
        shift 2
        ;;
    --with-bench)
        with_bench=1
        shift
        ;;
    *) usage ;;
    esac
done
[[ $files =~ ^[1-9][0-9]{0,6}$ && $rounds =~ ^[1-9][0-9]?$ ]] || usage
ladeuhr=$build/ladeuhr
bench=$build/bench/ladeuhr_bench
for program in "$ladeuhr" "$bench"; do
    [ -x "$program" ] || { echo "not built: $program" >&2; exit 1; }
done

e2e=$(cd "$(dirname "$0")/../tests/e2e" && pwd)
# Each background process is killed after this many seconds whatever happens; the in-process
# benchmark at a million files is the longest of them.
life=3600
# How long one drop may take before the round counts as failed.
drop_limit=900
started=$SECONDS

log() { printf '[xdnd %4ds] %s\n' $((SECONDS - started)) "$*"; }
skip() {
    log "cannot run: $* (see bench/README.md)"
    exit 1
}
fail() {
    log "FAILED: $*"
    for file in "$work"/*.log; do
        [ -s "$file" ] || continue
        echo "----- $(basename "$file")"
        tail -n 20 "$file"
    done
    exit 1
}

source "$e2e/private_desktop.sh"
source "$e2e/drag_gesture.sh"
require_desktop_tools ncdu find
start_private_desktop xdnd

# --- The tree --------------------------------------------------------------------------------
tree=${kept:-$work/web}
timeout "$life" env QT_QPA_PLATFORM=offscreen "$bench" --files "$files" --keep-tree "$tree" \
    --make-tree-only >"$work/tree.log" 2>&1 || fail "the tree could not be made in $tree"
log "$(grep '^tree:' "$work/tree.log")"
# The rows a drop of the root lists: every file and folder below it but the dot names (the
# tree's marker is one).
rows=$(find "$tree" -mindepth 1 -name '.*' -prune -o -print | wc -l)
log "a drop of $tree lists $rows rows"

# --- The walks beside it ---------------------------------------------------------------------
# best_ms K COMMAND...: the shortest of K runs of COMMAND, output discarded, in milliseconds
# with one decimal; fails the run when the command does.
best_ms() {
    local count=$1 best="" round begin took
    shift
    for ((round = 0; round < count; round++)); do
        begin=${EPOCHREALTIME/./}
        timeout "$life" "$@" >/dev/null 2>"$work/walk.log" || fail "$* failed"
        took=$((${EPOCHREALTIME/./} - begin))
        [ -z "$best" ] || ((took < best)) && best=$took
    done
    printf '%d.%d' $((best / 1000)) $((best % 1000 / 100))
}
# Once untimed, so that every figure is taken with a warm cache.
timeout "$life" find "$tree" -printf '%s\n' >/dev/null || fail "find cannot walk $tree"
find_ms=$(best_ms "$rounds" find "$tree" -printf '%s\n')
ncdu_ms=$(best_ms "$rounds" ncdu -0 -o /dev/null "$tree")
log "find $find_ms ms, ncdu $ncdu_ms ms (best of $rounds)"

# --- The drops -------------------------------------------------------------------------------
drop_ms=() drop_after_ms=() polls=() read_ms=()
for ((round = 1; round <= rounds; round++)); do
    # A fresh start each round, with the settings the rounds before left in the private home.
    spawn "$work/ladeuhr-$round.log" "$ladeuhr"
    ladeuhr_pid=${pids[-1]}
    window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Ladeuhr$' | head -n 1)
    [ -n "$window" ] || fail "the Ladeuhr window did not appear"
    # The window manager may still move the window to its stored place.
    sleep 1
    find_drop_target "$window"
    watch_log=$work/watch-$round.log
    spawn "$watch_log" timeout "$drop_limit" "$python" -u "$e2e/read_window.py" \
        --until-listed "$rows"
    watch_pid=${pids[-1]}
    wait_for 60 "the watcher to find the status bar" grep -q '^ready' "$watch_log" ||
        fail "the status bar cannot be read over the accessibility bus"
    drop "web-$round" "$tree"
    wait "$watch_pid" || fail "round $round: the list did not show $rows rows with the intake ended"
    read -r seen before count reading < <("$python" -c '
import json, sys
w = json.loads(open(sys.argv[1]).read().splitlines()[-1])
print(w["seen_us"], w["before_us"], w["polls"], "%.1f" % w["read_ms"])' "$watch_log")
    drop_ms+=($(((seen - released_us) / 1000)))
    # The window got there after the read before the last one had returned.
    drop_after_ms+=($(((before > released_us ? before - released_us : 0) / 1000)))
    polls+=("$count") read_ms+=("$reading")
    log "round $round: listed ${drop_ms[-1]} ms after the release (not before ${drop_after_ms[-1]} ms; $count reads of $reading ms)"
    xdotool windowactivate --sync "$window" key --clearmodifiers alt+e
    if ! wait_for 120 "Ladeuhr to end" sh -c "! kill -0 $ladeuhr_pid"; then
        log "Ladeuhr did not end after Ende; ended by a signal"
        kill -TERM "$ladeuhr_pid" 2>/dev/null
    fi
    wait "$ladeuhr_pid" 2>/dev/null
done

best=0
for ((i = 1; i < rounds; i++)); do ((drop_ms[i] < drop_ms[best])) && best=$i; done
best_drop=${drop_ms[best]}

# --- The in-process figures with the bridge on -------------------------------------------------
if [ "$with_bench" = 1 ]; then
    log "ladeuhr_bench on this desktop (QT_QPA_PLATFORM=xcb, accessibility on)"
    timeout "$life" "$bench" --files "$files" --keep-tree "$tree" --text-mb 0 \
        --skip-header-clicks 2>&1 | tee "$work/bench.log" ||
        fail "ladeuhr_bench failed on the desktop"
fi

# --- The table -------------------------------------------------------------------------------
echo
printf 'xdnd_drop: %s files, %s rows, %d cores, load average %s, best of %d\n' "$files" "$rows" \
    "$(nproc)" "$(cut -d ' ' -f 1-3 /proc/loadavg)" "$rounds"
printf '%-44s %10s   %s\n' "operation" "ms" "rounds"
printf '%-44s %10s   %s\n' "xdnd drop, release until listed and ended" "$best_drop" "${drop_ms[*]}"
printf '%-44s %10s\n' "ncdu -0 -o /dev/null TREE" "$ncdu_ms" "find TREE -printf '%s\\n' (walk + stat)" \
    "$find_ms"
awk -v drop="$best_drop" -v ncdu="$ncdu_ms" -v walk="$find_ms" 'BEGIN {
    printf "ratios: drop/ncdu=%.2f (<=1.0) %s drop/find=%.2f\n", drop / ncdu,
        drop <= ncdu ? "met" : "MISSED", drop / walk
}'
printf 'precision: the status bar was read every 50 ms (one read took %s ms); a drop time is when\n' \
    "${read_ms[best]}"
printf 'the first read that saw the end returned. The window answers a read only when its event\n'
printf 'loop turns, so that read returns right after it got there; it got there no earlier than\n'
printf '%d ms after the release (when the read before had returned). The release is stamped when\n' \
    "${drop_after_ms[best]}"
printf 'xdotool has sent it, a few ms at most after the X server had it.\n'
