// Files dragged from the file manager onto the storyboard, as a user drags
// them. Photos dragged together stay one group, and still each slide
// answers for itself where the user points at it: a pan chosen from one
// slide's effects button leaves the other slides of the group whole, in the
// video monitor and in a DVD film (ffmpeg decodes it); Delete after a click
// removes the slide clicked and the others stay in their order, after Ctrl
// and Shift clicks every slide selected. Music dropped anywhere on the
// storyboard starts with the pictures, and is heard from the first second
// of the mix.

#include "controls/dialogs/DialogRun.h"
#include "controls/tests/DialogRunnerScope.h"
#include "controls/tests/SkinTestSupport.h"
#include "editing/EffectParameters.h"
#include "editing/Rud4Doc.h"
#include "editing/StoryboardLayout.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Tracks.h"
#include "media/writers/mpeg/MPEGEncoderConfig.h"
#include "platform/testing/TestPaths.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/ViewRegions.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/FileManagerSupport.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/NothingToSave.h"
#include "shell/tests/ProgramCommandIds.h"
#include "shell/tests/StoryboardSupport.h"
#include "video/FrameRenderer.h"
#include "video/monitor/VideoMonitor.h"

#include <QApplication>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace vistrel;
using vistrel::testing::ArrangerOf;
using vistrel::testing::ClickRow;
using vistrel::testing::ClickSlide;
using vistrel::testing::DragRowsOntoStoryboard;
using vistrel::testing::DecodedFrame;
using vistrel::testing::DialogRunnerScope;
using vistrel::testing::DropListSelection;
using vistrel::testing::ExpectNoMessages;
using vistrel::testing::NothingToSave;
using vistrel::testing::OfflineMix;
using vistrel::testing::OnSlidePicture;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::SlideNames;
using vistrel::testing::StoryboardEmptyPart;
using vistrel::testing::Slides;
using vistrel::testing::WithFileListAt;

namespace fs = std::filesystem;

// The chart's border colour, and how many of a picture's pixels show it.
bool IsBorderRed(int r, int g, int b) { return r > 160 && g < 90 && b < 90; }

int BorderPixels(const QImage& picture)
{
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            QColor const c = picture.pixelColor(x, y);
            count += IsBorderRed(c.red(), c.green(), c.blue());
        }
    return count;
}

int BorderPixels(const std::string& rgb)
{
    int count = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        count += IsBorderRed(uint8_t(rgb[i]), uint8_t(rgb[i + 1]), uint8_t(rgb[i + 2]));
    return count;
}

// What the video monitor shows now.
QImage MonitorPicture()
{
    CGraphics* monitor = VideoMonitor();
    return monitor ? FrameToQImage(monitor->Buffers().frame).copy() : QImage();
}

TEST(StoryboardDrops, APanOnOneSlideLeavesTheGroupsOtherSlidesWholeInTheMonitorAndTheDvd)
{
    ProgramHome home;
    fs::path const charts = home.Path() / "Charts";
    fs::create_directories(charts);
    // Test charts: a plain middle in a red border an eighth of the height
    // wide, which only a whole picture shows.
    const char* middles[] = { "#808080", "#3050C0", "#30A050" };
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        names.push_back("Chart" + std::to_string(i + 1) + ".jpg");
        ASSERT_EQ(RunProgram({ "convert", "-size", "260x180", std::string("xc:") + middles[i], "-bordercolor",
                      "#E02020", "-border", "30", (charts / names.back()).string() }),
            0);
    }
    fs::path const films = home.Path() / "Films";
    fs::create_directories(films);
    std::string const dvd = (films / "Charts.mpg").string();
    ui::ScriptedRequesters requesters;
    requesters.QueueFileDialogAnswer({ true, { dvd }, 0 });
    int encoderAsked = 0;
    DialogRunnerScope runner([&](QDialog& shown) {
        shown.show();
        QApplication::processEvents();
        EXPECT_NE(dynamic_cast<CMPEGEncoderConfig*>(&shown), nullptr) << shown.windowTitle().toStdString();
        ++encoderAsked;
        shown.accept();
        return shown.result();
    });
    WithFileListAt(charts, [&](CMainFrame&, CAppListView& list) {
        NothingToSave forget;
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        QWidget* view = ArrangerOf(project);
        ASSERT_NE(view, nullptr);
        // The pan on chart 3 after a click on it, and after Ctrl and a
        // click on each chart: a command from one slide's button is that
        // slide's, whatever else is selected. Each round drops the charts
        // anew behind the last.
        struct Round {
            const char* what;
            bool ctrlClicks;
        };
        const Round rounds[] = {
            { "a click on chart 3", false },
            { "charts 1 to 3 selected with Ctrl", true },
        };
        std::vector<PlayListEntry*> whole;
        fs::create_directories(VISTREL_SCREENSHOT_DIR);
        for (const Round& round : rounds) {
            SCOPED_TRACE(round.what);
            size_t const before = Slides(project).size();
            ASSERT_NO_FATAL_FAILURE(DragRowsOntoStoryboard(list, project, charts, names));
            std::vector<PlayListEntry*> const all = Slides(project);
            ASSERT_EQ(all.size(), before + 3);
            std::vector<PlayListEntry*> const slides(all.begin() + std::ptrdiff_t(before), all.end());
            ASSERT_NE(slides[0]->groupId, 0) << "photos dropped together are one group";
            for (PlayListEntry* slide : slides)
                EXPECT_EQ(slide->groupId, slides[0]->groupId);

            if (round.ctrlClicks) {
                ClickSlide(view, project, slides[0]);
                ClickSlide(view, project, slides[1], Qt::ControlModifier);
            }
            ClickSlide(view, project, slides[2], round.ctrlClicks ? Qt::ControlModifier : Qt::NoModifier);
            vistrel::testing::ChooseFromSlideMenu(
                view, project, slides[2], kSpotEffectsButton, { "Movement", "50 % left -> right" });
            EXPECT_TRUE(IsRubberCurveOn(slides[2], 6)) << "chart 3 pans";
            for (PlayListEntry* slide : slides)
                EXPECT_EQ(slide->groupId, slides[0]->groupId) << "the group stays";

            // Each chart clicked shows its own picture in the monitor: the
            // first two whole, their borders seen.
            for (int i : { 0, 1 }) {
                ClickSlide(view, project, slides[size_t(i)]);
                vistrel::testing::Settle();
                QImage const picture = MonitorPicture();
                ASSERT_FALSE(picture.isNull());
                picture.save(QString("%1/dropped-group-monitor-%2-%3.png")
                                 .arg(VISTREL_SCREENSHOT_DIR)
                                 .arg(round.ctrlClicks ? "ctrl" : "click")
                                 .arg(i + 1));
                EXPECT_GT(BorderPixels(picture), picture.width() * picture.height() / 20)
                    << "chart " << i + 1 << " in the monitor lost its border";
                whole.push_back(slides[size_t(i)]);
            }
        }

        CRud4Doc* document = FindDocumentOf(project);
        ASSERT_NE(document, nullptr);
        EXPECT_TRUE(document->OnCmdMsg(vistrel::testing::kExportMpeg, 0));
        EXPECT_EQ(encoderAsked, 1);
        ASSERT_TRUE(fs::exists(dvd));
        for (PlayListEntry* slide : whole) {
            double const middle = (slide->start + slide->end) / 2.0 / project->rate;
            std::string const rgb = DecodedFrame(dvd, int(middle * 25.0));
            ASSERT_EQ(rgb.size(), size_t(720 * 576 * 3)) << slide->name;
            EXPECT_GT(BorderPixels(rgb), 720 * 576 / 20)
                << slide->name << " at " << middle << " s in the DVD lost its border";
        }
    });
    for (const ui::ShownRequest& shown : requesters.Shown())
        if (shown.kind != ui::RequestKind::FileDialog)
            ADD_FAILURE() << "shown: " << shown.text;
}

TEST(StoryboardDrops, DeleteRemovesTheSlidesTheUserSelectedAndTheOthersStayInOrder)
{
    ProgramHome home;
    fs::path const photos = home.Path() / "Photos";
    fs::create_directories(photos);
    const char* colours[] = { "red", "orange", "yellow", "green", "cyan", "blue", "purple", "gray" };
    std::vector<std::string> names;
    for (char letter = 'A'; letter <= 'H'; ++letter) {
        names.push_back(std::string(1, letter) + ".jpg");
        ASSERT_EQ(RunProgram({ "convert", "-size", "160x120", std::string("xc:") + colours[letter - 'A'],
                      (photos / names.back()).string() }),
            0);
    }
    struct Case {
        const char* what;
        std::vector<std::pair<int, Qt::KeyboardModifiers>> clicks;
        int deletes;
        const char* left;
    };
    const Case cases[] = {
        { "a click on slide 4", { { 3, Qt::NoModifier } }, 1, "A.jpg|B.jpg|C.jpg|E.jpg|F.jpg|G.jpg|H.jpg" },
        // The slide after the deleted one is selected alone: Delete again
        // removes that one only.
        { "a click on slide 4, Delete twice", { { 3, Qt::NoModifier } }, 2,
            "A.jpg|B.jpg|C.jpg|F.jpg|G.jpg|H.jpg" },
        { "a click on the last slide", { { 7, Qt::NoModifier } }, 1,
            "A.jpg|B.jpg|C.jpg|D.jpg|E.jpg|F.jpg|G.jpg" },
        { "Ctrl adds", { { 1, Qt::NoModifier }, { 5, Qt::ControlModifier } }, 1,
            "A.jpg|C.jpg|D.jpg|E.jpg|G.jpg|H.jpg" },
        { "Shift adds", { { 6, Qt::NoModifier }, { 2, Qt::ShiftModifier } }, 1,
            "A.jpg|B.jpg|D.jpg|E.jpg|F.jpg|H.jpg" },
    };
    ui::ScriptedRequesters requesters;
    WithFileListAt(photos, [&](CMainFrame& frame, CAppListView& list) {
        NothingToSave forget;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            ProjektInfo* project = GetActiveProjekt();
            ASSERT_NE(project, nullptr);
            QWidget* view = ArrangerOf(project);
            ASSERT_NE(view, nullptr);
            ASSERT_NO_FATAL_FAILURE(DragRowsOntoStoryboard(list, project, photos, names));
            std::vector<PlayListEntry*> const slides = Slides(project);
            ASSERT_EQ(slides.size(), 8u);
            ASSERT_NE(slides[0]->groupId, 0) << "photos dropped together are one group";
            for (const auto& [slide, keys] : c.clicks)
                ClickSlide(view, project, slides[size_t(slide)], keys);
            for (int i = 0; i < c.deletes; ++i)
                vistrel::testing::PressInView(frame, *view, Qt::Key_Delete);
            EXPECT_EQ(SlideNames(project), c.left);
            std::vector<PlayListEntry*> const left = Slides(project);
            for (size_t i = 1; i < left.size(); ++i)
                EXPECT_EQ(left[i]->start, left[i - 1]->end) << left[i]->name << " follows without a gap";
            // The next case starts on an empty storyboard again.
            while (!Slides(project).empty()) {
                ClickSlide(view, project, Slides(project).front());
                size_t const before = Slides(project).size();
                vistrel::testing::PressInView(frame, *view, Qt::Key_Delete);
                ASSERT_LT(Slides(project).size(), before);
            }
        }
    });
    ExpectNoMessages(requesters);
}

// The objects of every track but the storyboard row.
std::vector<PlayListEntry*> SoundTrackObjects(ProjektInfo* project)
{
    std::vector<PlayListEntry*> objects;
    for (int32_t t = 1; t < project->trackCount; ++t)
        for (PlayListEntry* e = FirstTrackEntry(TrackAt(project, t)); e; e = NextEntry(e))
            objects.push_back(e);
    return objects;
}

// A folder `media` of one plain 160 x 120 photo a colour ("red.jpg" ...),
// named in `photos`, and 20 s of a 440 Hz tone, "Waves.wav".
void MakeHolidayPhotosAndWaves(
    const fs::path& media, std::initializer_list<const char*> colours, std::vector<std::string>& photos)
{
    fs::create_directories(media);
    for (const char* colour : colours) {
        photos.push_back(std::string(colour) + ".jpg");
        ASSERT_EQ(RunProgram({ "convert", "-size", "160x120", std::string("xc:") + colour,
                      (media / photos.back()).string() }),
            0);
    }
    ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", (media / "Waves.wav").string(),
                  "synth", "20", "sine", "440", "vol", "0.5" }),
        0);
}

TEST(StoryboardDrops, MusicDroppedAnywhereOnTheStoryboardStartsWithThePictures)
{
    ProgramHome home;
    fs::path const media = home.Path() / "Holiday";
    std::vector<std::string> photos;
    ASSERT_NO_FATAL_FAILURE(MakeHolidayPhotosAndWaves(media, { "red", "green", "blue" }, photos));
    ui::ScriptedRequesters requesters;
    WithFileListAt(media, [&](CMainFrame& frame, CAppListView& list) {
        NothingToSave forget;
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        QWidget* view = ArrangerOf(project);
        ASSERT_NE(view, nullptr);
        ASSERT_NO_FATAL_FAILURE(DragRowsOntoStoryboard(list, project, media, photos));
        std::vector<PlayListEntry*> const slides = Slides(project);
        ASSERT_EQ(slides.size(), 3u);
        ASSERT_GT(slides[0]->end, 0);
        struct Place {
            const char* what;
            QPoint at;
        };
        const Place places[] = {
            { "the storyboard's empty part", StoryboardEmptyPart(project) },
            { "slide 1", OnSlidePicture(project, slides[0]) },
            { "slide 3", OnSlidePicture(project, slides[2]) },
        };
        for (const Place& place : places) {
            SCOPED_TRACE(place.what);
            ASSERT_NO_FATAL_FAILURE(DragRowsOntoStoryboard(list, project, media, { "Waves.wav" }, place.at));
            std::vector<PlayListEntry*> const sounds = SoundTrackObjects(project);
            ASSERT_EQ(sounds.size(), 1u) << "the music is placed once";
            EXPECT_EQ(sounds[0]->start, 0) << "the music starts with the pictures";
            EXPECT_EQ(SlideNames(project), "blue.jpg|green.jpg|red.jpg") << "the slides stay";
            // Heard in the first second of the mix.
            std::vector<int16_t> const first = OfflineMix(project, 0, project->rate);
            int peak = 0;
            for (int16_t v : first)
                peak = std::max(peak, std::abs(int(v)));
            EXPECT_GT(peak, 8000) << "no music in the first second";
            // Ctrl+Z takes it away for the next drop.
            vistrel::testing::PressInView(frame, *view, Qt::Key_Z, Qt::ControlModifier);
            ASSERT_TRUE(SoundTrackObjects(project).empty()) << "Ctrl+Z left the music";
            ASSERT_EQ(Slides(project).size(), 3u);
        }
    });
    ExpectNoMessages(requesters);
}

// Files dragged from another program (the desktop's file manager) onto the
// storyboard: a photo dropped on a slide goes in where the file manager's
// own drop of it goes, a title under the slide it was dropped on, and
// music starts with the pictures, as from the file manager.
TEST(StoryboardDrops, FilesFromAnotherProgramLandWhereTheFileManagersDropPutsThem)
{
    ProgramHome home;
    fs::path const media = home.Path() / "Holiday";
    std::vector<std::string> photos;
    ASSERT_NO_FATAL_FAILURE(MakeHolidayPhotosAndWaves(media, { "red", "green", "blue", "yellow" }, photos));
    {
        std::ofstream title(media / "Greeting.rtf");
        title << "{\\rtf1\\ansi{\\fonttbl\\f0 Sans;}\\f0\\fs160 Happy Birthday\\par}";
    }
    ui::ScriptedRequesters requesters;
    WithFileListAt(media, [&](CMainFrame& frame, CAppListView& list) {
        NothingToSave forget;
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        auto* view = ArrangerOf(project);
        ASSERT_NE(view, nullptr);
        ASSERT_NO_FATAL_FAILURE(
            DragRowsOntoStoryboard(list, project, media, { "red.jpg", "green.jpg", "blue.jpg" }));
        std::string const before = SlideNames(project);
        ASSERT_EQ(Slides(project).size(), 3u);
        // A drop from outside carries the files' addresses only.
        auto dropFromOutside = [&](const std::string& name, QPoint at) {
            QMimeData data;
            data.setUrls({ QUrl::fromLocalFile(QString::fromStdString((media / name).string())) });
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view, &enter);
            QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view, &move);
            QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view, &drop);
            QApplication::processEvents();
            return enter.isAccepted() && drop.isAccepted();
        };
        for (int slide : { 0, 1, 2 }) {
            SCOPED_TRACE("on slide " + std::to_string(slide + 1));
            QPoint const at = OnSlidePicture(project, Slides(project)[size_t(slide)]);
            ASSERT_NO_FATAL_FAILURE(DragRowsOntoStoryboard(list, project, media, { "yellow.jpg" }, at));
            std::string const fromList = SlideNames(project);
            ASSERT_NE(fromList, before);
            vistrel::testing::PressInView(frame, *view, Qt::Key_Z, Qt::ControlModifier);
            ASSERT_EQ(SlideNames(project), before);

            ASSERT_TRUE(dropFromOutside("yellow.jpg", at));
            EXPECT_EQ(SlideNames(project), fromList) << "where the file manager's drop put it";
            std::vector<PlayListEntry*> const slides = Slides(project);
            for (size_t i = 1; i < slides.size(); ++i)
                EXPECT_LE(slides[i - 1]->end, slides[i]->start)
                    << "slides " << i << " and " << i + 1 << " overlap";
            vistrel::testing::PressInView(frame, *view, Qt::Key_Z, Qt::ControlModifier);
            ASSERT_EQ(SlideNames(project), before);
        }
        // A title on slide 3: under that slide, as from the file list.
        QPoint const onThird = OnSlidePicture(project, Slides(project)[2]);
        ASSERT_NO_FATAL_FAILURE(DragRowsOntoStoryboard(list, project, media, { "Greeting.rtf" }, onThird));
        std::vector<PlayListEntry*> titles = SoundTrackObjects(project);
        ASSERT_EQ(titles.size(), 1u);
        int32_t const titleStart = titles[0]->start;
        SampleInfo* const titleTrack = FindTrackOfEntryIn(project, titles[0]);
        EXPECT_GT(titleStart, 0) << "the file list's drop puts it at its slot's time";
        vistrel::testing::PressInView(frame, *view, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(SoundTrackObjects(project).empty());
        ASSERT_TRUE(dropFromOutside("Greeting.rtf", onThird));
        titles = SoundTrackObjects(project);
        ASSERT_EQ(titles.size(), 1u);
        EXPECT_EQ(titles[0]->start, titleStart) << "where the file list's drop put it";
        EXPECT_EQ(FindTrackOfEntryIn(project, titles[0]), titleTrack);
        vistrel::testing::PressInView(frame, *view, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(SoundTrackObjects(project).empty());

        ASSERT_TRUE(dropFromOutside("Waves.wav", onThird));
        std::vector<PlayListEntry*> const sounds = SoundTrackObjects(project);
        ASSERT_EQ(sounds.size(), 1u) << "the music is placed once";
        EXPECT_EQ(sounds[0]->start, 0) << "the music starts with the pictures";
        EXPECT_EQ(SlideNames(project), before) << "the slides stay";
    });
    ExpectNoMessages(requesters);
}

} // namespace

namespace {

// The strongest frequency in [low, high] Hz (1 Hz steps, Goertzel) of the
// left channel of a stereo mix.
double StrongestFrequency(const std::vector<int16_t>& mix, double low, double high)
{
    double best = 0.0, bestPower = -1.0;
    for (double f = low; f <= high; f += 1.0) {
        double const w = 2.0 * std::cos(2.0 * M_PI * f / 44100.0);
        double s1 = 0.0, s2 = 0.0;
        for (size_t i = 0; i < mix.size() / 2; ++i) {
            double const s0 = mix[2 * i] + w * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        double const power = s1 * s1 + s2 * s2 - w * s1 * s2;
        if (power > bestPower) {
            bestPower = power;
            best = f;
        }
    }
    return best;
}

// A second piece of music dropped on slide 1 goes where the first went: on
// the music track at 0 s. On the timeline (Tab) the two share the track's
// row, one above the other, each where a click selects it; the lower one
// dragged to the right until it starts where the other ends plays after it
// (the mix: the first tone up to 20 s, then the second).
TEST(StoryboardDrops, ASecondMusicOnSlideOneIsShownBesideTheFirstAndCanBeDraggedAfterIt)
{
    ProgramHome home;
    fs::path const media = home.Path() / "Holiday";
    std::vector<std::string> photos;
    ASSERT_NO_FATAL_FAILURE(MakeHolidayPhotosAndWaves(media, { "red", "green", "blue" }, photos));
    ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", (media / "Tune.wav").string(),
                  "synth", "20", "sine", "660", "vol", "0.5" }),
        0);
    ui::ScriptedRequesters requesters;
    WithFileListAt(media, [&](CMainFrame& frame, CAppListView& list) {
        NothingToSave forget;
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        QWidget* view = ArrangerOf(project);
        ASSERT_NE(view, nullptr);
        ASSERT_NO_FATAL_FAILURE(DragRowsOntoStoryboard(list, project, media, photos));
        std::vector<PlayListEntry*> const slides = Slides(project);
        ASSERT_EQ(slides.size(), 3u);
        for (const char* music : { "Waves.wav", "Tune.wav" })
            ASSERT_NO_FATAL_FAILURE(
                DragRowsOntoStoryboard(list, project, media, { music }, OnSlidePicture(project, slides[0])));
        std::vector<PlayListEntry*> sounds = SoundTrackObjects(project);
        ASSERT_EQ(sounds.size(), 2u);
        EXPECT_EQ(sounds[0]->start, 0);
        EXPECT_EQ(sounds[1]->start, 0);
        ASSERT_EQ(FindTrackOfEntry(sounds[0]), FindTrackOfEntry(sounds[1]));

        vistrel::testing::PressInView(frame, *view, Qt::Key_Tab, Qt::NoModifier);
        QApplication::processEvents();
        ASSERT_FALSE(IsStoryboardDisplay(project));
        fs::create_directories(VISTREL_SCREENSHOT_DIR);
        view->grab().save(QString::fromStdString((fs::path(VISTREL_SCREENSHOT_DIR) / "two_musics_at_0s.png").string()));
        SampleInfo* track = FindTrackOfEntry(sounds[0]);
        ViewRegion regions[2];
        for (int k = 0; k < 2; ++k)
            ASSERT_TRUE(CalcViewRegion(regions[k], TrackViewRegion(track, 0), sounds[k], track, project,
                kRegionObject, kRegionAbsolute, 0));
        EXPECT_LE(regions[0].top + regions[0].height, regions[1].top) << "the first music is drawn above the second";
        // A click on each selects that one alone.
        for (int k = 0; k < 2; ++k) {
            QPoint const at { regions[k].left + regions[k].width / 3, regions[k].top + regions[k].height / 3 };
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at);
            QApplication::processEvents();
            EXPECT_TRUE(sounds[k]->flags & kEntrySelected) << "music " << k;
            EXPECT_FALSE(sounds[1 - k]->flags & kEntrySelected) << "music " << k;
        }

        // Ctrl+Z takes the second away; dropped on the music track on the
        // timeline, a second and a half after the first's end, it follows
        // the first.
        vistrel::testing::PressInView(frame, *view, Qt::Key_Z, Qt::ControlModifier);
        sounds = SoundTrackObjects(project);
        ASSERT_EQ(sounds.size(), 1u);
        PlayListEntry* const earlier = sounds[0];
        ASSERT_EQ(ObjectLane(earlier), 0);
        ViewRegion const row = TrackViewRegion(track, 0);
        int32_t const at = earlier->end + 3 * project->rate / 2;
        QPoint const drop { SampleToViewX(at, row, project), row.top + row.height / 2 };
        ASSERT_NO_FATAL_FAILURE(DragRowsOntoStoryboard(list, project, media, { "Tune.wav" }, drop));
        sounds = SoundTrackObjects(project);
        ASSERT_EQ(sounds.size(), 2u);
        PlayListEntry* const later = sounds[0] == earlier ? sounds[1] : sounds[0];
        EXPECT_EQ(FindTrackOfEntry(later), track);
        EXPECT_EQ(earlier->start, 0);
        EXPECT_GE(later->start, earlier->end) << "one after the other";
        EXPECT_LE(later->start, earlier->end + project->rate);
        int32_t const second5 = 5 * project->rate, second25 = 25 * project->rate;
        EXPECT_NEAR(StrongestFrequency(OfflineMix(project, second5, second5 + 8192), 300, 800), 440.0, 3.0);
        EXPECT_NEAR(StrongestFrequency(OfflineMix(project, second25, second25 + 8192), 300, 800), 660.0, 3.0);
        view->grab().save(
            QString::fromStdString((fs::path(VISTREL_SCREENSHOT_DIR) / "two_musics_one_after_the_other.png").string()));
    });
    ExpectNoMessages(requesters);
}

} // namespace
