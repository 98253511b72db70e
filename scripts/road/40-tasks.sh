# shellcheck shell=bash
# The road of the README's remaining tasks, sourced by scripts/road-xvfb
# after the steps before it (the slideshow "Holiday" is open in the
# storyboard, saved as $work/out/Holiday.dsq, its music "Waves.wav" on a
# sound track): the properties and settings windows (E, A, Ctrl+I, Ctrl+E,
# which renames a slide), the sound object's menu on the timeline (right
# click > Reverse) and Ctrl+B, the Gater (Alt+W), the drawable filter
# (Alt+U) and the Vocoder (Alt+V), each checked in the copy of the music it
# writes (sox).

tasks_dsq="$work/out/Holiday.dsq"
holiday_wav="$home/My Audio Video/Holiday/Waves.wav"

# The window whose name matches, once it shows, with its geometry in
# win_X, win_Y, win_WIDTH, win_HEIGHT; wclick clicks inside it.
task_window() {
    local found
    found=$(wait_for_window "$1") || fail "no window \"$1\""
    eval "$(xdotool getwindowgeometry --shell "$found" | sed 's/^/win_/')"
    echo "$found" >"$work/task-window"
}
wclick() { xdotool mousemove $((win_X + $1)) $((win_Y + $2)) click 1; }
rclick() { xdotool mousemove $((ox + $1)) $((oy + $2)) click 3; }
# A window opened by keys, checked by its name, shown and closed with
# Escape.
look_at() {
    local name=$1 label=$2 found
    shift 2
    keys "$@"
    found=$(wait_for_window "$name") || fail "$* opened no window \"$name\""
    shot "$label"
    keys Escape
    wait_closed "$found" || fail "Escape left \"$name\" open"
}
# The processed copies of the music the program has written (numbered
# copies of Waves beside its other files), newest first.
music_copies() { find "$home" -iname 'Waves[0-9][0-9][0-9].wav' -printf '%T@ %p\n' | sort -rn | cut -d' ' -f2-; }
newest_copy() { music_copies | head -n 1; }
# Waits until a copy newer than `since` (a file) is written and stops
# growing (the road's patience at most); names it.
await_copy() {
    local since=$1 copy= size=-1 now end=$((SECONDS + patience))
    while ((SECONDS < end)); do
        copy=$(find "$home" -iname 'Waves[0-9][0-9][0-9].wav' -newer "$since" | head -n 1)
        if [[ -n $copy ]]; then
            now=$(stat -c %s "$copy")
            [[ $now -gt 44 && $now == "$size" ]] && { echo "$copy"; return 0; }
            size=$now
        fi
        sleep 0.2
    done
    return 1
}
# Compares the processed copy `$1` with the music put through the sox
# effects after the two messages (none: the music as it came), failing with
# `$2`; then saves the slideshow (Ctrl+S) and checks that the saved file
# plays the copy, failing with `$3`.
expect_saved_copy() {
    local copy=$1 unlike=$2 unsaved=$3 name
    shift 3
    sox "$holiday_wav" -t raw -e signed -b 16 "$work/waves-want.raw" "$@"
    sox "$copy" -t raw -e signed -b 16 "$work/copy.raw"
    cmp "$work/waves-want.raw" "$work/copy.raw" || fail "$unlike"
    click 900 600
    save_slideshow "$tasks_dsq"
    name=$(basename "$copy")
    grep -aq "${name%.*}" "$tasks_dsq" || fail "$unsaved"
}
# The RMS level in dB of a sound file (sox).
rms_db() { sox "$1" -n stats 2>&1 | awk '/^RMS lev dB/ { print $4 }'; }
# The share of its 20 ms pieces in which a sound file is silent (below
# -50 dB).
silent_share() {
    sox "$1" -t raw -e signed -b 16 -c 1 -r 44100 "$work/share.raw"
    /usr/bin/python3 - "$work/share.raw" <<'PY'
import array, sys
x = array.array('h', open(sys.argv[1], 'rb').read())
pieces = [x[i:i + 882] for i in range(0, len(x) - 881, 882)]
silent = sum(1 for p in pieces if sum(v * v for v in p) / 882 < (32768 * 10 ** (-50 / 20)) ** 2)
print(round(silent / len(pieces), 3))
PY
}
# The handles of the objects in the timeline's row `y` of a screenshot
# (orange when the object is selected, lilac when not): handle_right gives
# the right edge (window x) of the last one, handle_starts the left edge of
# each.
handle_pixels() {
    convert "$1" -crop 1024x1+$ox+$((oy + $2)) +repage -depth 8 txt:- \
        | awk -F'[:(), ]+' 'NR > 1 { print $1, (($3 == 254 && $4 == 172 && $5 == 62) || ($3 == 153 && $4 == 153 && $5 == 197)) }'
}
handle_right() { handle_pixels "$1" "$2" | awk '$2 { x = $1 } END { print x + 0 }'; }
handle_starts() { handle_pixels "$1" "$2" | awk '$2 && !last { printf "%d ", $1 } { last = $2 }'; }

# README row: settings and properties
# E: the slideshow's properties; A: the audio and video options; Ctrl+I:
# the system information; Ctrl+E: the selected slide's properties, where
# its name is changed, which the saved slideshow keeps.
click 900 700
look_at '^Slideshow properties$' "slideshow-properties" e
look_at '^Audio and Video Options$' "audio-video-options" a
look_at '^System information$' "system-information" ctrl+i
click $(slide_x 1) $slide_y
keys ctrl+e
task_window '^Object properties$'
shot "object-properties"
keys ctrl+a
xdotool type --delay 40 "Harbour at dusk"
keys Return
wait_for_no_window '^Object properties$' || fail "the object's properties stayed open"
shot "object-renamed"
click 900 700
save_slideshow "$tasks_dsq"
grep -aq 'Harbour at dusk' "$tasks_dsq" || fail "the saved slideshow does not keep the slide's new name"

# README row: sound object menu
# On the timeline (Tab) the music is clicked and the right mouse button
# opens its menu; Reverse writes a reversed copy that the object plays.
click 900 700
keys Tab
shot "tasks-timeline"
# The MIDI tune lies on the music's track within the music's length: the
# two share the row, the tune in its upper half, the music in the lower.
music_y=690
screen_save "$work/tasks-timeline.png"
music_end=$(handle_right "$work/tasks-timeline.png" $music_y)
((music_end > 600)) || fail "no music on the timeline's last sound track"
click $((music_end - 80)) $music_y
shot "music-selected"
touch "$work/before-reverse"
before=$(program_windows)
rclick $((music_end - 80)) $music_y
menu=$(wait_for_popup "$before") || fail "the right mouse button opened no menu on the music"
eval "$(xdotool getwindowgeometry --shell "$menu" | sed 's/^/menu_/')"
xdotool mousemove $((menu_X + 40)) $((menu_Y + 72))
shot "sound-object-menu"
xdotool click 1
wait_closed "$menu" || fail "the sound object's menu stayed open"
reversed=$(await_copy "$work/before-reverse") || fail "Reverse wrote no copy of the music"
shot "music-reversed"
expect_saved_copy "$reversed" "$reversed is not the music reversed" \
    "the saved slideshow does not play the reversed music" reverse

# README row: sound objects
# Ctrl+B (Reverse) on the selected music turns its copy round again, where
# it lies: it plays the music as it came; the slideshow keeps the copy.
click $((music_end - 80)) $music_y
settle
touch "$work/before-ctrl-b"
keys ctrl+b
again=$(await_copy "$work/before-ctrl-b") || fail "Ctrl+B changed no sound"
shot "music-reversed-again"
expect_saved_copy "$again" "Ctrl+B did not reverse the music back" \
    "the saved slideshow does not play the processed music"

# README row: rhythmic gate
# Alt+W opens the Gater on the selected music: every second step's fader
# down to nothing, OK: the music the object plays is cut into a rhythm
# (sox reads the copy).
click $((music_end - 80)) $music_y
settle
touch "$work/before-gate"
keys alt+w
task_window '^Gater effect$'
shot "gater"
for step_x in 68 136 204 272 340 408 476 544; do
    drag $((win_X - ox + step_x)) $((win_Y - oy + 131)) $((win_X - ox + step_x)) $((win_Y - oy + 175))
done
shot "gater-steps"
wclick 609 302
wait_for_no_window '^Gater effect$' || fail "the Gater stayed open"
gated=$(await_copy "$work/before-gate") || fail "the Gater wrote no sound"
shot "gated"
share=$(silent_share "$gated")
echo "road-xvfb: the Gater's music is silent in $share of its 20 ms pieces"
awk -v s="$share" 'BEGIN { exit !(s > 0.3 && s < 0.7) }' || fail "the Gater's music is silent in $share of it, not about half"

# README row: draw a filter
# Alt+U opens the drawable filter on the selected music: one stroke along
# the bottom of its picture, OK: the music the object plays is filtered
# nearly to silence (checked below). Alt+V opens the Vocoder (Escape
# closes it).
click $((music_end - 80)) $music_y
settle
touch "$work/before-filter"
keys alt+u
task_window '^Drawable filter$'
shot "drawable-filter"
drag $((win_X - ox + 30)) $((win_Y - oy + 316)) $((win_X - ox + 860)) $((win_Y - oy + 316))
shot "filter-drawn"
wclick 971 451
wait_for_no_window '^Drawable filter$' || fail "the drawable filter stayed open"
filtered=$(await_copy "$work/before-filter") || fail "the drawable filter wrote no sound"
shot "filter-applied"
click $((music_end - 80)) $music_y
look_at '^Vocoder$' "vocoder" alt+v

# The sound the filter wrote, once the slideshow is saved
# and closed (File > Remove slideshow...), read by sox; Ctrl+O opens it
# again.
click 900 600
keys Tab
settle
save_slideshow "$tasks_dsq"
remove_slideshow
[[ -z $question ]] || fail "Remove slideshow asked about the saved slideshow"
shot "tasks-removed"
loud=$(rms_db "$holiday_wav")
quiet=$(rms_db "$filtered")
echo "road-xvfb: the music at $loud dB, filtered $quiet dB"
awk -v l="$loud" -v q="$quiet" 'BEGIN { exit !(q < l - 20) }' || fail "the drawn filter left the music at $quiet dB ($loud dB before)"
click 900 700
keys ctrl+o
wait_for_window '^Load slideshow' >/dev/null || fail "Ctrl+O showed no load dialog"
keys ctrl+a
xdotool type --delay 30 "$tasks_dsq"
keys Return
wait_for_no_window '^Load slideshow' || fail "the slideshow did not load again"
shot "tasks-reloaded"
