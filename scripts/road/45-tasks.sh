# shellcheck shell=bash
# More of the README's tasks, sourced by scripts/road-xvfb after
# 40-tasks.sh (whose helpers it uses; "Holiday" is open in the storyboard
# with its music on a sound track): the film ended with its last picture by
# the music's right edge dragged back on the timeline (the AVI export read
# by ffprobe and ffmpeg), a slide dragged on the timeline with the slides
# after it, the file manager's views, Backspace and a bookmark (Ctrl+Q), a
# video slide dragged back into the file manager as a take, the slideshow
# e-mailed (Shift+U) to a stand-in for the desktop's mail program, and a
# photo edited in a stand-in paint program from the slide's effects menu.

# The AVI export's length in seconds and the mean brightness (0 to 255) of
# its last picture.
film_length() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }
last_brightness() {
    ffmpeg -v error -sseof -0.3 -i "$1" -frames:v 1 \
        -vf "signalstats,metadata=print:key=lavfi.signalstats.YAVG:file=-" -f null - 2>/dev/null \
        | sed -n 's/^lavfi.signalstats.YAVG=//p' | head -n 1
}
# The file manager's list, to compare two moments of it.
list_crop() { convert "$1" -crop 360x260+$((ox + 650))+$((oy + 80)) +repage "$2"; }
# The file manager's path bar, which names the folder shown.
path_crop() { convert "$1" -crop 580x16+$((ox + 430))+$((oy + 55)) +repage "$2"; }
same_picture() { [[ $(compare -metric AE "$1" "$2" null: 2>&1 || true) == 0 ]]; }
# The picture of the storyboard's slide `index` (without the frame that
# marks a selected slide) from a screenshot.
thumb_crop() { convert "$1" -crop 116x72+$((ox + sb_left + $2 * sb_pitch + 10))+$((oy + 539)) +repage "$3"; }
# The picture track's row and the storyboard's empty area.
pictures_y=520

# README row: end of the film
# When the music outlasts the pictures the film's end is black: the last
# two slides are made 2 s each (their time texts), so that the music, which
# starts with the pictures, ends well after them, and an AVI export ends in
# black. Then on the timeline (Tab) the music's right edge is dragged back
# to the end of the last slide; the AVI export then ends with the last
# picture.
click 900 700
for slide in 2 3; do
    open_popup click $(time_x $slide) $buttons_y
    keys ctrl+a 2 Tab
    keys Return
    settle
done
shot "last-slides-shortened"
export_avi "$work/out/Holiday-long.avi"
old_length=$(film_length "$work/out/Holiday-long.avi")
old_end=$(last_brightness "$work/out/Holiday-long.avi")
click 900 700
keys Tab
settle
shot "film-timeline"
screen_save "$work/film-timeline.png"
pictures_end=$(handle_right "$work/film-timeline.png" $pictures_y)
music_end=$(handle_right "$work/film-timeline.png" $music_y)
((music_end > pictures_end + 50)) || fail "the music does not outlast the pictures ($music_end, $pictures_end)"
drag $((music_end - 3)) $music_y $((pictures_end - 2)) $music_y
shot "music-ends-with-pictures"
screen_save "$work/film-timeline-2.png"
now_end=$(handle_right "$work/film-timeline-2.png" $music_y)
echo "road-xvfb: the music's end moved from x = $music_end to $now_end, the pictures end at $pictures_end"
click 900 600
keys Tab
settle
export_avi "$work/out/Holiday-end.avi"
shot "film-ends-exported"
new_length=$(film_length "$work/out/Holiday-end.avi")
new_end=$(last_brightness "$work/out/Holiday-end.avi")
echo "road-xvfb: the film lasted $old_length s ending at brightness $old_end, now $new_length s ending at $new_end"
awk -v o="$old_length" -v n="$new_length" 'BEGIN { exit !(n < o - 5) }' \
    || fail "the film still lasts $new_length s ($old_length s before)"
awk -v b="$old_end" -v e="$new_end" 'BEGIN { exit !(b < 20 && e > 60) }' \
    || fail "the film does not end with its last picture (brightness $old_end before, $new_end now)"

# README row: move with the following slides
# On the timeline the second slide dragged to the right takes the slides
# after it along: the first slide stays, the last one moves as far; Ctrl+Z
# puts them back.
click 900 600
keys Tab
settle
screen_save "$work/move-before.png"
starts_before=($(handle_starts "$work/move-before.png" $pictures_y))
grab_x=$(($(handle_right "$work/move-before.png" $pictures_y) * 2 / 5))
drag $grab_x $pictures_y $((grab_x + 80)) $pictures_y
shot "slides-moved"
screen_save "$work/move-after.png"
starts_after=($(handle_starts "$work/move-after.png" $pictures_y))
echo "road-xvfb: the slides' handles from ${starts_before[*]} to ${starts_after[*]}"
# The handles before the dragged slide stay where they were; each of the
# dragged slide and the slides after it is found again about as far to the
# right as the pointer went, while in view.
awk -v a="${starts_before[*]}" -v b="${starts_after[*]}" -v grab=$grab_x 'BEGIN {
    n = split(a, x, " "); m = split(b, y, " ")
    for (i = 1; i <= n; i++) if (x[i] <= grab) dragged = x[i]
    for (i = 1; i <= n; i++) {
        found = 0
        for (j = 1; j <= m; j++) {
            d = y[j] - x[i]
            if (x[i] < dragged ? d == 0 : d > 40 && d < 120) found = 1
        }
        if (!found && (x[i] < dragged || x[i] + 120 < 1000)) {
            print "road-xvfb: no handle of the slide at x = " x[i] " after the drag" > "/dev/stderr"
            exit 1
        }
        if (x[i] >= dragged && found) moved++
    }
    exit !(moved >= 3)
}' || fail "the slides after the dragged one did not move along with it"
keys ctrl+z
shot "slides-back"
screen_save "$work/move-undone.png"
# (Ctrl+Z brings back the view's zoom of the step before as well: the
# handles lie as before, measured from the first to the last.)
starts_undone=$(handle_starts "$work/move-undone.png" $pictures_y)
echo "road-xvfb: after Ctrl+Z the handles lie at $starts_undone"
awk -v a="${starts_before[*]}" -v b="$starts_undone" 'BEGIN {
    n = split(a, x, " "); m = split(b, y, " ")
    if (n != m) exit 1
    for (i = 2; i < n; i++) {
        d = (x[i] - x[1]) / (x[n] - x[1]) - (y[i] - y[1]) / (y[m] - y[1])
        if (d > 0.01 || d < -0.01) exit 1
    }
}' || fail "Ctrl+Z did not put the slides back"
click 900 600
keys Tab
settle

# README row: browse
# The file manager's menu (right click on its empty area) shows the list
# as Details and again as Large icons; Backspace goes to the parent
# folder, where Ctrl+Q makes a link to it on the bookmark bar; the link,
# clicked from another folder, shows it again.
show_folder "$home/My Audio Video/Holiday" 5
screen_save "$work/list-icons.png"
list_crop "$work/list-icons.png" "$work/list-icons-crop.png"
list_menu() {
    local before menu
    before=$(program_windows)
    rclick 900 300
    menu=$(wait_for_popup "$before") || fail "the file manager's menu did not open"
    eval "$(xdotool getwindowgeometry --shell "$menu" | sed 's/^/menu_/')"
    shot "file-manager-menu"
    xdotool mousemove $((menu_X + 30)) $((menu_Y + $1)) click 1
    wait_closed "$menu" || fail "the file manager's menu stayed open"
}
# Whether the list looks as it did with its icons (the picture `file`).
list_as_icons() {
    screen_save "$1"
    list_crop "$1" "${1%.png}-crop.png"
    same_picture "$work/list-icons-crop.png" "${1%.png}-crop.png"
}
list_not_as_icons() { ! list_as_icons "$1"; }
list_menu 20
await list_not_as_icons "$work/list-details.png" || fail "Details changed nothing"
shot "list-details"
list_menu 34
await list_as_icons "$work/list-icons-2.png" || fail "Large icons did not bring the icons back"
shot "list-large-icons"
click 692 97
settle
list_sum
keys BackSpace
wait_for_list "$screen" 3 "Backspace did not go to the parent folder"
shot "parent-folder"
screen_save "$work/parent.png"
path_crop "$work/parent.png" "$work/parent-path.png"
path_crop "$work/list-icons.png" "$work/holiday-path.png"
same_picture "$work/parent-path.png" "$work/holiday-path.png" && fail "Backspace did not go to the parent folder"
keys ctrl+q
shot "bookmark-added"
show_folder "$home/My Audio Video/Holiday" 5
list_sum
click 526 142
wait_for_list "$screen" 3 "the link did not show the folder"
shot "bookmark-clicked"
screen_save "$work/bookmark.png"
path_crop "$work/bookmark.png" "$work/bookmark-path.png"
same_picture "$work/parent-path.png" "$work/bookmark-path.png" || fail "the link did not show the folder"

# README row: keep a video slide as a take
# A video (made by ffmpeg) dropped after the last slide; its slide dragged
# from the storyboard onto the file manager's list: a take file is written
# in the shown folder and the slide leaves the slideshow.
videos="$home/My Audio Video/Videos"
mkdir -p "$videos"
ffmpeg -v error -f lavfi -i testsrc=size=320x240:rate=25 -t 4 -c:v mpeg4 -q:v 4 "$videos/Boat.avi" \
    || fail "ffmpeg could not make the video"
click 900 700
screen_save "$work/take-before.png"
thumb_crop "$work/take-before.png" 4 "$work/take-before-crop.png"
show_folder "$videos" 1
click 688 97
drag 688 97 880 589
# Waits until the fifth slide's picture is another than before the drop
# (`changed` 1) or again the one it was (`changed` 0).
await_thumb() {
    local changed=$1 same end=$((SECONDS + patience))
    while :; do
        screen_save "$work/take-now.png"
        thumb_crop "$work/take-now.png" 4 "$work/take-now-crop.png"
        same=0
        same_picture "$work/take-before-crop.png" "$work/take-now-crop.png" && same=1
        ((same != changed)) && return 0
        ((SECONDS < end)) || return 1
        nap 0.5
    done
}
await_thumb 1 || fail "the video did not become a slide"
shot "video-slide"
drag $(slide_x 4) $slide_y 900 250
shot "video-slide-as-take"
take_file=
take_end=$((SECONDS + patience))
while ((SECONDS < take_end)); do
    take_file=$(find "$videos" -iname '*.tak' | head -n 1)
    [[ -n $take_file ]] && break
    sleep 0.2
done
[[ -n $take_file ]] || fail "no take was written in the file manager's folder: $(ls "$videos")"
echo "road-xvfb: the video slide became the take $(basename "$take_file")"
click 900 700
settle
await_thumb 0 || fail "the video slide stayed in the slideshow"

# README row: e-mail
# Shift+U: the bandwidth (OK), the file name; the clip is written and the
# desktop's mail program (xdg-email, here a stand-in that keeps its
# arguments) is started with it attached.
cat >"$work/bin/xdg-email" <<MAIL
#!/bin/sh
printf '%s\n' "\$@" >"$work/mail-arguments"
MAIL
chmod +x "$work/bin/xdg-email"
click 900 700
keys shift+u
task_window '^Song to e-mail$'
shot "e-mail-bandwidth"
open_popup keys Return
shot "e-mail-file-dialog"
keys ctrl+a
xdotool type --delay 30 "$work/out/Holiday-mail"
keys Return
mail_end=$((SECONDS + patience))
while ((SECONDS < mail_end)); do
    [[ -s $work/mail-arguments ]] && break
    sleep 0.2
done
[[ -s $work/mail-arguments ]] || fail "the mail program was not started"
shot "e-mailed"
cat "$work/mail-arguments"
[[ $(sed -n 1p "$work/mail-arguments") == --attach ]] || fail "the mail program was not given an attachment"
attachment=$(sed -n 2p "$work/mail-arguments")
streams=$(ffprobe -v error -show_entries stream=codec_name:format=format_name -of compact=p=0 "$attachment") \
    || fail "the attached clip $attachment cannot be read"
echo "$streams"
grep -q 'format_name=asf' <<<"$streams" || fail "the attached clip is not Windows Media: $streams"

# README row: edit a photo elsewhere
# A slide's effects button > Edit picture... (on the selected photo): the
# paint program is asked for once (a stand-in that turns the photo into
# its negative and saves it); the storyboard shows the edited photo.
cat >"$work/bin/paint" <<PAINT
#!/bin/sh
sleep 1
convert "\$1" -negate "\$1.new.jpg" && mv "\$1.new.jpg" "\$1"
PAINT
chmod +x "$work/bin/paint"
(cd "$home/My Audio Video/Holiday" && md5sum *.jpg) >"$work/photos.md5"
click 900 700
screen_save "$work/paint-before.png"
for i in 0 1 2 3; do thumb_crop "$work/paint-before.png" $i "$work/paint-before-$i.png"; done
click $(slide_x 2) $slide_y
before=$(program_windows)
click $(effects_x 2) $buttons_y
menu=$(wait_for_popup "$before") || fail "the effects menu did not open"
eval "$(xdotool getwindowgeometry --shell "$menu" | sed 's/^/menu_/')"
xdotool mousemove $((menu_X + 40)) $((menu_Y + 176))
shot "edit-picture-item"
xdotool click 1
task_window '^Edit picture in external paint program$'
shot "paint-program"
keys ctrl+a
xdotool type --delay 30 "$work/bin/paint"
keys Return
wait_for_no_window '^Edit picture in external paint program$' || fail "the paint program's window stayed open"
edited=
edited_end=$((SECONDS + patience))
while ((SECONDS < edited_end)); do
    edited=$(cd "$home/My Audio Video/Holiday" && { md5sum --quiet -c "$work/photos.md5" 2>/dev/null || true; } | sed -n 's/: FAILED$//p' | head -n 1)
    [[ -n $edited ]] && break
    sleep 0.2
done
[[ -n $edited ]] || fail "the paint program changed no photo"
changed=0
changed_end=$((SECONDS + patience))
while ((SECONDS < changed_end)); do
    screen_save "$work/paint-after.png"
    for i in 0 1 2 3; do
        thumb_crop "$work/paint-after.png" $i "$work/paint-after-$i.png"
        same_picture "$work/paint-before-$i.png" "$work/paint-after-$i.png" || changed=1
    done
    ((changed)) && break
    sleep 0.5
done
shot "photo-edited"
((changed)) || fail "the storyboard does not show the edited photo $edited"
echo "road-xvfb: $edited was edited in the paint program and shows on the storyboard"
