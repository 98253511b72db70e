// The road a new user takes, through the window only: the running program's
// main window driven with mouse clicks, drags and keys as a person does
// (offscreen), nothing done by calling into the program; what the program
// made is read back to check it. Start with an empty program folder, File >
// New slideshow; in the file manager open a folder of six photos (two
// portrait by their EXIF orientation, one progressive, one CMYK) and a
// piece of music; drag four photos onto the storyboard, two more onto slots
// 2 and 5, the music onto the sound track; reorder two slides, set one
// slide's duration, give one a zoom and another a pan, put a cross-fade and
// a wipe between slides, a title from a preset on the first slide; play with Space and stop with Space (the file
// sound device wrote the offline mix); save, close and open the slideshow
// again; export it to DVD MPEG-2 and to AVI; undo with Ctrl+Z; closing with
// unsaved changes asks.
//
// A drag between two windows is carried by the window system: offscreen
// there is none, so the drop delivers the file list's own drag data for
// the rows the user selected with the mouse, over the point the hand
// releases it (the Xvfb run of scripts/road-xvfb drags for real).

#include "audio/ArrangementMixer.h"
#include "audio/ObjectRendering.h"
#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "audio/ProjectOutput.h"
#include "controls/tests/SkinTestSupport.h"
#include "editing/ArrangementQueries.h"
#include "editing/EffectParameters.h"
#include "editing/StoryboardLayout.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/VideoService.h"
#include "explorer/frame/InputFrameWnd.h"
#include "explorer/frame/ResourceDisplay.h"
#include "explorer/list/AppListView.h"
#include "explorer/list/FileListModel.h"
#include "media/writers/AviExportDlg.h"
#include "platform/sound/SoundDevices.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/tests/FileText.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/TransportWnd.h"
#include "shell/arranger/ViewRegions.h"
#include "shell/arranger/tests/ViewMouse.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/MainToolBar.h"
#include "shell/tests/DiscSupport.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/Settle.h"
#include "shell/tests/ProjectObjects.h"
#include "shell/tests/StoryboardSupport.h"
#include "video/transitions/TransitionInfo.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDropEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QTextEdit>
#include <QListWidget>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vistrel;
using vistrel::testing::Slides;
using vistrel::testing::SlideNames;
using vistrel::testing::Settle;
using vistrel::testing::DragOnView;
using vistrel::testing::DialogAnswers;
using vistrel::testing::OfflineMix;
using vistrel::testing::SoxSamples;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;

namespace fs = std::filesystem;

// The folder of photos and music a user has: made by outside tools.
struct Holiday {
    fs::path folder;
    std::vector<std::string> photos; // in name order
    std::string music;
};

Holiday MakeHoliday(const fs::path& folder)
{
    Holiday h;
    h.folder = folder;
    fs::create_directories(folder);
    auto photo = [&](const std::string& name) {
        h.photos.push_back((folder / name).string());
        return h.photos.back();
    };
    // Two portrait photos stored landscape with an EXIF orientation (turn
    // right, turn left), one progressive, one CMYK and two plain ones.
    const std::string a = photo("A-portrait.jpg");
    EXPECT_EQ(RunProgram({ "convert", "-size", "480x320", "gradient:#2F7FE0-#F4D35E", a }), 0);
    EXPECT_EQ(RunProgram({ "exiftool", "-q", "-overwrite_original", "-Orientation=6", "-n", a }), 0);
    const std::string b = photo("B-portrait.jpg");
    EXPECT_EQ(RunProgram({ "convert", "-size", "480x320", "gradient:#1B5E20-#A5D6A7", b }), 0);
    EXPECT_EQ(RunProgram({ "exiftool", "-q", "-overwrite_original", "-Orientation=8", "-n", b }), 0);
    EXPECT_EQ(RunProgram({ "convert", "-size", "480x320", "radial-gradient:#E3B341-#3FB950", "-interlace", "JPEG",
                  photo("C-progressive.jpg") }),
        0);
    EXPECT_EQ(RunProgram({ "convert", "-size", "480x320", "gradient:#E5484D-#F9A03F", "-colorspace", "CMYK",
                  photo("D-cmyk.jpg") }),
        0);
    EXPECT_EQ(RunProgram({ "convert", "-size", "480x320", "plasma:#4A9EFF-#1C1D20", "-seed", "3", photo("E-plain.jpg") }), 0);
    EXPECT_EQ(RunProgram({ "convert", "-size", "480x320", "gradient:#FFFFFF-#9BA1A8", photo("F-plain.jpg") }), 0);
    h.music = (folder / "Waves.wav").string();
    EXPECT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", h.music, "synth", "40", "sine", "220-880",
                  "sine", "330-1320", "vol", "0.5" }),
        0);
    return h;
}

using vistrel::testing::Centre;
using vistrel::testing::SpotOf;
using vistrel::testing::SlideRect;
using vistrel::testing::LeftClick;
using vistrel::testing::DoubleClick;
using vistrel::testing::ChooseFromFileMenu;
using vistrel::testing::ChooseFromSlideMenu;

// The file manager's list as it shows now.
struct ShownFileList {
    CAppListView* pane = nullptr;
    QAbstractItemView* view = nullptr;
    FileListModel* model = nullptr;
};

ShownFileList TheFileList()
{
    ShownFileList list;
    CInputFrameWnd* manager = GetInputFrame(0);
    if (!manager || !manager->PaneHost())
        return list;
    list.pane = manager->PaneHost()->GetListPane();
    if (!list.pane)
        return list;
    list.view = list.pane->ActiveView();
    list.model = &list.pane->Model();
    return list;
}

// Waits until the list shows `folder` with `rows` rows.
bool WaitForFolder(const ShownFileList& list, const fs::path& folder, int rows)
{
    return vistrel::testing::SettleUntil(
        [&] { return list.pane->CurrentFolder().Path() == folder.string() && list.model->rowCount() == rows; },
        vistrel::testing::kStateDeadlineMs);
}

QPoint RowCentre(const ShownFileList& list, const std::string& path)
{
    const QModelIndex index = list.model->IndexOfPath(path);
    EXPECT_TRUE(index.isValid()) << path;
    list.view->scrollTo(index);
    return list.view->visualRect(index).center();
}

// Selects `paths` in the list as a hand does: a click on the first, Ctrl
// and a click on each other one.
void SelectFileRows(const ShownFileList& list, const std::vector<std::string>& paths)
{
    for (size_t i = 0; i < paths.size(); ++i)
        LeftClick(list.view->viewport(), RowCentre(list, paths[i]), i == 0 ? Qt::NoModifier : Qt::ControlModifier);
}

// The rows the list's selection drags, dropped at `at` of the arranger
// view: enter, a move and the drop. False when the view refused it.
bool DropSelection(const ShownFileList& list, QWidget* target, QPoint at)
{
    std::unique_ptr<QMimeData> data(list.model->mimeData(list.view->selectionModel()->selectedIndexes()));
    if (!data)
        return false;
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    Settle(120);
    return drop.isAccepted();
}

using vistrel::testing::ViewOf;
using vistrel::testing::ReadText;
using vistrel::testing::DescribeObjects;

// The objects with the track views, for a failure message.
std::string Describe(ProjektInfo* project)
{
    std::ostringstream text;
    for (int t = 0; t < project->trackCount; ++t) {
        SampleInfo* track = TrackAt(project, t);
        const ViewRegion region = TrackViewRegion(track, 0);
        text << "track " << t << " storyboard " << IsStoryboardTrack(track, project) << " region " << region.left
             << "," << region.top << " " << region.width << "x" << region.height << " first " << region.first << " last " << region.last << " length " << project->length << '\n';
        for (ListNode* n = FirstNode(&track->playList); n; n = NextNode(n)) {
            const PlayListEntry* e = AsEntry(n);
            if (e->flags & kEntryAutoMarker)
                continue;
            text << "  " << e->start << ' ' << e->end << ' ' << e->name << '\n';
        }
    }
    return text.str();
}

TEST(UserRoad, ANewUserMakesASlideshowThroughTheWindowAndTakesItOutAsAVideo)
{
    ProgramHome home;
    const Holiday holiday = MakeHoliday(home.Path() / "My Audio Video" / "Holiday");
    ASSERT_FALSE(::testing::Test::HasFailure()) << "the fixtures";
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    const QString shots = QString(VISTREL_SCREENSHOT_DIR) + "/user-road-";
    const std::string played = (home.Path() / "played.wav").string();
    sound::SetSoundDevicesForTests({ sound::FileSoundDeviceEntry(played) });
    ui::ScriptedRequesters requesters;
    DialogAnswers answers;

    const int code = vistrel::testing::RunProgramInProcess({}, [&](CMainFrame& frame) {
        // However the look ends, the program closes without asking.
        struct Unchanged {
            ~Unchanged()
            {
                if (Engine())
                    for (ListNode* n = FirstNode(&Engine()->slideshows); n; n = NextNode(n))
                        reinterpret_cast<ProjektInfo*>(n)->changeCounter = 0;
            }
        } const unchanged;
        QCoreApplication::processEvents();
        // 1. File > New slideshow.
        ProjektInfo* first = GetActiveProjekt();
        ChooseFromFileMenu(frame, { "New slideshow" });
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        shell::CRud4View* view = ViewOf(project);
        ASSERT_NE(view, nullptr);
        (void)first;

        // 2. The file manager opens the folder with a double click on it.
        ShownFileList list = TheFileList();
        ASSERT_NE(list.view, nullptr) << "the file manager shows its list";
        const fs::path start(list.pane->CurrentFolder().Path());
        EXPECT_EQ(fs::weakly_canonical(start), fs::weakly_canonical(holiday.folder.parent_path()));
        DoubleClick(list.view->viewport(), RowCentre(list, holiday.folder.string()));
        list = TheFileList();
        ASSERT_TRUE(WaitForFolder(list, holiday.folder, 7)) << list.pane->CurrentFolder().Path();
        EXPECT_TRUE(frame.grab().save(shots + "1-folder.png"));

        // Four photos onto the storyboard.
        SelectFileRows(list, { holiday.photos[0], holiday.photos[2], holiday.photos[3], holiday.photos[4] });
        SampleInfo* storyboard = FirstTrack(project);
        ASSERT_TRUE(IsStoryboardTrack(storyboard, project));
        const ViewRegion row = TrackViewRegion(storyboard, 0);
        ASSERT_TRUE(DropSelection(list, view, QPoint(row.left + row.width / 2, row.top + row.height / 2)));
        ASSERT_EQ(Slides(project).size(), 4u) << Describe(project);
        // Two more onto slots 2 and 5.
        SelectFileRows(list, { holiday.photos[1] });
        ASSERT_TRUE(DropSelection(list, view, Centre(SlideRect(project, Slides(project)[1])) - QPoint(20, 0)));
        SelectFileRows(list, { holiday.photos[5] });
        ASSERT_TRUE(DropSelection(list, view, Centre(SlideRect(project, Slides(project)[4])) - QPoint(20, 0)));
        const std::string photoNames = "A-portrait.jpg|B-portrait.jpg|C-progressive.jpg|D-cmyk.jpg|F-plain.jpg|E-plain.jpg";
        ASSERT_EQ(SlideNames(project), photoNames) << Describe(project);
        // The music onto the storyboard's first slot: it goes to the sound
        // track, from the start (the time of the slot it was dropped on).
        SelectFileRows(list, { holiday.music });
        ASSERT_TRUE(DropSelection(list, view, Centre(SlideRect(project, Slides(project)[0])) - QPoint(20, 0)));
        EXPECT_EQ(SlideNames(project), photoNames) << "the music is no slide";
        const PlayListEntry* music = nullptr;
        int musicTrack = -1;
        for (int t = 1; t < project->trackCount && !music; ++t)
            for (ListNode* n = FirstNode(&TrackAt(project, t)->playList); n && !music; n = NextNode(n))
                if (!(AsEntry(n)->flags & kEntryAutoMarker) && std::string(AsEntry(n)->name).rfind("Waves", 0) == 0) {
                    music = AsEntry(n);
                    musicTrack = t;
                }
        ASSERT_NE(music, nullptr) << Describe(project);
        EXPECT_EQ(music->start, 0);
        EXPECT_TRUE(TrackAt(project, musicTrack)->sampleFlags & 0x23) << "a sound track";
        EXPECT_TRUE(frame.grab().save(shots + "2-photos-and-music.png"));

        // 3. C dragged in front of A.
        {
            const std::vector<PlayListEntry*> s = Slides(project);
            const win::RECT a = SlideRect(project, s[0]), c = SlideRect(project, s[2]);
            const int y = (a.top + a.bottom) / 2;
            DragOnView(view, QPoint((c.left + c.right) / 2 + 3, y), QPoint(a.left + (a.right - a.left) / 4, y));
        }
        ASSERT_EQ(SlideNames(project), "C-progressive.jpg|A-portrait.jpg|B-portrait.jpg|D-cmyk.jpg|F-plain.jpg|E-plain.jpg");
        // The second slide lasts 6 s: its time text opens the duration.
        answers.Add([](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle().toStdString(), "Set picture duration");
            auto* edit = dialog.findChild<QLineEdit*>("1242");
            auto* ok = dialog.findChild<QPushButton*>("1");
            if (!edit || !ok)
                return int(QDialog::Rejected);
            LeftClick(edit, edit->rect().center());
            edit->selectAll();
            QTest::keyClicks(edit, "6");
            LeftClick(ok, ok->rect().center());
            return dialog.result();
        });
        LeftClick(view, Centre(SpotOf(project, Slides(project)[1], kSpotTime)));
        Settle(120);
        EXPECT_EQ(Slides(project)[1]->end - Slides(project)[1]->start, 6 * project->rate);
        EXPECT_EQ(Slides(project)[2]->start, Slides(project)[1]->end);
        // A zoom on the third slide, a pan on the fourth.
        ChooseFromSlideMenu(view, project, Slides(project)[2], kSpotEffectsButton, { "Movement", "Zoom in" });
        ChooseFromSlideMenu(view, project, Slides(project)[3], kSpotEffectsButton, { "Movement", "50 % left -> right" });
        EXPECT_TRUE(IsRubberCurveOn(Slides(project)[2], 8)) << "zoom";
        EXPECT_TRUE(IsRubberCurveOn(Slides(project)[3], 6)) << "pan";
        // A cross-fade after the first slide, a wipe after the third.
        ChooseFromSlideMenu(view, project, Slides(project)[0], kSpotTransition, { "CrossFade" });
        ChooseFromSlideMenu(view, project, Slides(project)[2], kSpotTransition, { "Wipe from Left" });
        Settle(120);
        const auto transitionKinds = [&] {
            std::string kinds;
            for (PlayListEntry* e : Slides(project)) {
                CTransitionInfo t;
                t.ReadFromObject(e);
                kinds += std::to_string(t.kind) + " ";
            }
            return kinds;
        };
        {
            CTransitionInfo fade, wipe;
            fade.ReadFromObject(Slides(project)[0]);
            wipe.ReadFromObject(Slides(project)[2]);
            EXPECT_EQ(fade.kind, kTransitionCrossfade);
            EXPECT_EQ(wipe.kind, kTransitionPlugIn);
            EXPECT_NE(wipe.path.find("Wipe from Left"), std::string::npos) << wipe.path;
        }
        // A title on the first slide: its title button inserts a title from
        // the shipped preset and opens the editor; the user picks the
        // "Caption at the bottom" preset and writes the text.
        answers.Add([&](QDialog& dialog) {
            auto* presets = dialog.findChild<QComboBox*>("799");
            auto* text = dialog.findChild<QTextEdit*>("781");
            auto* ok = dialog.findChild<QPushButton*>("1");
            if (!presets || !text || !ok) {
                ADD_FAILURE() << "not the title editor: " << dialog.windowTitle().toStdString();
                return int(QDialog::Rejected);
            }
            EXPECT_GE(presets->count(), 3) << "the shipped presets";
            presets->setFocus();
            QTest::keyClick(presets, Qt::Key_Home);
            for (int i = 0; i < presets->count() && presets->currentText() != "Caption at the bottom"; ++i)
                QTest::keyClick(presets, Qt::Key_Down);
            EXPECT_EQ(presets->currentText().toStdString(), "Caption at the bottom");
            LeftClick(text->viewport(), text->viewport()->rect().center());
            QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(text, "Summer 2026");
            EXPECT_TRUE(dialog.grab().save(shots + "3-title-editor.png"));
            LeftClick(ok, ok->rect().center());
            return dialog.result();
        });
        LeftClick(view, Centre(SpotOf(project, Slides(project)[0], kSpotTitleButton)));
        Settle(120);
        const auto titleObject = [&]() -> const PlayListEntry* {
            for (int t = 1; t < project->trackCount; ++t)
                for (ListNode* n = FirstNode(&TrackAt(project, t)->playList); n; n = NextNode(n)) {
                    const PlayListEntry* e = AsEntry(n);
                    if (!(e->flags & kEntryAutoMarker) && e->sourceTrack && (e->sourceTrack->sampleFlags & kSampleTitle))
                        return e;
                }
            return nullptr;
        };
        const auto titleName = [&]() -> std::string {
            const PlayListEntry* e = titleObject();
            return e ? std::to_string(e->start) + " " + e->name : std::string();
        };
        // The title's look and text, as the slideshow file keeps them.
        const auto titleLook = [&]() -> std::string {
            const PlayListEntry* e = titleObject();
            if (!e)
                return {};
            const std::vector<uint8_t> record = Video().TitleRecordBytes(*e);
            const std::vector<uint8_t> text = Video().TitleTextBytes(*e);
            return std::string(record.begin(), record.end()) + '|' + std::string(text.begin(), text.end());
        };
        EXPECT_EQ(titleName(), "0 Summer 2026") << Describe(project);
        const std::string look = titleLook();
        EXPECT_NE(look.find("Summer 2026"), std::string::npos) << "the title's text is kept";
        EXPECT_TRUE(frame.grab().save(shots + "3-edited.png"));
        const std::string edited = DescribeObjects(project);
        const std::string editedKinds = transitionKinds();

        // 4. Space in the storyboard plays; Space stops.
        frame.activateWindow();
        QApplication::setActiveWindow(&frame);
        view->setFocus();
        Settle(120);
        // A slideshow plays as a whole (its play flags from its making):
        // from its start.
        ASSERT_EQ(project->playbackWord & kPlayFlagWhole, kPlayFlagWhole);
        const int32_t from = 0;
        // The click that chose the music in the file list plays it as a
        // preview; Space stops what plays, so the first Space ends the
        // preview and the next one plays the slideshow.
        if (ThePlaybackState().playing) {
            QTest::keyClick(view, Qt::Key_Space);
            Settle(120);
            EXPECT_EQ(ThePlaybackState().playing, 0) << "Space ends the preview";
        }
        QTest::keyClick(view, Qt::Key_Space);
        EXPECT_EQ(ThePlaybackState().playing, 1) << "Space plays";
        {
            vistrel::testing::SettleUntil([&] { return ThePlayClock().playedSamples >= 2 * project->rate; }, vistrel::testing::kStateDeadlineMs);
        }
        EXPECT_TRUE(frame.grab().save(shots + "4-playing.png"));
        QTest::keyClick(view, Qt::Key_Space);
        {
            vistrel::testing::SettleUntil([&] { return !ThePlaybackState().playing; }, vistrel::testing::kStateDeadlineMs);
        }
        EXPECT_EQ(ThePlaybackState().playing, 0) << "Space stops";
        StopPlayback();
        CloseAllPlaybackUnits();
        {
            const std::vector<int16_t> heard = SoxSamples(played);
            ASSERT_GE(heard.size(), size_t(2 * 2 * project->rate)) << "two seconds were played";
            const std::vector<int16_t> mixed = OfflineMix(project, from, from + 2 * project->rate);
            ReleaseMixReadPointers();
            ASSERT_EQ(mixed.size(), size_t(2 * 2 * project->rate));
            EXPECT_TRUE(std::equal(mixed.begin(), mixed.end(), heard.begin())) << "the device played the offline mix";
            int peak = 0;
            for (int16_t v : mixed)
                peak = std::max(peak, std::abs(int(v)));
            EXPECT_GT(peak, 8000) << "the music is heard";
        }

        // 5. File > Save slideshow as..., Remove slideshow, Load slideshow...
        const fs::path shows = home.Path() / "Slideshows";
        fs::create_directories(shows);
        // The program gives a slideshow file its own extension, ".DSQ".
        const std::string dsq = (shows / "Holiday.DSQ").string();
        requesters.QueueFileDialogAnswer({ true, { (shows / "Holiday").string() }, 0 });
        ChooseFromFileMenu(frame, { "Save slideshow as..." });
        ASSERT_TRUE(fs::exists(dsq)) << "saved; asked: " << [&] {
            std::string asked;
            for (const ui::ShownRequest& shown : requesters.Shown())
                asked += shown.text + " | ";
            for (const auto& f : fs::directory_iterator(shows))
                asked += f.path().filename().string() + " ";
            return asked;
        }();
        EXPECT_EQ(project->changeCounter, 0);
        ChooseFromFileMenu(frame, { "Remove slideshow..." });
        Settle(120);
        for (ListNode* n = FirstNode(&Engine()->slideshows); n; n = NextNode(n))
            EXPECT_NE(reinterpret_cast<ProjektInfo*>(n), project) << "the slideshow is closed";
        requesters.QueueFileDialogAnswer({ true, { dsq }, 0 });
        ChooseFromFileMenu(frame, { "Load slideshow..." });
        Settle(120);
        project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        view = ViewOf(project);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(DescribeObjects(project), edited) << "the same objects";
        EXPECT_EQ(transitionKinds(), editedKinds) << "the same transitions";
        EXPECT_TRUE(IsRubberCurveOn(Slides(project)[2], 8)) << "the zoom came back";
        EXPECT_TRUE(IsRubberCurveOn(Slides(project)[3], 6)) << "the pan came back";
        EXPECT_EQ(titleName(), "0 Summer 2026") << "the title came back";
        EXPECT_EQ(titleLook(), look) << "the same title text and look";
        for (const ui::ShownRequest& shown : requesters.Shown())
            EXPECT_EQ(shown.text.find("Cannot find file"), std::string::npos) << shown.text;
        EXPECT_TRUE(frame.grab().save(shots + "5-reopened.png"));
        // Saved again untouched, the file is what it was but its save time
        // (four bytes of "PROI").
        {
            std::string first = ReadText(dsq);
            ChooseFromFileMenu(frame, { "Save slideshow..." });
            std::string again = ReadText(dsq);
            for (std::string* bytes : { &first, &again })
                if (const size_t at = bytes->find("PROI"); at != std::string::npos && at + 8 + 488 <= bytes->size())
                    bytes->replace(at + 8 + 484, 4, 4, '\0');
            size_t at = 0;
            while (at < first.size() && at < again.size() && first[at] == again[at])
                ++at;
            EXPECT_EQ(at, std::max(first.size(), again.size())) << "a load and a save changed the file from byte " << at;
        }

        // 6. File > Video as MPEG video (DVD)... and Video as AVI...
        const fs::path films = home.Path() / "Films";
        fs::create_directories(films);
        const std::string dvd = (films / "Holiday.mpg").string();
        const std::string avi = (films / "Holiday.avi").string();
        requesters.QueueFileDialogAnswer({ true, { (films / "Holiday").string() }, 0 });
        int mpegAsked = 0, aviAsked = 0;
        shell::CTransport* transport = shell::TransportWindow();
        ASSERT_NE(transport, nullptr);
        const QString cursorShown = transport->PositionText().Text();
        answers.Add([&](QDialog& dialog) {
            ++mpegAsked;
            EXPECT_TRUE(frame.grab().save(shots + "6-mpeg-settings.png"));
            dialog.accept();
            return int(QDialog::Accepted);
        });
        ChooseFromFileMenu(frame, { "Video as MPEG video (DVD)..." });
        EXPECT_EQ(mpegAsked, 1);
        requesters.QueueFileDialogAnswer({ true, { avi }, 0 });
        answers.Add([&](QDialog& dialog) {
            ++aviAsked;
            // 320 x 240 at 25 frames/s with the MPEG-4 Part 2 compressor.
            auto* settings = dynamic_cast<CAviExportDlg*>(&dialog);
            if (!settings) {
                ADD_FAILURE() << "not the AVI settings: " << dialog.windowTitle().toStdString();
                return int(QDialog::Rejected);
            }
            for (int id : { int(kSize320), int(kRate25) })
                if (QWidget* b = settings->Control(id)) {
                    // A radio button takes a click on its mark.
                    LeftClick(b, QPoint(8, b->height() / 2));
                    auto* button = qobject_cast<QAbstractButton*>(b);
                    EXPECT_TRUE(button && button->isChecked()) << id;
                }
            auto* compressors = static_cast<QListWidget*>(settings->Control(kCompressorList));
            for (int i = 0; compressors && i < compressors->count(); ++i)
                if (compressors->item(i)->text() == "MPEG-4 Part 2") {
                    compressors->scrollToItem(compressors->item(i));
                    LeftClick(compressors->viewport(), compressors->visualItemRect(compressors->item(i)).center());
                }
            EXPECT_TRUE(dialog.grab().save(shots + "6-avi-settings.png"));
            if (QWidget* ok = settings->Control(1))
                LeftClick(ok, ok->rect().center());
            return dialog.result();
        });
        ChooseFromFileMenu(frame, { "Video as AVI..." });
        EXPECT_EQ(aviAsked, 1);
        // Each frame written showed its time in the transport; once the
        // export is done the transport shows the play cursor again.
        EXPECT_EQ(transport->PositionText().Text().toStdString(), cursorShown.toStdString());
        const std::vector<double> times { 1.0, 9.5, 25.0 };
        vistrel::testing::ExpectFilm(project, dvd, "mpeg2video", 720, 576, "25/1", 25.0, times);
        vistrel::testing::ExpectFilm(project, avi, "mpeg4", 320, 240, "25/1", 25.0, times);
        // The sound: the AVI's is the offline mix itself; the DVD's MPEG
        // audio at 48 kHz, brought back to 44.1 kHz, is the mix after the
        // encoder's loss.
        const int32_t end = GetArrangementEnd(project);
        const std::vector<int16_t> mix = OfflineMix(project, 0, end);
        ReleaseMixReadPointers();
        ASSERT_EQ(mix.size(), size_t(2 * end));
        {
            const auto streams = vistrel::testing::ProbeStreams(avi);
            ASSERT_EQ(streams.size(), 2u);
            const auto& audio = streams[0].at("codec_type") == "audio" ? streams[0] : streams[1];
            EXPECT_EQ(audio.at("codec_name"), "pcm_s16le");
            EXPECT_EQ(audio.at("sample_rate"), "44100");
            EXPECT_EQ(audio.at("channels"), "2");
            std::string raw;
            ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-i", avi, "-map", "0:a:0", "-f", "s16le", "-" }, &raw), 0);
            std::vector<int16_t> sound(raw.size() / 2);
            std::memcpy(sound.data(), raw.data(), sound.size() * 2);
            EXPECT_NEAR(double(sound.size() / 2), double(end), project->rate / 25.0);
            const size_t n = std::min(sound.size(), mix.size());
            EXPECT_TRUE(std::equal(sound.begin(), sound.begin() + std::ptrdiff_t(n), mix.begin()))
                << "the AVI's sound is the offline mix";
        }
        {
            const auto streams = vistrel::testing::ProbeStreams(dvd);
            ASSERT_EQ(streams.size(), 2u);
            const auto& audio = streams[0].at("codec_type") == "audio" ? streams[0] : streams[1];
            EXPECT_EQ(audio.at("codec_name"), "mp2");
            EXPECT_EQ(audio.at("sample_rate"), "48000");
            EXPECT_EQ(audio.at("channels"), "2");
            std::string raw;
            ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-i", dvd, "-map", "0:a:0", "-ar", "44100", "-ac", "2",
                          "-f", "s16le", "-" },
                          &raw),
                0);
            std::vector<int16_t> sound(raw.size() / 2);
            std::memcpy(sound.data(), raw.data(), sound.size() * 2);
            EXPECT_NEAR(double(sound.size() / 2), double(end), 0.1 * project->rate);
            // The best alignment within 50 ms (the encoder's delay), then
            // the signal-to-noise ratio over 10 s from 2 s on.
            const size_t from = size_t(2 * project->rate), count = size_t(10 * project->rate);
            ASSERT_GE(sound.size() / 2, from + count + 2205);
            // The lag: the best match over 0.1 s.
            int lag = 0;
            double fewest = -1;
            for (int l = -2205; l <= 2205; ++l) {
                double error = 0;
                for (size_t i = 2 * from; i < 2 * (from + 4410); ++i) {
                    const double d = double(mix[i]) - sound[size_t(std::ptrdiff_t(i) + 2 * l)];
                    error += d * d;
                }
                if (fewest < 0 || error < fewest) {
                    fewest = error;
                    lag = l;
                }
            }
            double signal = 0, noise = 0;
            for (size_t i = from; i < from + count; ++i)
                for (int c = 0; c < 2; ++c) {
                    const double a = mix[2 * i + size_t(c)];
                    const double b = sound[2 * size_t(std::ptrdiff_t(i) + lag) + size_t(c)];
                    signal += a * a;
                    noise += (a - b) * (a - b);
                }
            const double best = 10.0 * std::log10(signal / std::max(noise, 1.0));
            EXPECT_GE(best, 20.0) << "the DVD's sound is the mix within the encoder's loss";
        }

        // 7. Ctrl+Z undoes the last edit.
        view->setFocus();
        ChooseFromSlideMenu(view, project, Slides(project)[4], kSpotTransition, { "CrossFade" });
        const std::string withFade = transitionKinds();
        EXPECT_NE(withFade, editedKinds);
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        Settle(120);
        EXPECT_EQ(transitionKinds(), editedKinds) << "Ctrl+Z took the cross-fade back";
        // Closing with unsaved changes asks.
        ChooseFromSlideMenu(view, project, Slides(project)[4], kSpotTransition, { "CrossFade" });
        const size_t asked = requesters.Shown().size();
        const std::string savedBytes = ReadText(dsq);
        constexpr int kDontSave = 2;
        requesters.QueueChoiceAnswer(kDontSave);
        ChooseFromFileMenu(frame, { "Remove slideshow..." });
        Settle(120);
        ASSERT_GT(requesters.Shown().size(), asked) << "closing asked";
        EXPECT_EQ(requesters.Shown()[asked].kind, ui::RequestKind::Choice);
        EXPECT_NE(requesters.Shown()[asked].text.find("was changed and not saved"), std::string::npos);
        for (ListNode* n = FirstNode(&Engine()->slideshows); n; n = NextNode(n))
            EXPECT_NE(reinterpret_cast<ProjektInfo*>(n), project) << "the slideshow is closed";
        EXPECT_EQ(ReadText(dsq), savedBytes) << "closed without saving";
    });
    EXPECT_EQ(code, 0);
    sound::SetSoundDevicesForTests({});
    EXPECT_EQ(requesters.PendingAnswers(), 0u);
    EXPECT_EQ(answers.Pending(), 0u);
    // Asked: the file dialogs and the one close question.
    int questions = 0;
    for (const ui::ShownRequest& shown : requesters.Shown())
        if (shown.kind != ui::RequestKind::FileDialog && ++questions > 1)
            ADD_FAILURE() << "shown: " << shown.text;
}

} // namespace
