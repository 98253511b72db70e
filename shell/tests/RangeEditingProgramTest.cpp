// Range editing in the whole program, through the document's commands as
// the menus and keys send them: the range clipboard on a slideshow (Copy,
// Paste, Ctrl+Z back to the saved file, the length limit), splitting at
// the range start with T, grouping with Ctrl+L and "Add track"; a paste
// over marks made on the ruler and Ctrl+Ins / Shift+Ins on the timeline,
// what plays afterwards checked against the music cut and joined by sox.

#include "controls/tests/SkinTestSupport.h"
#include "editing/ClipboardProjekts.h"
#include "editing/DocumentCommands.h"
#include "editing/Markers.h"
#include "editing/RangeEditing.h"
#include "editing/StoryboardLayout.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/tests/FileText.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/ViewRegions.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/MainMenus.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/NothingToSave.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/Settle.h"
#include "shell/tests/StoryboardSupport.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace vistrel;
using vistrel::testing::DropFiles;
using vistrel::testing::OfflineMix;
using vistrel::testing::SoxSamples;
using vistrel::testing::PopupChooser;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::RunProgramInProcess;
using vistrel::testing::Slides;
using vistrel::testing::Unchanged;

constexpr uint32_t kSaveAs = 57604;
constexpr uint32_t kSave = 33072;
constexpr uint32_t kCopyRange = 57634;
constexpr uint32_t kPasteRange = 57637;
constexpr uint32_t kGroup = 32812;
constexpr uint32_t kAddTrack = 33564;
constexpr long kTooLongText = 301;

using vistrel::testing::Settle;
using vistrel::testing::Choose;

std::vector<std::string> MakePhotoFiles(const std::filesystem::path& folder, int count)
{
    std::vector<std::string> paths;
    std::filesystem::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        paths.push_back((folder / ("Photo" + std::to_string(i) + ".jpg")).string());
        EXPECT_EQ(RunProgram({ "convert", "-size", "320x240", "gradient:#2F7FE0-#F4D35E", paths.back() }), 0);
    }
    return paths;
}

using vistrel::testing::ReadText;

// A click on the slide (with `modifiers`).
void ClickSlideWith(QWidget* view, ProjektInfo* project, size_t index, Qt::KeyboardModifiers modifiers)
{
    const std::vector<PlayListEntry*> slides = Slides(project);
    win::RECT r {};
    if (index >= slides.size() || !StoryboardLayout().ObjectRect(project, FirstTrack(project), slides[index], r))
        return;
    QTest::mouseClick(view, Qt::LeftButton, modifiers, QPoint((r.left + r.right) / 2, (2 * r.top + r.bottom) / 3));
    Settle();
}

// Two saves of one slideshow: equal byte for byte but the time of saving,
// one 32-bit word that holds a time of today in both.
bool SameButTheSaveTime(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    const auto now = std::time(nullptr);
    auto isToday = [&](const std::string& s, size_t at) {
        if (at + 4 > s.size())
            return false;
        uint32_t word = 0;
        std::memcpy(&word, s.data() + at, 4);
        return std::abs(double(word) - double(now)) < 86400.0;
    };
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i])
            continue;
        bool time = false;
        for (size_t start = i >= 3 ? i - 3 : 0; start <= i && !time; ++start)
            if (isToday(a, start) && isToday(b, start)) {
                time = true;
                i = start + 3;
            }
        if (!time)
            return false;
    }
    return true;
}

std::vector<PlayListEntry*> AllObjects(const ProjektInfo* project)
{
    std::vector<PlayListEntry*> objects;
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
        for (PlayListEntry* e = FirstTrackEntry(AsTrack(t)); e; e = NextEntry(e))
            objects.push_back(e);
    return objects;
}

TEST(RangeEditingProgram, CopyAndPasteARangeThenCtrlZGivesTheSavedSlideshowBack)
{
    ProgramHome home;
    const std::vector<std::string> photos = MakePhotoFiles(home.Path() / "Pictures", 2);
    const std::string file = (home.Path() / "Range.DSQ").string();
    ui::ScriptedRequesters requesters;
    size_t expectedMessages = 0;
    const int code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        Unchanged const unchanged { project };
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, photos));
        Settle();
        ASSERT_EQ(Slides(project).size(), 2u);

        // Mark [1000, 3000), copy it, set the cursor to 1000.
        EXPECT_FALSE(QueryMainCommandState(kPasteRange).enabled) << "nothing to paste yet";
        SetRangeMarkers(project, 1000, 3000);
        EXPECT_TRUE(Choose(frame, kCopyRange));
        Settle();
        ProjektInfo* clip = GetClipboardProjekt(kProjektSlideshow);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->length, 2000);
        EXPECT_EQ(GetActiveProjekt(), project) << "the clipboard shows no window";
        SetRangeMarkers(project, 1000, 1000);

        requesters.QueueFileDialogAnswer({ true, { file }, 0 });
        EXPECT_TRUE(Choose(frame, kSaveAs));
        Settle();
        const std::string before = ReadText(file);
        ASSERT_FALSE(before.empty());
        const int32_t length = project->length;
        const size_t objects = AllObjects(project).size();

        ASSERT_TRUE(QueryMainCommandState(kPasteRange).enabled);
        EXPECT_TRUE(Choose(frame, kPasteRange));
        Settle();
        EXPECT_EQ(project->length, length + 2000);
        EXPECT_EQ(project->markedRange.start, 1000);
        EXPECT_EQ(project->markedRange.end, 3000);
        EXPECT_EQ(AllObjects(project).size(), objects + 2) << "the first slide is split and a copy put between";

        // Ctrl+Z: the slideshow saves byte for byte as before the paste.
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        Settle();
        project = GetActiveProjekt();
        EXPECT_EQ(project->length, length);
        EXPECT_TRUE(Choose(frame, kSave));
        Settle();
        EXPECT_TRUE(SameButTheSaveTime(ReadText(file), before)) << "the undone paste saves differently";

        // A paste that would make the slideshow longer than 2^30 frames.
        SetRangeMarkers(project, 0, 1073741824 - 1000);
        EXPECT_TRUE(Choose(frame, kCopyRange));
        SetRangeMarkers(project, 0, 0);
        const size_t shown = requesters.Shown().size(); // the file dialog so far
        EXPECT_TRUE(Choose(frame, kPasteRange));
        ASSERT_EQ(requesters.Shown().size(), shown + 1);
        EXPECT_EQ(requesters.Shown().back().text.rfind("Maximum zoom level!", 0), 0u) << requesters.Shown().back().text;
        expectedMessages = shown + 1;
        EXPECT_EQ(project->length, length);
        (void)kTooLongText;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(requesters.Shown().size(), expectedMessages);
}

TEST(RangeEditingProgram, TSplitsCtrlLGroupsAndAddTrackStopsAtEight)
{
    ProgramHome home;
    const std::vector<std::string> photos = MakePhotoFiles(home.Path() / "Pictures", 3);
    ui::ScriptedRequesters requesters;
    const int code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        Unchanged const unchanged { project };
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, photos));
        Settle();
        ASSERT_EQ(Slides(project).size(), 3u);

        // Ctrl+L groups the three selected slides in one new group.
        for (size_t i = 0; i < 3; ++i)
            ClickSlideWith(view, project, i, i == 0 ? Qt::NoModifier : Qt::ControlModifier);
        for (PlayListEntry* slide : Slides(project))
            ASSERT_TRUE(slide->flags & kEntrySelected) << "the clicks selected " << slide->name;
        view->setFocus();
        QTest::keyClick(view, Qt::Key_L, Qt::ControlModifier);
        Settle();
        const std::vector<PlayListEntry*> slides = Slides(project);
        ASSERT_EQ(slides.size(), 3u);
        EXPECT_NE(slides[0]->groupId, 0);
        for (PlayListEntry* slide : slides)
            EXPECT_EQ(slide->groupId, slides[0]->groupId);
        // Ctrl+Z takes the group back.
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        Settle();
        for (PlayListEntry* slide : Slides(project))
            EXPECT_EQ(slide->groupId, 0);

        // T splits the slide under the range start.
        PlayListEntry* first = Slides(project)[0];
        const int32_t middle = (first->start + first->end) / 2;
        SetRangeMarkers(project, middle, middle);
        const size_t before = AllObjects(project).size();
        view->setFocus();
        QTest::keyClick(view, Qt::Key_T);
        Settle();
        EXPECT_EQ(AllObjects(project).size(), before + 1) << "T split nothing";
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        Settle();
        EXPECT_EQ(AllObjects(project).size(), before);

        // "Add track" up to the limit of eight.
        while (project->trackCount < 8) {
            const int32_t tracks = project->trackCount;
            ASSERT_TRUE(QueryMainCommandState(kAddTrack).enabled);
            EXPECT_TRUE(Choose(frame, kAddTrack));
            Settle();
            ASSERT_EQ(project->trackCount, tracks + 1);
        }
        EXPECT_FALSE(QueryMainCommandState(kAddTrack).enabled);
        EXPECT_TRUE(frame.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/eight-tracks.png"));
    });
    EXPECT_EQ(code, 0);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

// Opens the Edit menu the way its menu button does (command 368 to the
// main window) and chooses `path` in it.
void ChooseFromEditMenu(CMainFrame& frame, const QStringList& path)
{
    SCOPED_TRACE(path.join(" > ").toStdString());
    PopupChooser chooser(path);
    EXPECT_TRUE(RouteMainCommand(frame, 368, 0));
    QCoreApplication::processEvents();
    EXPECT_TRUE(chooser.Chosen()) << chooser.Seen().join("\n").toStdString();
}

uint32_t CommandOfKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    return AcceleratorCommandOf(QKeyEvent(QEvent::KeyPress, key, modifiers));
}

TEST(RangeEditingProgram, EditRangeMenuCopiesAndPastesAndTheKeysDeleteExtractAndAddATrack)
{
    ProgramHome home;
    const std::vector<std::string> photos = MakePhotoFiles(home.Path() / "Pictures", 2);
    ui::ScriptedRequesters requesters;
    const int code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        Unchanged const unchanged { project };
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, photos));
        Settle();
        const int32_t length = project->length;
        ASSERT_GT(length, 4000);

        // Edit > Edit range > Copy, then Paste at 1000.
        SetRangeMarkers(project, 1000, 3000);
        ChooseFromEditMenu(frame, { "Edit range", "Copy" });
        Settle();
        ProjektInfo* clip = GetClipboardProjekt(kProjektSlideshow);
        ASSERT_NE(clip, nullptr) << "Copy filled no clipboard";
        EXPECT_EQ(clip->length, 2000);
        SetRangeMarkers(project, 1000, 1000);
        ChooseFromEditMenu(frame, { "Edit range", "Paste" });
        Settle();
        EXPECT_EQ(project->length, length + 2000);
        EXPECT_EQ(project->markedRange.start, 1000);
        EXPECT_EQ(project->markedRange.end, 3000);

        // Ctrl+Del deletes the pasted range again; Ctrl+P keeps [0, 2500).
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Delete, Qt::ControlModifier);
        Settle();
        EXPECT_EQ(project->length, length) << "Ctrl+Del deleted no range";
        SetRangeMarkers(project, 0, 2500);
        QTest::keyClick(view, Qt::Key_P, Qt::ControlModifier);
        Settle();
        EXPECT_EQ(project->length, 2500) << "Ctrl+P extracted nothing";

        // Shift+L adds a track at the bottom.
        const int32_t tracks = project->trackCount;
        QTest::keyClick(view, Qt::Key_L, Qt::ShiftModifier);
        Settle();
        EXPECT_EQ(project->trackCount, tracks + 1) << "Shift+L added no track";

        // The storyboard's clipboard keeps Shift+Del, Ctrl+Ins and
        // Shift+Ins; the range's Cut, Copy and Paste are in the menu.
        EXPECT_EQ(CommandOfKey(Qt::Key_Delete, Qt::ShiftModifier), 33812u);
        EXPECT_EQ(CommandOfKey(Qt::Key_Insert, Qt::ControlModifier), 33813u);
        EXPECT_EQ(CommandOfKey(Qt::Key_Insert, Qt::ShiftModifier), 33814u);
    });
    EXPECT_EQ(code, 0);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

// The timeline's first view (the ruler lies above it).
ViewRegion TimelineView(ProjektInfo* project)
{
    return TrackViewRegion(TrackAt(project, project->firstVisibleTrack[0]), 0);
}

// A point in the ruler band at time `t`.
QPoint RulerAt(ProjektInfo* project, int32_t t)
{
    const ViewRegion view = TimelineView(project);
    return { SampleToViewX(t, view, project), view.top - 6 };
}

// The user drags the handle of the marker `name` ("S" or "E") on the ruler
// to time `to`: the start marker's handle lies right of its line, the end
// marker's left of it. The end marker is let go a pixel right of `to`,
// where it does not fall before the start marker.
void DragRulerHandle(QWidget* view, ProjektInfo* project, const char* name, int32_t to)
{
    const PlayListEntry* marker = FindCursorEntry(project, name);
    ASSERT_NE(marker, nullptr) << name;
    const bool start = std::string(name) == "S";
    const QPoint grab = RulerAt(project, marker->start) + QPoint(start ? 5 : -5, 0);
    const QPoint target = RulerAt(project, to) + QPoint(start ? 0 : 1, 0);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, grab);
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(view, grab + (target - grab) * i / 4);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, target);
    Settle();
}

// The user marks a range on the ruler from time `from` to `to`: a click at
// `from` puts the start marker there, then the end marker's handle is
// dragged to `to`. From right to left (`to` before `from`) the end marker
// goes onto the start marker and the start marker's handle is dragged
// leftwards to `to`. The marked range as the window keeps it.
BlockRange MarkOnRuler(QWidget* view, ProjektInfo* project, int32_t from, int32_t to)
{
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, RulerAt(project, from));
    Settle();
    DragRulerHandle(view, project, "E", std::max(from, to));
    if (to < from)
        DragRulerHandle(view, project, "S", to);
    return project->markedRange;
}

// The samples [from, from + count) of a stereo 16-bit sound, as sox cuts
// them from the file.
std::vector<int16_t> SoxPart(const std::string& path, int32_t from, int32_t count)
{
    std::string raw;
    EXPECT_EQ(RunProgram({ "sox", path, "-t", "s16", "-c", "2", "-", "trim", std::to_string(from) + "s",
                  std::to_string(count) + "s" },
                  &raw),
        0);
    std::vector<int16_t> samples(raw.size() / 2);
    std::memcpy(samples.data(), raw.data(), samples.size() * 2);
    return samples;
}

// The root mean square of the difference of two sounds against that of
// the first; 1 when their lengths differ.
double RelativeDifference(const std::vector<int16_t>& expected, const std::vector<int16_t>& heard)
{
    if (expected.size() != heard.size() || expected.empty())
        return 1.0;
    double error = 0.0, power = 0.0;
    for (size_t i = 0; i < expected.size(); ++i) {
        const double d = double(expected[i]) - double(heard[i]);
        error += d * d;
        power += double(expected[i]) * double(expected[i]);
    }
    return power > 0.0 ? std::sqrt(error / power) : 1.0;
}

// A slideshow of one photo (10 s) with 5 s of music under it, shown as a
// timeline (Tab): what the range tests mark and paste on.
void PhotoWithMusicOnTimeline(shell::CRud4View* view, ProjektInfo* project, const std::string& photo,
    const std::string& music)
{
    ASSERT_TRUE(DropFiles(*view, { photo }));
    ASSERT_TRUE(DropFiles(*view, { music }));
    Settle();
    ASSERT_EQ(project->rate, 44100);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Tab);
    Settle();
    ASSERT_FALSE(IsStoryboardLayout(project));
    const PlayListEntry* sound = nullptr;
    for (int32_t t = 1; t < project->trackCount && !sound; ++t)
        sound = FirstTrackEntry(TrackAt(project, t));
    ASSERT_NE(sound, nullptr);
    ASSERT_EQ(sound->start, 0);
    ASSERT_EQ(sound->end - sound->start, 5 * 44100);
    ASSERT_GT(project->length, 6 * 44100) << "the photo outlasts the music";
}

// The 5 s sweep the range tests use, made by sox.
std::string MakeSweep(const std::filesystem::path& folder)
{
    const std::string music = (folder / "Sweep.wav").string();
    EXPECT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", music, "synth", "5", "sine",
                  "200-2000", "sine", "300-3000", "vol", "0.5" }),
        0);
    return music;
}

// What plays from 0 after [c0, c1) of the music was pasted at `left`: the
// music up to there, the copied part, the rest of the music, each cut from
// the file by sox.
void ExpectPastedAt(ProjektInfo* project, const std::string& music, int32_t left, int32_t c0, int32_t c1)
{
    std::vector<int16_t> expected = SoxPart(music, 0, left);
    const std::vector<int16_t> clip = SoxPart(music, c0, c1 - c0);
    const std::vector<int16_t> rest = SoxPart(music, left, 5 * 44100 - left);
    expected.insert(expected.end(), clip.begin(), clip.end());
    expected.insert(expected.end(), rest.begin(), rest.end());
    const std::vector<int16_t> heard = OfflineMix(project, 0, 5 * 44100 + (c1 - c0));
    EXPECT_LT(RelativeDifference(expected, heard), 0.02) << "pasted at " << left;
}

// A second of music copied from a marked range and pasted over marks made
// on the ruler: the paste goes in at the mark's left edge whatever the mark
// (empty, from left to right, from right to left, over the music's end),
// and what plays is the music cut and joined there by sox.
TEST(RangeEditingProgram, APasteGoesInAtTheLeftEdgeOfEveryMark)
{
    ProgramHome home;
    const std::vector<std::string> photos = MakePhotoFiles(home.Path() / "Pictures", 1);
    const std::string music = MakeSweep(home.Path());
    ui::ScriptedRequesters requesters;
    const int code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        Unchanged const unchanged { project };
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_NO_FATAL_FAILURE(PhotoWithMusicOnTimeline(view, project, photos[0], music));
        const int32_t length = project->length;

        // 1 s to 2 s of the music copied.
        const BlockRange copied = MarkOnRuler(view, project, 44100, 2 * 44100);
        const int32_t c0 = std::min(copied.start, copied.end), c1 = std::max(copied.start, copied.end);
        ASSERT_GT(c1 - c0, 44100 / 2) << "no range marked for the copy";
        ChooseFromEditMenu(frame, { "Edit range", "Copy" });

        struct Mark {
            const char* what;
            double from, to; // seconds
        };
        const Mark marks[] = {
            { "an empty mark", 3.0, 3.0 },
            { "a mark from left to right", 3.0, 4.0 },
            { "a mark from right to left", 4.0, 3.0 },
            { "a mark over the music's end", 4.5, 5.5 },
        };
        for (const Mark& mark : marks) {
            SCOPED_TRACE(mark.what);
            const BlockRange marked
                = MarkOnRuler(view, project, int32_t(mark.from * 44100), int32_t(mark.to * 44100));
            const int32_t left = std::min(marked.start, marked.end);
            EXPECT_NEAR(left, std::min(mark.from, mark.to) * 44100, 44100 / 10)
                << "the mark is not where it was made";
            const int32_t width = std::max(marked.start, marked.end) - left;
            EXPECT_NEAR(width, std::fabs(mark.to - mark.from) * 44100, 44100 / 10);
            ChooseFromEditMenu(frame, { "Edit range", "Paste" });
            ASSERT_EQ(project->length, length + (c1 - c0)) << "nothing pasted";
            ExpectPastedAt(project, music, left, c0, c1);

            // Ctrl+Z takes the paste back.
            QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
            Settle();
            ASSERT_EQ(project->length, length) << "Ctrl+Z left the paste";
        }
    });
    EXPECT_EQ(code, 0);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

// Ctrl+Ins and Shift+Ins, the keys of the slide clipboard and of the range
// clipboard: on the timeline with a range marked they copy the range of
// all tracks and paste it (the music as sox cuts and joins it, the photo
// split around the pasted second); on the storyboard they copy and paste
// the selected slide.
TEST(RangeEditingProgram, TheClipboardKeysTakeAMarkedRangeOnTheTimelineAndASlideOnTheStoryboard)
{
    ProgramHome home;
    const std::vector<std::string> photos = MakePhotoFiles(home.Path() / "Pictures", 1);
    const std::string music = MakeSweep(home.Path());
    ui::ScriptedRequesters requesters;
    const int code = RunProgramInProcess({}, [&](CMainFrame&) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        vistrel::testing::NothingToSave const unchanged;
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_NO_FATAL_FAILURE(PhotoWithMusicOnTimeline(view, project, photos[0], music));
        const int32_t length = project->length;

        const BlockRange copied = MarkOnRuler(view, project, 44100, 2 * 44100);
        const int32_t c0 = std::min(copied.start, copied.end), c1 = std::max(copied.start, copied.end);
        ASSERT_GT(c1 - c0, 44100 / 2) << "no range marked for the copy";
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Insert, Qt::ControlModifier);
        Settle();
        const ProjektInfo* clip = GetClipboardProjekt(kProjektSlideshow);
        ASSERT_NE(clip, nullptr) << "Ctrl+Ins copied no range";
        EXPECT_EQ(clip->length, c1 - c0);
        EXPECT_EQ(project->length, length);

        const BlockRange marked = MarkOnRuler(view, project, 3 * 44100, 4 * 44100);
        const int32_t left = std::min(marked.start, marked.end);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Insert, Qt::ShiftModifier);
        Settle();
        ASSERT_EQ(project->length, length + (c1 - c0)) << "Shift+Ins pasted no range";
        ExpectPastedAt(project, music, left, c0, c1);
        // The photo's track took the second as well: a piece of the photo
        // before the pasted one, the pasted one, the rest.
        std::vector<const PlayListEntry*> pictures;
        for (const PlayListEntry* e = FirstTrackEntry(TrackAt(project, 0)); e; e = NextEntry(e))
            pictures.push_back(e);
        ASSERT_EQ(pictures.size(), 3u);
        EXPECT_EQ(pictures[1]->start, left);
        EXPECT_EQ(pictures[1]->end, left + (c1 - c0));

        // On the storyboard the keys copy and paste the slide clicked.
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        Settle();
        ASSERT_EQ(project->length, length);
        QTest::keyClick(view, Qt::Key_Tab);
        Settle();
        ASSERT_TRUE(IsStoryboardLayout(project));
        ASSERT_EQ(Slides(project).size(), 1u);
        ClickSlideWith(view, project, 0, Qt::NoModifier);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Insert, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_Insert, Qt::ShiftModifier);
        Settle();
        const std::vector<PlayListEntry*> slides = Slides(project);
        ASSERT_EQ(slides.size(), 2u) << "Ctrl+Ins and Shift+Ins did not copy the slide";
        EXPECT_EQ(slides[0]->end - slides[0]->start, slides[1]->end - slides[1]->start);
    });
    EXPECT_EQ(code, 0);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

} // namespace
