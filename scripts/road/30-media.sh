# The road of the media features, sourced by scripts/road-xvfb after the
# steps before it (the slideshow "Holiday" is open in the storyboard, saved
# as $work/out/Holiday.dsq): an LV2 plug-in on the master from the mixer's
# slot menu, a MIDI file placed on the storyboard, File > Video as Windows
# Media... (wmv2 and wmav2 in ASF; the MIDI is heard where it plays), the
# slideshow published to a loopback FTP and HTTP stand-in of the web
# publishing service through File > Export to Orvel web publishing area...,
# a DVD image of it from the disc workspace after all of these, and Ctrl+S,
# Remove slideshow and Ctrl+O with everything kept.
# shellcheck shell=bash

media_out="$work/out"
saved_dsq="$media_out/Holiday.dsq"

# The loudest level in dB above 1 kHz of `seconds` of a file's sound from
# `start` (sox's steep high-pass, run on half a second more at each end so
# that the filter's edges stay outside).
max_volume_above_1k() {
    local from
    from=$(awk -v s="$2" 'BEGIN { print (s > 0.5 ? s - 0.5 : 0) }')
    ffmpeg -v error -y -ss "$from" -t "$(awk -v s="$2" -v t="$3" -v f="$from" 'BEGIN { print s - f + t + 0.5 }')" \
        -i "$1" -vn -ac 1 "$work/above-1k.wav" || { echo -200; return; }
    sox "$work/above-1k.wav" -n sinc 1000 trim "$(awk -v s="$2" -v f="$from" 'BEGIN { print s - f }')" "$3" stat 2>&1 \
        | awk '/^Maximum amplitude/ { a = $3 } END { print (a > 0 ? 20 * log(a) / log(10) : -200) }'
}
# (wait_for_media, wait_for_window, wait_for_no_window and show_folder are
# road-xvfb's.)

# README row: effect on the whole sound
# --- An LV2 plug-in on the master ------------------------------------------
# M opens the mixer below the main window; the small menu button beside the
# master's effect slot opens the plug-in slot menu: "No Effect", then one
# sub-menu per class of plug-in by name (Amplifier, Equaliser, Limiter), one
# short column; the last of the Limiter's is x42's stereo peak limiter. Its
# editor opens beside the mixer, over neither the mixer nor the main
# window's tool buttons, and takes the keyboard: Escape closes it.
click 900 700
keys m
wait_for_window '^Orvel Kinorel Mixer$' >/dev/null || fail "M opened no mixer"
shot "mixer"
mixer=$(xdotool search --onlyvisible --name '^Orvel Kinorel Mixer$' | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$mixer" | sed 's/^/mixer_/')"
mclick() { xdotool mousemove $((mixer_X + $1)) $((mixer_Y + $2)) click 1; }
mixer_shot() { convert "$1" -crop 110x18+$((mixer_X + 396))+$((mixer_Y + 1)) +repage "$2"; }
before=$(program_windows)
mclick 451 8
wait_for_popup "$before" >/dev/null || fail "the master's slot menu did not open"
shot "master-slot-menu"
keys Down Down Down Down Right
shot "master-slot-limiters"
keys Down Down
shot "master-slot-limiter"
keys Return
editor=$(wait_for_window 'Digital Peak Limiter Stereo') || fail "the plug-in's editor did not open"
shot "master-plug-in-editor"
eval "$(xdotool getwindowgeometry --shell "$editor" | sed 's/^/editor_/')"
overlap() { (($1 < $5 + $7 && $5 < $1 + $3 && $2 < $6 + $8 && $6 < $2 + $4)); }
! overlap "$editor_X" "$editor_Y" "$editor_WIDTH" "$editor_HEIGHT" "$mixer_X" "$mixer_Y" "$mixer_WIDTH" "$mixer_HEIGHT" \
    || fail "the plug-in's editor lies over the mixer"
# The tool buttons: File at the left, Help at the right of the bar.
eval "$(xdotool getwindowgeometry --shell "$window" | sed 's/^/main_/')"
! overlap "$editor_X" "$editor_Y" "$editor_WIDTH" "$editor_HEIGHT" "$main_X" "$main_Y" "$main_WIDTH" 48 \
    || fail "the plug-in's editor covers the main window's tool buttons"
[[ $(xdotool getwindowfocus 2>/dev/null) == "$editor" ]] || fail "the plug-in's editor has not the keyboard"
# Escape, with no click on the editor before, closes it.
keys Escape
wait_closed "$editor" || fail "Escape left the plug-in's editor open"
shot "master-plug-in"
screen_save "$work/mixer-before.png"
mixer_shot "$work/mixer-before.png" "$shots/master-slot-before.png"
click 900 700
keys m
wait_closed "$mixer" || fail "M left the mixer open"

# README row: MIDI music
# --- A MIDI file placed ----------------------------------------------------
# A tune of eight notes, half a second each (4 s at 120 beats per minute),
# written byte by byte as a Standard MIDI File into the user's "Music"
# folder; the file manager's address field opens that folder, and the tune
# goes from there onto the storyboard's fourth slide (it starts with the
# pictures).
music="$home/My Audio Video/Music"
mkdir -p "$music"
python3 - "$music/Tune.mid" <<'PY'
import struct, sys
track = bytearray([0x00, 0xC0, 0x00])              # piano
for note in (60, 64, 67, 72, 67, 64, 60, 72):
    track += bytes([0x00, 0x90, note, 100])        # note on
    track += bytes([0x60, 0x80, note, 0])           # note off a beat (96 ticks) later
track += bytes([0x00, 0xFF, 0x2F, 0x00])            # end of track
with open(sys.argv[1], 'wb') as f:
    f.write(b'MThd' + struct.pack('>IHHH', 6, 0, 1, 96))
    f.write(b'MTrk' + struct.pack('>I', len(track)) + bytes(track))
PY
show_folder "$music" 1
shot "midi-in-file-manager"
# Ctrl+S shows whether the slideshow took the tune: its file names it.
click 688 97
rest
drag 688 97 512 589
shot "midi-on-storyboard"
click 900 700
save_slideshow "$media_out/Holiday.dsq"
if ! grep -aq 'Tune.mid' "$media_out/Holiday.dsq"; then
    # On a loaded machine the drag's first moves can reach the program after
    # the button is already up, and nothing is dragged: a person drags again
    # (the road says so, so that a drop lost every time still shows).
    echo "road-xvfb: the first drag of the MIDI file was not taken; dragging it again"
    click 688 97
    rest
    drag 688 97 512 589
    shot "midi-on-storyboard-again"
    click 900 700
    save_slideshow "$media_out/Holiday.dsq"
fi
grep -aq 'Tune.mid' "$media_out/Holiday.dsq" || fail "the storyboard did not take the MIDI file"
# The timeline (Tab) shows the MIDI object on the sound track with its notes.
click 900 700
keys Tab
shot "midi-on-timeline"
keys Tab
settle

# README row: export
# --- File > Video as Windows Media... --------------------------------------
# The profile "Video for broadband (320 x 240, 25 fps)", OK, the file name.
file_menu $((14 * 13 + 10 * 2))
wait_for_window '^Windows Media Export Settings$' >/dev/null || fail "no Windows Media settings"
shot "wmv-settings"
settings=$(xdotool search --onlyvisible --name '^Windows Media Export Settings$' | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$settings" | sed 's/^/settings_/')"
xdotool mousemove $((settings_X + 125)) $((settings_Y + 111)) click 1
shot "wmv-profile"
open_popup keys Return
shot "wmv-file-dialog"
keys ctrl+a
xdotool type --delay 30 "$media_out/Holiday.wmv"
keys Return
moving_shot "exporting-wmv" 1
wait_for_media "$media_out/Holiday.wmv" || fail "the Windows Media export did not finish"
shot "exported-wmv"
streams=$(ffprobe -v error -show_entries stream=codec_name,width,height:format=format_name -of compact=p=0 \
    "$media_out/Holiday.wmv") || fail "the Windows Media export cannot be read"
echo "$streams"
grep -q '^codec_name=wmv2|width=320|height=240' <<<"$streams" || fail "no wmv2 picture: $streams"
grep -q '^codec_name=wmav2' <<<"$streams" || fail "no wmav2 sound: $streams"
grep -q 'format_name=asf' <<<"$streams" || fail "not an ASF file: $streams"
cp "$media_out/Holiday.wmv" "$shots/Holiday.wmv"
# The MIDI object plays from the start (4 s long), as all music dropped on
# the storyboard, beside the road's music, whose two sweeps stay below
# 600 Hz until 7.5 s: above 1 kHz the export sounds while the tune plays and
# not after it.
heard=$(max_volume_above_1k "$media_out/Holiday.wmv" 0.5 3)
after=$(max_volume_above_1k "$media_out/Holiday.wmv" 5.5 2)
echo "road-xvfb: above 1 kHz the MIDI's part of the export peaks at $heard dB, the time after it at $after dB"
awk -v h="$heard" -v a="$after" 'BEGIN { exit !(h > -40 && a < h - 20) }' \
    || fail "the MIDI is not heard in the export ($heard dB above 1 kHz against $after dB after it)"

# README row: publish on the web
# --- Published to the web publishing service -------------------------------
# The service on loopback: its scripts on a small HTTP server (the
# configuration it hands out names the FTP server, the login and the
# register parameters) and its FTP server (pyftpdlib); the program's ini
# names the service's host, as an administrator sets it.
service="$work/service"
ftp_root="$work/ftp"
mkdir -p "$service" "$ftp_root"
cat >"$work/service.py" <<'PY'
import os, sys
from http.server import HTTPServer, BaseHTTPRequestHandler
folder, log, portfile = sys.argv[1], sys.argv[2], sys.argv[3]

class Service(BaseHTTPRequestHandler):
    def do_GET(self):
        with open(log, 'a') as f:
            f.write(self.path + '\n')
        route = self.path.split('?')[0]
        body = b''
        if route == '/new/cgi-bin/register/wpaini.pl':
            with open(os.path.join(folder, 'provider.ini'), 'rb') as f:
                body = f.read()
        elif route == '/register':
            body = b'REGISTERED OK'
        self.send_response(200)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass

server = HTTPServer(('127.0.0.1', 0), Service)
with open(portfile + '.new', 'w') as f:
    f.write(str(server.server_address[1]))
os.rename(portfile + '.new', portfile)
server.serve_forever()
PY
/usr/bin/python3 "$work/service.py" "$service" "$service/requests.log" "$service/port" &
service_pid=$!
ftp_port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
/usr/bin/python3 -m pyftpdlib -i 127.0.0.1 -p "$ftp_port" -w -d "$ftp_root" -u orvel -P pa55word \
    >"$work/ftp.log" 2>&1 &
ftp_pid=$!
stop_servers() { kill "$service_pid" "$ftp_pid" 2>/dev/null || true; }
trap 'stop_servers; cleanup' EXIT
servers_end=$((SECONDS + patience))
while ((SECONDS < servers_end)); do
    [[ -s $service/port ]] && grep -q 'starting FTP server' "$work/ftp.log" && break
    sleep 0.1
done
[[ -s $service/port ]] || fail "the web service stand-in did not start"
grep -q 'starting FTP server' "$work/ftp.log" || fail "pyftpdlib did not start (scripts/setup installs python3-pyftpdlib)"
web="http://127.0.0.1:$(cat "$service/port")"
# The login goes base64-coded, user under PWD and password under USR.
cat >"$service/provider.ini" <<INI
[Orvel Forum]
FTP=127.0.0.1:$ftp_port
PWD=$(printf %s orvel | base64)
USR=$(printf %s pa55word | base64)
WWW=$web/clips
RegSkript=$web/register
ViewerSkript=$web/viewer
DeleteSkript=$web/delete
RegCustomerSkript=$web/customer
SuccessCode=REGISTERED
LeftSpace=-1
Params=3
ViewerParams=1
DeleteParams=1
RegCustomerParams=2
TitleCount=0
Styles=2
[Orvel Forum.1]
PName=t
PValue=10
[Orvel Forum.2]
PName=c
PValue=9
[Orvel Forum.3]
PName=g
PValue=5
[Viewer.1]
PName=clip
[Delete.1]
PName=clip
PValue=9
[RegCustomer.1]
PName=name
PValue=1
[RegCustomer.2]
PName=mail
PValue=7
[Style.1]
Name=Travel
MainID=3
SubID=7
[Style.2]
Name=Family
MainID=4
SubID=1
INI
crudini --set "$home/vistrel.ini" WebPublishing Host "$web"

# File > Export to Orvel web publishing area...: the agreement ticked, Next
# (Alt+N); name, first name and e-mail address; the bandwidth as offered
# (DSL, with the pictures); the clip's title, comment and genre; Finish.
file_menu $((14 * 23 + 10 * 3))
wizard=$(wait_for_window '^Web Publishing Wizard') || fail "no web publishing wizard"
shot "publish-agreement"
eval "$(xdotool getwindowgeometry --shell "$wizard" | sed 's/^/wizard_/')"
wclick() { xdotool mousemove $((wizard_X + $1)) $((wizard_Y + $2)) click 1; }
wclick 27 298
shot "publish-agreed"
keys alt+n
shot "publish-person"
xdotool type --delay 40 "Lee"
keys Tab
xdotool type --delay 40 "Ann"
keys Tab
xdotool type --delay 40 "ann@example.org"
shot "publish-person-typed"
keys alt+n
shot "publish-bandwidth"
keys alt+n
wait_for_window 'step 4 of 4' >/dev/null || fail "the wizard did not reach the clip information"
shot "publish-clip"
xdotool type --delay 40 "Holiday 2026"
keys Tab
xdotool type --delay 40 "Summer by the sea"
wclick 41 151
shot "publish-clip-typed"
wclick 422 397
register_end=$((SECONDS + patience))
while ((SECONDS < register_end)); do
    grep -q '^/register?' "$service/requests.log" 2>/dev/null && break
    sleep 0.2
done
wait_for_no_window 'step 4 of 4' || fail "the wizard stayed open"
shot "published"
# On the FTP server: the DSL stream with the pictures, as ASF with wmv2 and
# wmav2; at the service: the customer and the register request with the
# clip as typed.
stream=$(find "$ftp_root" -name '*_128AV.asf' | head -n 1)
[[ -n $stream ]] || fail "no stream arrived on the FTP server: $(ls "$ftp_root")"
clip=$(basename "$stream" _128AV.asf)
ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$stream" | sort | tr '\n' ' ' \
    | grep -q '^wmav2 wmv2 $' || fail "the uploaded stream is not wmv2 and wmav2"
cat "$service/requests.log"
grep -qx "/register?t=Holiday%202026&c=$clip&g=Travel" "$service/requests.log" \
    || fail "the registration did not reach the service as typed"
grep -qx '/customer?name=Lee&mail=ann%40example.org' "$service/requests.log" \
    || fail "the customer did not reach the service"
stop_servers

# README row: video DVD
# --- A DVD image from the disc workspace -----------------------------------
# After the exports and the publishing, as a user would make the disc last.
# The disc button; the disc's New (its question about the unsaved disc
# answered "Don't save"); Ctrl+O loads the saved slideshow (with its
# plug-in and its MIDI tune) as the disc's movie; "Make disc image".
# lsdvd, xorriso and ffprobe read the image back.
click 206 24
shot "disc-workspace"
before=$(program_windows)
click 851 24
settle
if question=$(wait_for_popup "$before" 1); then
    shot "disc-new-question"
    keys Tab Tab Return
    wait_closed "$question" || fail "the disc's question stayed open"
fi
shot "disc-new"
click 500 400
keys ctrl+o
wait_for_window '^Load slideshow' >/dev/null || fail "Ctrl+O showed no load dialog in the disc workspace"
shot "disc-load-dialog"
keys ctrl+a
xdotool type --delay 30 "$saved_dsq"
keys Return
wait_for_no_window '^Load slideshow' || fail "the slideshow did not load into the disc"
shot "disc-movie"
click 874 697
# The image is written beside its place and moved there whole.
image=
image_end=$((SECONDS + 2 * patience))
while ((SECONDS < image_end)); do
    image=$(find "$home" "$work/out" -name 'New.iso' 2>/dev/null | head -n 1)
    [[ -n $image ]] && break
    sleep 0.2
done
[[ -n $image ]] || fail "no disc image was written"
wait_for_media "$image" || true
shot "disc-image-made"
lsdvd "$image" | tee "$work/lsdvd.txt"
grep -q 'Title: 01, Length: .* Chapters: 04' "$work/lsdvd.txt" \
    || fail "the disc image does not hold the slideshow as one title of four chapters"
xorriso -indev "$image" -find /VIDEO_TS 2>/dev/null | grep -q 'VTS_01_1.VOB' || fail "the image has no title set"
xorriso -osirrox on -indev "$image" -extract /VIDEO_TS/VTS_01_1.VOB "$work/title.vob" >/dev/null 2>&1 \
    || fail "the title cannot be read from the image"
ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 "$work/title.vob" | tee "$work/vob.txt"
grep -q '^mpeg2video,720,576' "$work/vob.txt" || fail "the title is not PAL MPEG-2 video"
cp "$image" "$shots/Holiday.iso"
# Back to the slideshows.
click 166 24
shot "slideshow-workspace"

# --- Saved, closed and opened again with all of it kept --------------------
# Ctrl+S saves under the slideshow's name; the storyboard and the timeline
# are compared before Remove slideshow and after Ctrl+O.
click 900 700
save_slideshow "$saved_dsq"
shot "saved-media"
# The timeline's tracks below the pictures (the title, the MIDI object, the
# music); the pictures themselves are the storyboard's, whose thumbnails of
# a moving slide may show another moment of the movement.
timeline_crop() { convert "$1" -crop 1000x135+$((ox + 12))+$((oy + 570)) +repage "$2"; }
screen_save "$work/storyboard-before.png"
keys Tab
settle
screen_save "$work/timeline-before.png"
keys Tab
settle
grep -aq 'Tune.mid' "$saved_dsq" || fail "the saved slideshow has no MIDI object"
grep -aq 'gareus.org/oss/lv2/dpl' "$saved_dsq" || fail "the saved slideshow has no plug-in on the master"
remove_slideshow
[[ -z $question ]] || fail "Remove slideshow asked about a saved slideshow"
shot "removed-media"
click 900 700
keys ctrl+o
wait_for_window '^Load slideshow' >/dev/null || fail "Ctrl+O showed no load dialog"
shot "load-dialog-media"
keys ctrl+a
xdotool type --delay 30 "$saved_dsq"
keys Return
wait_for_no_window '^Load slideshow' || fail "the slideshow did not load again"
shot "reloaded-media"
screen_save "$work/storyboard-after.png"
keys Tab
shot "reloaded-timeline"
screen_save "$work/timeline-after.png"
keys Tab
settle
storyboard_crop "$work/storyboard-before.png" "$shots/storyboard-before.png"
storyboard_crop "$work/storyboard-after.png" "$shots/storyboard-after.png"
timeline_crop "$work/timeline-before.png" "$shots/timeline-before.png"
timeline_crop "$work/timeline-after.png" "$shots/timeline-after.png"
for view in storyboard timeline; do
    differ=$(compare -metric AE "$shots/$view-before.png" "$shots/$view-after.png" null: 2>&1 || true)
    [[ $differ == 0 ]] || fail "the $view differs after loading the slideshow again ($differ pixels)"
done
# The mixer shows the plug-in on the master again.
click 900 700
keys m
wait_for_window '^Orvel Kinorel Mixer$' >/dev/null || fail "M opened no mixer after loading"
shot "reloaded-mixer"
# The README's picture of the mixer (the plug-in on its master).
shown=$(xdotool search --onlyvisible --name '^Orvel Kinorel Mixer$' | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$shown" | sed 's/^/shown_/')"
readme_image mixer "${shown_WIDTH}x${shown_HEIGHT}+$shown_X+$shown_Y"
screen_save "$work/mixer-after.png"
mixer_shot "$work/mixer-after.png" "$shots/master-slot-after.png"
differ=$(compare -metric AE "$shots/master-slot-before.png" "$shots/master-slot-after.png" null: 2>&1 || true)
[[ $differ == 0 ]] || fail "the master's slot differs after loading ($differ pixels)"
click 900 700
keys m
wait_closed "$(xdotool search --onlyvisible --name '^Orvel Kinorel Mixer$' | head -n 1)" || fail "M left the mixer open"
