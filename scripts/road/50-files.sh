# The road of the file manager's kinds and the shipped sound pool, sourced by
# scripts/road-xvfb after the steps before it (the slideshow "Holiday" is open
# in the storyboard, saved as $work/out/Holiday.dsq): a folder holding an MP4
# video, a PNG picture and an MPEG video (the program's own DVD export of the
# road) is opened in the file manager, which lists all three, and each is
# dragged onto the storyboard, where it becomes a slide (the saved slideshow
# names all three); then a new slideshow gets a
# song from the song wizard on the sound pool the program ships, without a
# question, and plays it; saved, that slideshow is removed again, which
# leaves "Holiday" in front.
# shellcheck shell=bash

files_out="$work/out"
clips="$home/My Audio Video/Clips"
mkdir -p "$clips"
ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=25:duration=3 -f lavfi -i sine=frequency=660:duration=3 \
    -c:v libx264 -pix_fmt yuv420p -c:a aac "$clips/Clip.mp4"
convert -size 480x320 gradient:#3FB950-#1C1D20 "$clips/Still.png"
cp "$files_out/Holiday.mpg" "$clips/Holiday-dvd.mpg"

# README row: add photos (videos)
# --- An MP4, a PNG and an MPEG from the file manager ------------------------
# The address field opens the folder; its list shows the three files in name
# order in the first row.
show_folder "$clips" 3
shot "clips-in-file-manager"
screen_save "$work/clips-listed.png"
# Each file is dragged onto the storyboard on its own, as a person does.
for column in 0 1 2; do
    x=$((688 + 88 * column))
    click "$x" 97
    rest
    drag "$x" 97 512 589
    shot "clip-$column-on-storyboard"
done
click 900 700
save_slideshow "$files_out/Holiday.dsq"
for name in Clip.mp4 Still.png Holiday-dvd.mpg; do
    grep -aq "$name" "$files_out/Holiday.dsq" || fail "the storyboard did not take $name from the file manager"
done
keys Tab
shot "clips-on-timeline"
keys Tab
settle

# README row: a song from loops
# --- The song wizard on the shipped sound pool ------------------------------
# File > New slideshow, then File > Song wizard...: the wizard opens on the
# pool the program ships and asks for a style (Down takes the first, Return
# confirms); "Create a new song" makes the song, which plays at once.
file_menu 0
shot "new-slideshow-for-song"
file_menu $((14 * 10 + 10))
style=$(wait_for_window "^What's your style\?$") || fail "the song wizard asked for no style"
shot "song-wizard-style"
keys Down Return
wait_closed "$style" || fail "the style dialog stayed open"
wizard=$(wait_for_window '^Song Wizard$') || fail "no song wizard"
shot "song-wizard"
before_song="$shots/$(printf '%02d' $step)-song-wizard.png"
# "Create a new song" lies 146 pixels above the wizard's lower edge; the
# wizard is clicked where it lies once it has drawn itself.
eval "$(xdotool getwindowgeometry --shell "$wizard" | sed 's/^/wizard_/')"
xdotool mousemove $((wizard_X + 92)) $((wizard_Y + wizard_HEIGHT - 146)) click 1
# A made song shows in the wizard (its length, Play): a wizard that looks
# as before made none.
wizard_crop() { convert "$1" -crop "${wizard_WIDTH}x${wizard_HEIGHT}+${wizard_X}+${wizard_Y}" +repage "$2"; }
wizard_crop "$before_song" "$work/wizard-before.png"
wizard_changed() {
    screen_save "$work/wizard-now.png"
    wizard_crop "$work/wizard-now.png" "$work/wizard-after.png"
    ! same_picture "$work/wizard-before.png" "$work/wizard-after.png"
}
await wizard_changed || fail "\"Create a new song\" made no song: the wizard looks as before"
shot "song-made"
moving_shot "song-playing" 1
# The wizard's OK closes it and stops the song.
xdotool mousemove $((wizard_X + 180)) $((wizard_Y + wizard_HEIGHT - 27)) click 1
wait_closed "$wizard" || fail "the song wizard stayed open"
open_popup file_menu $((14 * 3))
keys ctrl+a
xdotool type --delay 30 "$files_out/Song.dsq"
keys Return
wait_for_no_window '^Save slideshow' || fail "the save dialog stayed open"
# The slideshow is written safely (a file beside it, synced, renamed): on a
# loaded machine it can land a moment after the dialog has gone.
song_end=$((SECONDS + patience))
while [[ ! -f $files_out/Song.dsq ]] && ((SECONDS < song_end)); do nap 0.5; done
[[ -f $files_out/Song.dsq ]] \
    || fail "the song's slideshow was not saved ($(find "$work" -name 'Song*.dsq' 2>/dev/null | head -n 3 | tr '\n' ' '))"
grep -aq 'beat' "$files_out/Song.dsq" && grep -aq 'bass' "$files_out/Song.dsq" \
    || fail "the song wizard's song is not in the saved slideshow (it names: $(grep -ao '[A-Za-z0-9_ -]*\.\(HDP\|wav\|WAV\)' "$files_out/Song.dsq" | sort -u | head -n 5 | tr '\n' ' '))"
shot "song-saved"
remove_slideshow
[[ -z $question ]] || fail "Remove slideshow asked about the saved song's slideshow"
wait_for_window '^Vistrel$' >/dev/null || fail "no main window after removing the song's slideshow"
shot "song-slideshow-removed"
