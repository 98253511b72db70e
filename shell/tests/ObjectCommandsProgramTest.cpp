// The document's object, playback and dialog commands in the whole
// program, each through its key, its menu item or the command its button
// sends: deleting a slide (the Delete key and "Delete objects", undone by
// Ctrl+Z), the playback toggle, resync and stop at the cursor, the file
// information, the two video performance windows, the object and
// transition length dialogs, the plug-in transition's properties, and the
// stereo split that stays disabled; on the timeline, a sound deleted from a
// lower track is gone from the view's picture too.

#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "controls/dialogs/WaveInfoDialog.h"
#include "controls/tests/SkinTestSupport.h"
#include "editing/ArrangementQueries.h"
#include "editing/DocumentCommands.h"
#include "editing/Markers.h"
#include "editing/RangeEditing.h"
#include "editing/StoryboardLayout.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/services/AudioService.h"
#include "engine/services/VideoService.h"
#include "platform/sound/SoundClock.h"
#include "platform/sound/SoundDevices.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/CommandTarget.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/ViewRegions.h"
#include "shell/arranger/tests/ViewMouse.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/MainMenus.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/Settle.h"
#include "shell/tests/StoryboardSupport.h"
#include "video/PerformanceDialog.h"
#include "video/VideoPerformanceMonitor.h"
#include "video/transitions/TransitionInfo.h"
#include "video/transitions/VideoFxHost.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace vistrel;
using vistrel::testing::Slides;
using vistrel::testing::SlideNames;
using vistrel::testing::Unchanged;
using vistrel::testing::DialogAnswers;
using vistrel::testing::DropFiles;
using vistrel::testing::PopupChooser;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::RunProgramInProcess;

constexpr uint32_t kDeleteObjects = 33076;
constexpr uint32_t kTogglePlayback = 33014;
constexpr uint32_t kResyncPlayback = 33037;
constexpr uint32_t kFileInformation = 33129;
constexpr uint32_t kPerformanceWindow = 33504;
constexpr uint32_t kStageTimingReport = 33565;
constexpr uint32_t kObjectLength = 33872;
constexpr uint32_t kStereoSplit = 33589;
constexpr uint32_t kCreateSubtitle = 33747;
constexpr uint32_t kBarsAndBeats = 32889;
constexpr uint32_t kAddTrackItem = 33564;
constexpr uint32_t kDeleteSelectedObjects = 32819;
constexpr uint32_t kTimelineWithNotes = 32946;

using vistrel::testing::Settle;
using vistrel::testing::Centre;
using vistrel::testing::SpotOf;
using vistrel::testing::LeftClick;
using vistrel::testing::Choose;

// A click on the slide selects it.
PlayListEntry* SelectSlide(QWidget* view, ProjektInfo* project, size_t index)
{
    const std::vector<PlayListEntry*> slides = Slides(project);
    if (index >= slides.size())
        return nullptr;
    win::RECT r {};
    if (!StoryboardLayout().ObjectRect(project, FirstTrack(project), slides[index], r))
        return nullptr;
    LeftClick(view, QPoint((r.left + r.right) / 2, (2 * r.top + r.bottom) / 3));
    Settle();
    return GetSelectedObject(project, nullptr);
}

// Clicks the slide's transition mark and chooses `path` in its menu.
void ChooseTransitionItem(QWidget* view, ProjektInfo* project, PlayListEntry* slide, const QStringList& path)
{
    SCOPED_TRACE(path.join(" > ").toStdString());
    const win::RECT r = SpotOf(project, slide, kSpotTransition);
    ASSERT_GT(r.right, r.left) << "the slide shows its transition mark";
    PopupChooser chooser(path);
    LeftClick(view, Centre(r));
    Settle();
    EXPECT_TRUE(chooser.Chosen()) << chooser.Seen().join("\n").toStdString();
}

// Types `seconds` into the length dialog and confirms it.
DialogAnswers::Answer LengthAnswer(const std::string& title, const char* seconds)
{
    return [title, seconds](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle().toStdString(), title);
        auto* edit = dialog.findChild<QLineEdit*>("1242");
        auto* ok = dialog.findChild<QPushButton*>("1");
        if (!edit || !ok)
            return int(QDialog::Rejected);
        edit->selectAll();
        QTest::keyClicks(edit, seconds);
        QTest::mouseClick(ok, Qt::LeftButton);
        return dialog.result();
    };
}

struct Photos {
    std::vector<std::string> paths;
};

Photos MakePhotos(const std::filesystem::path& folder, int count)
{
    Photos photos;
    std::filesystem::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        photos.paths.push_back((folder / ("Photo" + std::to_string(i) + ".jpg")).string());
        EXPECT_EQ(RunProgram({ "convert", "-size", "320x240", "gradient:#2F7FE0-#F4D35E", photos.paths.back() }), 0);
    }
    return photos;
}

TEST(ObjectCommandsProgram, DeleteKeyAndEditMenuDeleteTheSelectedSlideAndCtrlZBringsItBack)
{
    ProgramHome home;
    const Photos photos = MakePhotos(home.Path() / "Pictures", 3);
    ui::ScriptedRequesters requesters;
    const int code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        Unchanged const unchanged { project };
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, photos.paths));
        Settle();
        ASSERT_EQ(Slides(project).size(), 3u);
        const std::string all = SlideNames(project);

        // The Delete key in the storyboard takes the selected slide out.
        PlayListEntry* selected = SelectSlide(view, project, 1);
        ASSERT_NE(selected, nullptr);
        const std::string gone = selected->name;
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Delete);
        Settle();
        ASSERT_EQ(Slides(project).size(), 2u) << "Delete left " << SlideNames(project);
        EXPECT_EQ(SlideNames(project).find(gone), std::string::npos);

        // Edit > Delete objects takes the next one.
        EXPECT_TRUE(Choose(frame, kDeleteObjects));
        Settle();
        EXPECT_EQ(Slides(project).size(), 1u) << "Delete objects left " << SlideNames(project);

        // Ctrl+Z twice: the slideshow is as it was.
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        Settle();
        project = GetActiveProjekt();
        EXPECT_EQ(SlideNames(project), all);
    });
    EXPECT_EQ(code, 0);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

TEST(ObjectCommandsProgram, PlaybackToggleResyncAndStopAtTheCursor)
{
    ProgramHome home;
    const Photos photos = MakePhotos(home.Path() / "Pictures", 2);
    sound::SetSoundDevicesForTests({ sound::NullSoundDeviceEntry() });
    sound::SetManualSoundClock(true);
    ui::ScriptedRequesters requesters;
    const int code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        Unchanged const unchanged { project };
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, photos.paths));
        Settle();
        const int32_t start = project->markedRange.start;

        // 33014 readies playback held at the start marker, for a recording
        // to set going.
        ASSERT_EQ(PlaybackUnitAt(0)->mix.project, nullptr) << "playback was prepared before the command";
        EXPECT_TRUE(Choose(frame, kTogglePlayback));
        EXPECT_EQ(PlaybackUnitAt(0)->mix.project, project) << "33014 readied no playback";
        EXPECT_FALSE(Audio().IsPlaying()) << "held playback waits";
        StopPlayback();

        // Space plays; the resync and the stop at the cursor act on it.
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Space);
        ASSERT_TRUE(Audio().IsPlaying()) << "Space started no playback";
        // The cursor follows the device's refills: the clock goes on until
        // it stands a second past the start.
        const QDeadlineTimer moving(vistrel::testing::kStateDeadlineMs);
        while (PlaybackUnitAt(0)->cursor < start + project->rate && !moving.hasExpired()) {
            sound::AdvanceSoundClock(50);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        EXPECT_TRUE(Choose(frame, kResyncPlayback));
        EXPECT_EQ(ThePlaybackState().resyncRequest, 1) << "33037 asked for no resync";
        sound::AdvanceSoundClock(50);
        QCoreApplication::processEvents();
        ASSERT_GE(PlaybackUnitAt(0)->cursor, start + project->rate) << "playback moved on";

        // The keypad's decimal key stops where the cursor is.
        QTest::keyClick(view, Qt::Key_Period, Qt::KeypadModifier);
        Settle();
        EXPECT_FALSE(Audio().IsPlaying()) << "33640 left playback running";
        EXPECT_GT(project->markedRange.start, start) << "the start marker stayed where playback began";
        const PlayListEntry* marker = FindCursorEntry(project, "S");
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->start, project->markedRange.start) << "the start marker is drawn where the range starts";
    });
    EXPECT_EQ(code, 0);
    sound::SetManualSoundClock(false);
    sound::SetSoundDevicesForTests({});
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

TEST(ObjectCommandsProgram, InformationPerformanceAndLengthDialogsOpenOnTheCurrentObject)
{
    ProgramHome home;
    const Photos photos = MakePhotos(home.Path() / "Pictures", 3);
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    ui::ScriptedRequesters requesters;
    DialogAnswers answers;
    std::vector<std::string> informed;
    SetWaveInfoRunner([&](CWaveInfo& dialog) {
        for (QLabel* label : dialog.findChildren<QLabel*>("253"))
            informed.push_back(label->text().toStdString());
        return int(QDialog::Accepted);
    });
    const int code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        Unchanged const unchanged { project };
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, photos.paths));
        Settle();
        ASSERT_EQ(Slides(project).size(), 3u);

        // The file information of the first selected slide.
        PlayListEntry* selected = SelectSlide(view, project, 1);
        ASSERT_NE(selected, nullptr);
        EXPECT_TRUE(Choose(frame, kFileInformation));
        ASSERT_EQ(informed.size(), 1u) << "33129 showed no file information";
        EXPECT_NE(informed[0].find(selected->name), std::string::npos) << informed[0];

        // The stage timing report opens and closes.
        EXPECT_TRUE(Choose(frame, kStageTimingReport));
        ASSERT_NE(VideoPerformanceDialog(), nullptr) << "33565 opened no performance monitor";
        EXPECT_TRUE(VideoPerformanceDialog()->isVisible());
        EXPECT_TRUE(Choose(frame, kStageTimingReport));
        Settle();
        EXPECT_EQ(VideoPerformanceDialog(), nullptr);

        // The video performance window: created, the renderer's frame rate
        // shown, hidden and shown again.
        EXPECT_TRUE(Choose(frame, kPerformanceWindow));
        ASSERT_NE(PerformanceWindow(), nullptr) << "33504 opened no performance window";
        EXPECT_TRUE(PerformanceWindow()->isVisible());
        for (int i = 0; i < 12; ++i)
            Video().RenderVideoFrame(project, i * project->rate / 25);
        PerformanceWindow()->Refresh();
        bool rateRead = false;
        const double rate = PerformanceWindow()->Text(CVideoPerformanceMonitor::kFrameRate).toDouble(&rateRead);
        EXPECT_TRUE(rateRead && rate > 0) << PerformanceWindow()->Text(CVideoPerformanceMonitor::kFrameRate).toStdString();
        EXPECT_TRUE(PerformanceWindow()->grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/video-performance.png"));
        EXPECT_TRUE(Choose(frame, kPerformanceWindow));
        EXPECT_FALSE(PerformanceWindow()->isVisible());
        EXPECT_TRUE(Choose(frame, kPerformanceWindow));
        EXPECT_TRUE(PerformanceWindow()->isVisible());

        // The object length dialog on the current slide: 7 seconds.
        PlayListEntry* current = GetSelectedObject(project, nullptr);
        answers.Add(LengthAnswer("Set picture duration", "7"));
        EXPECT_TRUE(Choose(frame, kObjectLength));
        EXPECT_EQ(answers.Answered(), 1) << "33872 opened no length dialog";
        EXPECT_EQ(current->end - current->start, 7 * project->rate);

        // A wipe after the first slide; its menu sets the transition's
        // length and opens the plug-in's properties.
        PlayListEntry* first = Slides(project)[0];
        ChooseTransitionItem(view, project, first, { "Wipe from Left" });
        answers.Add(LengthAnswer("Set transition duration", "2"));
        ChooseTransitionItem(view, project, Slides(project)[0], { "Set transition length" });
        EXPECT_EQ(answers.Answered(), 2) << "33873 opened no length dialog";
        CTransitionInfo wipe;
        wipe.ReadFromObject(Slides(project)[0]);
        EXPECT_EQ(wipe.kind, kTransitionPlugIn);
        EXPECT_EQ(wipe.GetLength(project), 2 * project->rate);
        ObjectNameBuffer()[0] = 0;
        ChooseTransitionItem(view, project, Slides(project)[0], { "Transition properties..." });
        PlayListEntry* plugIn = AsEntry(NextNode(&Slides(project)[0]->node));
        ASSERT_NE(plugIn, nullptr);
        EXPECT_STREQ(ObjectNameBuffer(), plugIn->name) << "33694 did not reach the plug-in";

        // The stereo split waits for its own work: disabled.
        EXPECT_FALSE(QueryMainCommandState(kStereoSplit).enabled);
    });
    EXPECT_EQ(code, 0);
    SetWaveInfoRunner(nullptr);
    EXPECT_EQ(answers.Pending(), 0u);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

TEST(ObjectCommandsProgram, CreateSubtitleLaysATitleOverTheSelectedPictureAndGroupsThem)
{
    ProgramHome home;
    const Photos photos = MakePhotos(home.Path() / "Pictures", 2);
    ui::ScriptedRequesters requesters;
    const int code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        Unchanged const unchanged { project };
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);

        // Nothing selected: the command says what it needs.
        EXPECT_TRUE(Choose(frame, kCreateSubtitle));
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_EQ(requesters.Shown()[0].text.rfind("Slideshow subtitles can only be created for bitmap objects", 0), 0u)
            << requesters.Shown()[0].text;

        ASSERT_TRUE(DropFiles(*view, photos.paths));
        Settle();
        PlayListEntry* picture = SelectSlide(view, project, 0);
        ASSERT_NE(picture, nullptr);
        EXPECT_TRUE(Choose(frame, kCreateSubtitle));
        Settle();
        PlayListEntry* subtitle = nullptr;
        for (int32_t t = 0; t < project->trackCount && !subtitle; ++t)
            for (PlayListEntry* o = FirstTrackEntry(TrackAt(project, t)); o; o = NextEntry(o))
                if (o->sourceTrack && (o->sourceTrack->sampleFlags & kSampleTitle))
                    subtitle = o;
        ASSERT_NE(subtitle, nullptr) << "33747 made no subtitle";
        EXPECT_EQ(subtitle->start, picture->start);
        EXPECT_EQ(subtitle->end, picture->end) << "a still subtitle lasts as long as its picture";
        EXPECT_NE(picture->groupId, 0);
        EXPECT_EQ(subtitle->groupId, picture->groupId);
        EXPECT_TRUE(subtitle->flags & kEntrySelected);
        EXPECT_TRUE(picture->flags & kEntrySelected);
        EXPECT_TRUE(frame.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/subtitle.png"));
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(requesters.Shown().size(), 1u);
}

TEST(ObjectCommandsProgram, TheFirstLoopInABarsAndBeatsSlideshowGivesItsGuessedTempo)
{
    ProgramHome home;
    // 1.6 s: four beats at 150 BPM.
    const std::string loop = (home.Path() / "Loop.wav").string();
    ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", loop, "synth", "1.6", "sine", "440",
                  "vol", "0.5" }),
        0);
    ui::ScriptedRequesters requesters;
    const int code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        Unchanged const unchanged { project };
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(Choose(frame, kBarsAndBeats));
        ASSERT_EQ(project->timeFormat, 6);
        ASSERT_NE(project->tempo, 150.0);
        ASSERT_TRUE(DropFiles(*view, { loop }));
        Settle();
        EXPECT_EQ(project->tempo, 150.0) << "the loop's length gave no tempo";
        EXPECT_EQ(project->beatsPerBar, 4);
    });
    EXPECT_EQ(code, 0);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

// "Set transition length" in a slide's transition menu, after each kind of
// transition chosen from the same menu (a cross-fade, through black, a
// wipe): the item is enabled, the length dialog opens and sets the
// transition's length.
TEST(ObjectCommandsProgram, SetTransitionLengthWorksOnEveryKindOfTransition)
{
    ProgramHome home;
    const Photos photos = MakePhotos(home.Path() / "Pictures", 3);
    ui::ScriptedRequesters requesters;
    DialogAnswers answers;
    const int code = RunProgramInProcess({}, [&](CMainFrame&) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        Unchanged const unchanged { project };
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, photos.paths));
        Settle();
        ASSERT_EQ(Slides(project).size(), 3u);
        struct Kind {
            const char* item;
            size_t slide;
            const char* seconds;
        };
        const Kind kinds[] = {
            { "CrossFade", 0, "2" },
            { "Thru Black", 1, "3" },
            { "Wipe from Left", 0, "1" },
        };
        int asked = 0;
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(kind.item);
            ChooseTransitionItem(view, project, Slides(project)[kind.slide], { kind.item });
            answers.Add(LengthAnswer("Set transition duration", kind.seconds));
            ChooseTransitionItem(view, project, Slides(project)[kind.slide], { "Set transition length" });
            EXPECT_EQ(answers.Answered(), ++asked) << "no length dialog";
            CTransitionInfo set;
            set.ReadFromObject(Slides(project)[kind.slide]);
            // Through black, the slide fades out and the next one in: the
            // two halves of the length.
            const int32_t length = set.kind == kTransitionThroughBlack ? set.fadeOutLength + set.fadeInLength
                                                                      : set.GetLength(project);
            EXPECT_EQ(length, std::stoi(kind.seconds) * project->rate);
        }
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(answers.Pending(), 0u);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

// The columns of `area` in `shot` that differ from the empty stretch of the
// same row at x = `emptyX` in more than half of their pixels: the columns
// something is drawn in.
int DrawnColumns(const QImage& shot, const QRect& area, int emptyX)
{
    int drawn = 0;
    for (int x = area.left(); x <= area.right(); ++x) {
        int differing = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            differing += shot.pixel(x, y) != shot.pixel(emptyX, y);
        drawn += differing * 2 > area.height();
    }
    return drawn;
}

// On the timeline a sound dropped on the fifth track (below the three the
// storyboard shows) and selected by a click is deleted: with the Delete key
// ("Delete objects"), and on the timeline with notes with the track
// operation that deletes the selected objects of every track (the command
// the program routes for it; there it repaints only the tracks it changed).
// Each time the track's row is empty in the picture of the view afterwards,
// as it is in the slideshow. A longer sound on the second track keeps the
// slideshow's length, so the deletion's own redraw is all that repaints.
TEST(ObjectCommandsProgram, DeletingOnTheTimelineClearsTheSoundFromALowerTracksRow)
{
    ProgramHome home;
    std::filesystem::create_directories(home.Path() / "Music");
    const std::string wave = (home.Path() / "Music" / "Tone.wav").string();
    ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wave, "synth", "3", "sine", "440",
                  "vol", "0.6" }),
        0);
    const std::string bed = (home.Path() / "Music" / "Bed.wav").string();
    ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", bed, "synth", "8", "pinknoise", "vol",
                  "0.3" }),
        0);
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    struct Way {
        const char* name;
        uint32_t display; // the view's display command first, or 0
        uint32_t command; // 0: the Delete key
    };
    const Way ways[] = { { "delete-key", 0, 0 },
        { "delete-selected-objects", kTimelineWithNotes, kDeleteSelectedObjects } };
    ui::ScriptedRequesters requesters;
    const int code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        Unchanged const unchanged { project };
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Tab);
        Settle();
        ASSERT_FALSE(IsStoryboardLayout(project)) << "Tab shows the timeline";
        // A sound goes on track 1, 2 or 4 (one for track 3 onto 2): the
        // fifth track, added when the slideshow has fewer.
        constexpr int32_t kRow = 4;
        while (project->trackCount <= kRow) {
            const int32_t tracks = project->trackCount;
            ASSERT_TRUE(Choose(frame, kAddTrackItem));
            Settle();
            ASSERT_EQ(project->trackCount, tracks + 1);
        }
        const ViewRegion second = TrackViewRegion(TrackAt(project, 1), 0);
        ASSERT_TRUE(DropFiles(*view, { bed }, QPoint(second.left + 4, second.top + second.height / 2)));
        Settle();
        ASSERT_NE(FirstTrackEntry(TrackAt(project, 1)), nullptr) << "the longer sound is on the second track";

        for (const Way& way : ways) {
            SCOPED_TRACE(way.name);
            if (way.display) {
                EXPECT_TRUE(ui::RouteCommand(view, way.display, 0));
                Settle();
                ASSERT_FALSE(IsStoryboardLayout(project));
            }
            SampleInfo* track = TrackAt(project, kRow);
            const ViewRegion row = TrackViewRegion(track, 0);
            ASSERT_GT(row.height, 0) << "the fifth track's row is shown";
            ASSERT_TRUE(DropFiles(*view, { wave }, QPoint(row.left + row.width / 5, row.top + row.height / 2)));
            Settle();
            PlayListEntry* sound = FirstTrackEntry(track);
            ASSERT_NE(sound, nullptr) << "the drop on the fifth row put no sound on the fifth track";
            ViewRegion drawn;
            ASSERT_TRUE(CalcViewRegion(drawn, row, sound, track, project, kRegionObject, kRegionAbsolute, 0));
            // The object's body inside the row, and a stretch of the row
            // right of it where nothing lies.
            const int top = std::max(drawn.top, row.top) + 4;
            const int bottom = std::min(drawn.top + drawn.height, row.top + row.height) - 4;
            const QRect body(drawn.left + 4, top, drawn.width - 8, bottom - top);
            const int emptyX = drawn.left + drawn.width + 20;
            ASSERT_GT(body.width(), 40);
            ASSERT_GT(body.height(), 8);
            ASSERT_LT(emptyX, row.left + row.width) << "the row shows room right of the sound";

            LeftClick(view, QPoint(drawn.left + drawn.width / 3, (top + bottom) / 2));
            Settle();
            ASSERT_TRUE(sound->flags & kEntrySelected) << "the click selected the sound";
            ASSERT_FALSE(FirstTrackEntry(TrackAt(project, 1))->flags & kEntrySelected);
            const QImage before = view->grab().toImage();
            before.save(QString(VISTREL_SCREENSHOT_DIR) + "/timeline-" + way.name + "-before.png");
            EXPECT_GT(DrawnColumns(before, body, emptyX), body.width() * 8 / 10) << "the sound is drawn in its row";

            view->setFocus();
            if (way.command == 0)
                QTest::keyClick(view, Qt::Key_Delete);
            else
                EXPECT_TRUE(RouteMainCommand(frame, way.command, 0));
            Settle();
            ASSERT_EQ(FirstTrackEntry(track), nullptr) << "the sound is still on its track";
            ASSERT_NE(FirstTrackEntry(TrackAt(project, 1)), nullptr) << "the unselected sound went too";
            const QImage after = view->grab().toImage();
            after.save(QString(VISTREL_SCREENSHOT_DIR) + "/timeline-" + way.name + "-after.png");
            // Only the grid's lines may cross the emptied stretch.
            EXPECT_LT(DrawnColumns(after, body, emptyX), body.width() / 10) << "the deleted sound is still drawn";
        }
    });
    EXPECT_EQ(code, 0);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

} // namespace
