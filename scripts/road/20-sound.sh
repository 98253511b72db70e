# shellcheck shell=bash
# The road's sound steps, sourced by scripts/road-xvfb after its first
# steps (its helpers shot, click, drag, keys, file_menu and fail, and $work,
# $home, $shots, $ox, $oy are at hand): a new slideshow with an MP3 as its
# music; a range of the music marked on the ruler and cut out with
# Edit > Edit range > Delete (Ctrl+Del); the music's speed changed in the
# "Drawing (speed and pitch)" mouse mode (Alt+4) by dragging its end; the
# mixer (M) with the music's track muted, the exported sound checked before
# and after; a narration recorded in the record window (R) from the capture
# PCM "narration" that the user's ~/.asoundrc defines (set up by
# road-xvfb); and the BPM Finder (Alt+Y) giving a slideshow the tempo of a
# 100 BPM drum loop, checked in the saved file.

# The sounds, made by sox in a folder of their own beside "Holiday" (the
# files of "Holiday" keep their places in the file manager).
sounds="$home/My Audio Video/Sounds"
mkdir -p "$sounds" "$work/drums"
sox -q -n -r 44100 -c 2 "$sounds/Beach.mp3" synth 12 sine 262 sine 330 tremolo 3 30 vol 0.5
(
    cd "$work/drums"
    m=(-r 44100 -c 1 -b 16)
    beat=26460 # 100 BPM at 44.1 kHz
    sox -q -n "${m[@]}" kick.wav synth 0.14 sine 110:45 fade q 0.002 0.14 0.12 vol 0.8
    sox -q -n "${m[@]}" snare.wav synth 0.12 noise lowpass 6000 fade q 0.001 0.12 0.1 vol 0.45
    sox -q -n "${m[@]}" hat.wav synth 0.04 noise highpass 7000 fade q 0.001 0.04 0.035 vol 0.2
    sox -q -m kick.wav "|sox hat.wav -p pad $((beat / 2))s" hat.wav "${m[@]}" one.wav pad 0 ${beat}s trim 0 ${beat}s
    sox -q -m kick.wav snare.wav "|sox hat.wav -p pad $((beat / 2))s" "${m[@]}" two.wav pad 0 ${beat}s trim 0 ${beat}s
    sox -q one.wav two.wav one.wav two.wav bar.wav
    sox -q bar.wav -r 44100 -c 2 -b 16 "$sounds/Drums 100 BPM.wav" repeat 9 trim 0 20 gain -n -1
) 2>/dev/null || fail "sox could not make the drum loop"

# README row: browse
# (A folder is typed into the file manager's path bar by road-xvfb's
# show_folder.)
# The window whose name matches, once it shows.
await_window() { wait_for_window "$1" || fail "no window \"$1\""; }
# File > Video as AVI... into $1: its settings with OK, then the name; done
# when the file reads.
export_avi() {
    open_popup file_menu $((14 * 11 + 10 * 2 + 14))
    settle
    open_popup keys Return
    settle
    keys ctrl+a
    xdotool type --delay 30 "$1"
    keys Return
    wait_for_media "$1" || fail "the AVI export $1 cannot be read"
    settle
}
# The mean volume in dB of the sound of $1 from $2 s on for $3 s.
mean_volume() {
    ffmpeg -nostats -ss "$2" -t "$3" -i "$1" -map 0:a -af volumedetect -f null - 2>&1 \
        | sed -n 's/.*mean_volume: \(-\?[0-9.]*\) dB.*/\1/p'
}
# The tempo kept in a saved slideshow (its "SVIP" header: a float at 32).
saved_tempo() {
    python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
at = data.find(b'SVIP')
print(struct.unpack_from('<f', data, at + 8 + 32)[0] if at >= 0 else -1)
PY
}

# --- An MP3 as the music of a new slideshow: a photo from "Holiday", then
# the MP3 from "Sounds", dragged onto the storyboard.
file_menu 0
shot "sound-new-slideshow"
show_folder "$home/My Audio Video/Holiday" 5
click 688 97
drag 688 97 512 589
settle
show_folder "$sounds" 2
shot "sound-folder"
click 688 97
drag 688 97 512 589
shot "mp3-on-storyboard"
# The timeline (Tab): the photo from 0 to 10 s, the music with it from 0 to
# 12 s; 82.8 pixels a second from x = 14.
click 900 690
keys Tab
shot "mp3-on-timeline"

# README row: cut out part of the music
# --- A range marked on the ruler, 4 s to 6 s: a click in the ruler band
# moves the start marker, the end marker's handle is dragged; Ctrl+Del
# (Edit > Edit range > Delete) cuts it out of every track and closes the gap.
click 345 476
drag 1001 476 511 476
shot "range-marked"
keys ctrl+Delete
shot "range-cut"
# README row: speed of a sound
# The music's second part (now 4 s to 10 s, 99.4 pixels a second) made
# faster in the speed mouse mode: its end dragged from 10 s to 8 s.
keys alt+4
rest
drag 1002 680 809 680
shot "speed-changed"
keys alt+1

# README row: mix
# --- The exported sound before and after the music's track is muted in the
# mixer. Before: the photo's 10 s less the 2 s cut; the music, 12 s less the
# cut and the 2 s the speed took off, ends with it.
export_avi "$work/out/Sea-before.avi"
shot "sound-exported"
length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/out/Sea-before.avi")
awk -v l="$length" 'BEGIN { exit !(l > 7.5 && l < 9) }' \
    || fail "the film lasts $length s, not 8 s after the cut and the speed change"
before=$(mean_volume "$work/out/Sea-before.avi" 1 6)
awk -v v="$before" 'BEGIN { exit !(v > -30) }' || fail "the music is not heard in the export ($before dB)"
click 900 600
keys m
await_window 'Mixer' >/dev/null
shot "mixer"
# The music lies on the fifth track: its strip's M button.
click $((47 + 4 * 66)) 478
shot "music-muted"
click 900 600
keys m
wait_closed "$(xdotool search --onlyvisible --name 'Mixer' | head -n 1)" || fail "M left the mixer open"
export_avi "$work/out/Sea-muted.avi"
after=$(mean_volume "$work/out/Sea-muted.avi" 1 6)
awk -v v="$after" 'BEGIN { exit !(v < -60) }' || fail "muting the music left it in the export ($after dB)"
echo "road-xvfb: music in the export $before dB, muted $after dB"

# README row: record narration
# --- A narration recorded: R opens the record window; the input
# "narration", a time limit of 6 s, Record; the take is kept (Yes) and OK
# puts it on the slideshow.
click 900 600
keys r
record=$(await_window 'Audio Record')
eval "$(xdotool getwindowgeometry --shell "$record" | sed 's/^/rec_/')"
rec() { xdotool mousemove $((rec_X + $1)) $((rec_Y + $2)) click 1; }
shot "record-window"
open_popup rec 210 50
shot "record-inputs"
rec 114 73
settle
# One step at a time, each handled before the next: a field typed into
# before it has the focus keeps its old value.
xdotool mousemove $((rec_X + 545)) $((rec_Y + 240)) click --repeat 2 --delay 80 1
settle
keys ctrl+a
rest
xdotool type --delay 60 "00:00:06:000"
rest
keys Tab
settle
rec 403 240
shot "record-set"
before=$(program_windows)
rec 55 455
# The take file grows while the window records; the question follows when
# the time limit has ended the recording.
take=
take_end=$((SECONDS + patience))
while [[ -z $take ]] && ((SECONDS < take_end)); do
    nap 0.2
    take=$(ls -t "$home/My Audio Video/"*.WAV 2>/dev/null | head -n 1 || true)
done
[[ -n $take ]] || fail "the recording wrote no take"
wait_for_popup "$before" >/dev/null || fail "the record window asked nothing about the take"
shot "keep-take"
keys Return
shot "take-kept"
eval "$(xdotool getwindowgeometry --shell "$record" | sed 's/^/rec_/')"
rec 475 $((rec_HEIGHT - 27))
shot "narration-on-slideshow"
# The take holds what the capture PCM gave: the narration's first bytes.
soxi -D "$take" | awk '{ exit !($1 > 5.9 && $1 < 6.5) }' || fail "the take $take does not last 6 s"
sox "$take" -t raw -e signed -b 16 "$work/take.raw"
cmp -n "$(stat -c %s "$work/take.raw")" "$work/take.raw" "$work/microphone.raw" \
    || fail "the take is not what the capture PCM gave"

# README row: tempo of the music
# --- The BPM Finder on a drum loop of 100 BPM, in a slideshow of its own:
# the loop from "Sounds" onto the storyboard, selected on the timeline,
# Alt+Y; OK gives the slideshow the tempo, which the saved file keeps.
file_menu 0
shot "drums-new-slideshow"
show_folder "$sounds" 2
click 776 97
drag 776 97 512 589
settle
click 900 690
keys Tab
shot "drums-on-timeline"
click 500 680
keys alt+y
finder=$(await_window 'BPM Finder')
shot "bpm-finder" 120
eval "$(xdotool getwindowgeometry --shell "$finder" | sed 's/^/bpm_/')"
xdotool mousemove $((bpm_X + 464)) $((bpm_Y + 142)) click 1
shot "bpm-set"
open_popup file_menu $((14 * 3))
settle
keys ctrl+a
xdotool type --delay 30 "$work/out/Drums.dsq"
keys Return
shot "drums-saved"
drums=$(find "$work/out" -iname 'Drums.dsq' | head -n 1)
[[ -n $drums ]] || fail "the drum slideshow was not saved"
tempo=$(saved_tempo "$drums")
awk -v t="$tempo" 'BEGIN { exit !(t > 99.5 && t < 100.5) }' || fail "the saved tempo is $tempo, not 100 BPM"
echo "road-xvfb: the BPM Finder gave the slideshow $tempo BPM"
# Back to the storyboard; the two slideshows are removed (File > Remove
# slideshow..., the unsaved one without saving), which brings the road's
# Holiday slideshow back.
click 900 600
keys Tab
shot "drums-storyboard"
for _ in 1 2; do
    remove_slideshow
    if [[ -n $question ]]; then
        shot "sound-close-question"
        keys Tab Tab Return
        wait_closed "$question" || fail "the close question stayed open"
    fi
    shot "sound-slideshow-removed"
done
show_folder "$home/My Audio Video/Holiday" 5
shot "holiday-again"
