// MIDI objects in the whole program: a mido-made file dropped on the
// slideshow, the range's end marker dragged on the ruler to 2 s and the
// range played once (on the file sound device) sounds through the
// synthesizer (numpy finds A4 at 440 Hz while the note is held and silence
// before it); "MIDI transpose..." answered with 12 raises it an octave; the
// end marker dragged to 1 s and the range looped by the mixer jumps back
// while the note is held, which ends the note at the jump; a duplicate of the
// object gets a MIDI project of its own. "Adjust MIDI tempo" on an object of
// the fifth track repaints that track's row.

#include "audio/ArrangementMixer.h"
#include "audio/MixUnit.h"
#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "controls/tests/SkinTestSupport.h"
#include "editing/Markers.h"
#include "editing/RangesTrackViews.h"
#include "editing/TrackObjects.h"
#include "engine/core/Lists.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/MixReadPointers.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "media/midi/MidiObjects.h"
#include "platform/sound/SoundDevices.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/ViewRegions.h"
#include "shell/arranger/tests/ViewMouse.h"
#include "shell/documents/NumberRequesters.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/MainMenus.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/Settle.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QDeadlineTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace vistrel;
using vistrel::testing::DropFiles;
using vistrel::testing::PressInView;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::RunProgramInProcess;

constexpr uint32_t kMidiTranspose = 33136;
constexpr uint32_t kDuplicate = 33077;
constexpr uint32_t kSplitAtRangeStart = 33470;
constexpr uint32_t kPlayRangeOnce = 102;
constexpr uint32_t kAdjustMidiTempo = 33138;
constexpr uint32_t kBarsAndBeatsTime = 32889;
constexpr uint32_t kMidiTestAddTrack = 33564;

using vistrel::testing::Settle;

PlayListEntry* MidiObject(ProjektInfo* project)
{
    for (int32_t t = 0; t < project->trackCount; ++t)
        for (PlayListEntry* o = FirstTrackEntry(TrackAt(project, t)); o; o = NextEntry(o))
            if (o->sourceTrack && (o->sourceTrack->sampleFlags & kSampleMidi))
                return o;
    return nullptr;
}

// The strongest frequency between 0.6 and 1.4 s, and the loudest level in
// dBFS before 0.45 s, of the mixdown `wave`, as numpy finds them.
const char* const kAnalysis = R"PY(
import sys, wave, numpy as np
w = wave.open(sys.argv[1], 'rb')
rate = w.getframerate()
x = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').reshape(-1, w.getnchannels())[:, 0].astype(float)
held = x[int(0.6 * rate):int(1.4 * rate)]
spectrum = np.abs(np.fft.rfft(held * np.hanning(len(held)), 8 * len(held)))
peak = np.fft.rfftfreq(8 * len(held), 1.0 / rate)[np.argmax(spectrum)]
before = np.max(np.abs(x[:int(0.45 * rate)]))
print('%.1f %.1f' % (peak, 20 * np.log10(max(before, 1e-9) / 32768)))
)PY";

struct Analysis {
    double peakHz = 0;
    double beforeDb = 0;
};

Analysis Analyse(const std::string& wave)
{
    std::string out;
    EXPECT_EQ(RunProgram({ "/usr/bin/python3", "-c", kAnalysis, wave }, &out), 0) << out;
    Analysis a;
    std::sscanf(out.c_str(), "%lf %lf", &a.peakHz, &a.beforeDb);
    return a;
}

// The loudest level in dBFS of [from, to) seconds of the left channel.
double LevelDb(const std::vector<int16_t>& mix, double from, double to)
{
    int32_t loudest = 0;
    for (size_t i = size_t(from * 44100); i < size_t(to * 44100) && 2 * i < mix.size(); ++i)
        loudest = std::max(loudest, std::abs(int32_t(mix[2 * i])));
    return 20.0 * std::log10(std::max(loudest, 1) / 32768.0);
}

// The ruler band above the first view of the slideshow's first track, and
// the end marker "E" dragged by its handle (left of it) to `sample`; the
// release puts it on the grid.
int32_t DragRangeEndOnRuler(ProjektInfo* project, QWidget* view, int32_t sample)
{
    SampleInfo* track = FirstTrack(project);
    ViewRegion const region = TrackViewRegion(track, 0);
    int const y = track->views[0][kViewTop] - 8;
    int const xe = SampleToViewX(GetCursorEntryPos(project, "E"), region, project);
    int const to = SampleToViewX(sample, region, project);
    using vistrel::testing::Mouse;
    Mouse(view, QEvent::MouseButtonPress, QPoint(xe - 3, y), Qt::LeftButton);
    Mouse(view, QEvent::MouseMove, QPoint((xe + to) / 2, y), Qt::LeftButton);
    Mouse(view, QEvent::MouseMove, QPoint(to, y), Qt::LeftButton);
    Mouse(view, QEvent::MouseButtonRelease, QPoint(to, y), Qt::NoButton);
    Settle();
    return GetCursorEntryPos(project, "E");
}

// Plays the marked range as a loop for `seconds` the way the mixer loops a
// range: it jumps back at the range's end. (The transport's looped playback
// of a slideshow loops the whole slideshow, so the range loop is driven
// here at the mixer.)
std::vector<int16_t> LoopedMix(ProjektInfo* project, double seconds)
{
    constexpr int32_t kFrames = 4096;
    std::vector<int16_t> output(2 * kFrames), trackBuffer(2 * kFrames), objectBuffer(2 * kFrames), all;
    int32_t const loopStart = project->markedRange.start, loopEnd = project->markedRange.end;
    StartMidiForProjekt(project);
    MixUnit unit {};
    unit.project = project;
    unit.framesPerBuffer = kFrames;
    unit.bufferBytes = 4 * kFrames;
    unit.playMode = 0;
    unit.position = loopStart;
    unit.rangeStart = loopStart;
    unit.rangeEnd = loopEnd;
    unit.ring[0] = output.data();
    unit.trackBuffer = trackBuffer.data();
    unit.objectBuffer = objectBuffer.data();
    while (double(all.size() / 2) < seconds * 44100) {
        if (MixArrangementBuffer(&unit, -1) <= 0)
            break;
        all.insert(all.end(), output.begin(), output.end());
    }
    StopMidiPlayback();
    ReleaseMixReadPointers();
    return all;
}

// Starts the playback with `start`, as the user does, and waits until it
// ends by itself; the units are closed so that the file is complete.
void PlayOnTheDevice(const std::function<void()>& start)
{
    start();
    EXPECT_EQ(ThePlaybackState().playing, 1) << "nothing plays";
    QDeadlineTimer const bound(vistrel::testing::kStateDeadlineMs);
    while (ThePlaybackState().playing && !bound.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    Settle();
    StopPlayback();
    CloseAllPlaybackUnits();
}

TEST(MidiObjectsProgram, ADroppedMidiFileSoundsTransposesAndEndsItsNotesAtALoopJump)
{
    ASSERT_TRUE(std::filesystem::exists("/usr/share/sounds/sf2/FluidR3_GM.sf2"))
        << "fluid-soundfont-gm is not installed (scripts/setup installs it)";
    ProgramHome home;
    std::filesystem::create_directories(home.Path() / "Music");
    std::string const mid = (home.Path() / "Music" / "A4.mid").string();
    // A4 held from beat 1 to beat 3 (0.5 s to 1.5 s at 120 beats per minute).
    std::string made;
    ASSERT_EQ(RunProgram({ "/usr/bin/python3", "-c",
                  "import mido, sys\n"
                  "f = mido.MidiFile(type=0, ticks_per_beat=96); t = mido.MidiTrack(); f.tracks.append(t)\n"
                  "t.append(mido.Message('note_on', note=69, velocity=100, time=96))\n"
                  "t.append(mido.Message('note_off', note=69, velocity=0, time=192))\n"
                  "f.save(sys.argv[1])\n",
                  mid },
                  &made),
        0)
        << made;
    std::string const mixdown = (home.Path() / "mix.wav").string();
    std::string const octave = (home.Path() / "octave.wav").string();
    ui::ScriptedRequesters requesters;
    std::vector<NumberDialogRun> asked;
    SetNumberDialogRunner([&](NumberDialogRun& run) {
        asked.push_back(run);
        run.values = { 12.0f };
        return true;
    });
    std::string const played = (home.Path() / "played.wav").string();
    vistrel::sound::SetSoundDevicesForTests({ vistrel::sound::FileSoundDeviceEntry(played) });
    std::vector<int16_t> looped;
    int32_t loopEnd = 0;
    int const code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, { mid }));
        Settle();
        PlayListEntry* object = MidiObject(project);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->start, 0);
        // The timeline (Tab) shows the note: A4 at velocity 100 on channel 1
        // is a yellow dot of twice the velocity.
        QTest::keyClick(view, Qt::Key_Tab);
        Settle();
        QImage const shown = view->grab().toImage();
        int notes = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                notes += shown.pixel(x, y) == qRgb(200, 200, 0);
        EXPECT_GT(notes, 0);
        // The range [0, 2 s), its end dragged on the ruler, played once
        // ("Playback marked range once").
        ASSERT_EQ(GetCursorEntryPos(project, "S"), 0);
        ASSERT_EQ(DragRangeEndOnRuler(project, view, 2 * 44100), 2 * 44100);
        std::filesystem::remove(played);
        PlayOnTheDevice([&] { EXPECT_TRUE(RouteMainCommand(frame, kPlayRangeOnce, 0)); });
        std::filesystem::copy_file(played, mixdown);
        EXPECT_EQ(MidiSilenceReason(), "");

        TrackObjectOperation(FindTrackOfEntry(object), object->start, object->end, TrackOperation::SelectOverlapping);
        EXPECT_TRUE(RouteMainCommand(frame, kMidiTranspose, 0));
        Settle();
        object = MidiObject(project);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(int32_t(object->playState.pitch), 12);
        std::filesystem::remove(played);
        PlayOnTheDevice([&] { EXPECT_TRUE(RouteMainCommand(frame, kPlayRangeOnce, 0)); });
        std::filesystem::copy_file(played, octave);

        // The loop [0, about 1 s) jumps back while the note (from 0.5 s) is
        // held: the end dragged to 1 s on the ruler (the release puts it on
        // the grid of frames), the range looped twice.
        loopEnd = DragRangeEndOnRuler(project, view, 44100);
        EXPECT_NEAR(loopEnd, 44100, 2 * 1764);
        ASSERT_EQ(project->markedRange.start, 0);
        ASSERT_EQ(project->markedRange.end, loopEnd);
        looped = LoopedMix(project, 2.0 * loopEnd / 44100);

        // A duplicate plays a MIDI project of its own with the same events.
        EXPECT_TRUE(RouteMainCommand(frame, kDuplicate, 0));
        Settle();
        int32_t midiObjects = 0;
        for (int32_t t = 0; t < project->trackCount; ++t)
            for (PlayListEntry* o = FirstTrackEntry(TrackAt(project, t)); o; o = NextEntry(o))
                if (o != object && o->sourceTrack && (o->sourceTrack->sampleFlags & kSampleMidi)) {
                    ++midiObjects;
                    EXPECT_NE(o->sourceProjekt, object->sourceProjekt);
                    EXPECT_EQ(int32_t(o->playState.pitch), 12);
                    ASSERT_EQ(o->sourceProjekt->midiDataSize, object->sourceProjekt->midiDataSize);
                    EXPECT_EQ(std::memcmp(o->sourceProjekt->midiData, object->sourceProjekt->midiData,
                                  size_t(object->sourceProjekt->midiDataSize)),
                        0);
                    break;
                }
        EXPECT_EQ(midiObjects, 1);

        // A split at the range start gives the right part a MIDI project of
        // its own too: every MIDI object has its own source.
        TrackObjectOperation(FindTrackOfEntry(object), object->start, object->start + 1, TrackOperation::SelectOverlapping);
        // "S" to the object's middle by a click in the ruler band.
        {
            SampleInfo* first = FirstTrack(project);
            ViewRegion const region = TrackViewRegion(first, 0);
            vistrel::testing::Click(view,
                QPoint(SampleToViewX((object->start + object->end) / 2, region, project),
                    first->views[0][kViewTop] - 8));
            Settle();
            ASSERT_GT(project->markedRange.start, object->start);
            ASSERT_LT(project->markedRange.start, object->end);
        }
        EXPECT_TRUE(RouteMainCommand(frame, kSplitAtRangeStart, 0));
        Settle();
        std::vector<ProjektInfo*> sources;
        for (int32_t t = 0; t < project->trackCount; ++t)
            for (PlayListEntry* o = FirstTrackEntry(TrackAt(project, t)); o; o = NextEntry(o))
                if (o->sourceTrack && (o->sourceTrack->sampleFlags & kSampleMidi))
                    sources.push_back(o->sourceProjekt);
        EXPECT_GE(sources.size(), 3u);
        std::sort(sources.begin(), sources.end());
        EXPECT_EQ(std::adjacent_find(sources.begin(), sources.end()), sources.end());

        project->changeCounter = 0;
    });
    SetNumberDialogRunner({});
    vistrel::sound::SetSoundDevicesForTests({});
    ASSERT_EQ(code, 0);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Transpose (Halfetones)");

    Analysis const a = Analyse(mixdown);
    EXPECT_NEAR(a.peakHz, 440.0, 3.0);
    EXPECT_LT(a.beforeDb, -50.0);
    Analysis const b = Analyse(octave);
    EXPECT_NEAR(b.peakHz, 880.0, 6.0);
    EXPECT_LT(b.beforeDb, -50.0);

    // First pass: the note sounds from 0.5 s; after the jump at about 1 s its
    // release dies away (a held piano note is still at -50 dBFS there)
    // before the note starts again 0.5 s into the second pass.
    ASSERT_GE(looped.size(), size_t(4 * loopEnd));
    double const jump = loopEnd / 44100.0;
    EXPECT_GT(LevelDb(looped, 0.6, jump - 0.05), -30.0);
    EXPECT_LT(LevelDb(looped, jump + 0.25, jump + 0.45), -65.0);
    EXPECT_GT(LevelDb(looped, jump + 0.6, 2 * jump - 0.05), -30.0);
}

// The columns of [left, right) between the rows top and bottom of `shot`
// that differ from the column at `emptyX` in more than half of their
// pixels: the columns something is drawn in.
int MidiRowColumnsDrawn(const QImage& shot, int left, int right, int top, int bottom, int emptyX)
{
    int drawn = 0;
    for (int x = left; x < right; ++x) {
        int differing = 0;
        for (int y = top; y < bottom; ++y)
            differing += shot.pixel(x, y) != shot.pixel(emptyX, y);
        drawn += differing * 2 > bottom - top;
    }
    return drawn;
}

// A MIDI object dropped on the fifth track of the timeline at 120 beats per
// minute; a loop then sets the slideshow's tempo to 150 and "Adjust MIDI
// tempo" on the object (selected by a click) shortens it to 120/150 of its
// length: the row of the fifth track shows the shorter object at once.
TEST(MidiObjectsProgram, AdjustingTheTempoOfAnObjectOnALowerTrackRepaintsItsRow)
{
    ProgramHome home;
    std::filesystem::create_directories(home.Path() / "Music");
    std::string const mid = (home.Path() / "Music" / "Notes.mid").string();
    // Eight quarter notes up the scale: 4 s at 120 beats per minute.
    std::string made;
    ASSERT_EQ(RunProgram({ "/usr/bin/python3", "-c",
                  "import mido, sys\n"
                  "f = mido.MidiFile(type=0, ticks_per_beat=96); t = mido.MidiTrack(); f.tracks.append(t)\n"
                  "for n in (60, 62, 64, 65, 67, 69, 71, 72):\n"
                  "    t.append(mido.Message('note_on', note=n, velocity=100, time=0))\n"
                  "    t.append(mido.Message('note_off', note=n, velocity=0, time=96))\n"
                  "f.save(sys.argv[1])\n",
                  mid },
                  &made),
        0)
        << made;
    // 1.6 s: four beats at 150 beats per minute.
    std::string const loop = (home.Path() / "Music" / "Loop.wav").string();
    ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", loop, "synth", "1.6", "sine", "440",
                  "vol", "0.5" }),
        0);
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    ui::ScriptedRequesters requesters;
    int const code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(RouteMainCommand(frame, kBarsAndBeatsTime, 0));
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Tab);
        Settle();
        ASSERT_EQ(project->tempo, 120.0);
        constexpr int32_t kRow = 4;
        while (project->trackCount <= kRow) {
            int32_t const tracks = project->trackCount;
            ASSERT_TRUE(RouteMainCommand(frame, kMidiTestAddTrack, 0));
            Settle();
            ASSERT_EQ(project->trackCount, tracks + 1);
        }
        SampleInfo* track = TrackAt(project, kRow);
        ViewRegion const row = TrackViewRegion(track, 0);
        ASSERT_GT(row.height, 0) << "the fifth track's row is shown";
        ASSERT_TRUE(DropFiles(*view, { mid }, QPoint(row.left + 4, row.top + row.height / 2)));
        Settle();
        PlayListEntry* object = FirstTrackEntry(track);
        ASSERT_NE(object, nullptr) << "the drop on the fifth row put nothing on the fifth track";
        ViewRegion const second = TrackViewRegion(TrackAt(project, 1), 0);
        ASSERT_TRUE(DropFiles(*view, { loop }, QPoint(second.left + 4, second.top + second.height / 2)));
        Settle();
        ASSERT_EQ(project->tempo, 150.0) << "the loop's length gave no tempo";

        ViewRegion drawn;
        ASSERT_TRUE(CalcViewRegion(drawn, TrackViewRegion(track, 0), object, track, project, kRegionObject,
            kRegionAbsolute, 0));
        int const top = std::max(drawn.top, row.top) + 4;
        int const bottom = std::min(drawn.top + drawn.height, row.top + row.height) - 4;
        int const emptyX = drawn.left + drawn.width + 20;
        ASSERT_LT(emptyX, row.left + row.width) << "the row shows room right of the object";
        vistrel::testing::LeftClick(view, QPoint(drawn.left + drawn.width / 3, (top + bottom) / 2));
        Settle();
        ASSERT_TRUE(object->flags & kEntrySelected) << "the click selected the object";
        int32_t const length = object->end - object->start;

        EXPECT_TRUE(RouteMainCommand(frame, kAdjustMidiTempo, 0));
        Settle();
        EXPECT_NEAR(object->end - object->start, length * 120 / 150, 2) << "the object keeps its length";
        QImage const shot = view->grab().toImage();
        shot.save(QString(VISTREL_SCREENSHOT_DIR) + "/midi-tempo-fifth-track.png");
        // The last tenth of the old object's place is empty now.
        int const cut = drawn.left + drawn.width * 9 / 10;
        EXPECT_LT(MidiRowColumnsDrawn(shot, cut, drawn.left + drawn.width - 4, top, bottom, emptyX), 3)
            << "the row still shows the object at its old length";
        EXPECT_GT(MidiRowColumnsDrawn(shot, drawn.left + 4, drawn.left + drawn.width / 2, top, bottom, emptyX),
            drawn.width / 2 - 20)
            << "the object is drawn";
        project->changeCounter = 0;
    });
    EXPECT_EQ(code, 0);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

} // namespace
