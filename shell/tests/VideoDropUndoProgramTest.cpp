// Two videos with sound, an MPEG program stream and a Matroska file, dragged
// one after the other from the file manager's list onto the storyboard, Tab
// to the timeline, then every step undone with Ctrl+Z one by one and redone
// with Ctrl+Y: after each key the objects are those of that step (their
// tracks, starts and ends), the timeline draws each object as long as it is
// (where the next object on its track does not overlap it), and on the
// screen the sound row of a video ends where its picture row ends: both rows
// show one span of time.

#include "controls/tests/SkinTestSupport.h"
#include "editing/StoryboardLayout.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Projects.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/ViewRegions.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/FileManagerSupport.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/NothingToSave.h"
#include "shell/tests/Settle.h"
#include "shell/tests/StoryboardSupport.h"

#include <QCoreApplication>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vistrel;
namespace fs = std::filesystem;

// Where each object of the slideshow lies, track by track.
struct UndoStepObject {
    int track = 0;
    std::string name;
    int32_t start = 0;
    int32_t end = 0;
    bool operator==(const UndoStepObject&) const = default;
};

std::vector<UndoStepObject> ObjectsOfStep(ProjektInfo* project)
{
    std::vector<UndoStepObject> objects;
    for (int t = 0; t < project->trackCount; ++t)
        for (PlayListEntry* o : vistrel::testing::TrackObjects(TrackAt(project, t)))
            objects.push_back({ t, o->name, o->start, o->end });
    return objects;
}

std::string Described(const std::vector<UndoStepObject>& objects)
{
    std::ostringstream text;
    for (const UndoStepObject& o : objects)
        text << "  track " << o.track << " " << o.name << " " << o.start << ".." << o.end << "\n";
    return text.str();
}

// The timeline drawn afresh: each object not overlapped by the next one on
// its track is drawn to its end. The objects drawn otherwise, described.
std::string WronglyDrawn(shell::CRud4View* view, ProjektInfo* project)
{
    view->repaint();
    QCoreApplication::processEvents();
    std::ostringstream wrong;
    for (int t = 0; t < project->trackCount; ++t) {
        std::vector<PlayListEntry*> const objects = vistrel::testing::TrackObjects(TrackAt(project, t));
        for (size_t i = 0; i < objects.size(); ++i) {
            PlayListEntry* o = objects[i];
            bool const overlapped = i + 1 < objects.size() && objects[i + 1]->start < o->end;
            if (!overlapped && o->displayEnd != o->end)
                wrong << "  track " << t << " " << o->name << " is " << (o->end - o->start) << " long, drawn "
                      << (o->displayEnd - o->start) << "\n";
        }
    }
    return wrong.str();
}

// The last x of `track`'s row on the grabbed view where an object is drawn:
// the objects' label strips and end handles are bluish, an empty row and
// its grid lines grey. -1 when the row shows no object.
int DrawnEndOfRow(const QImage& shot, SampleInfo* track)
{
    ViewRegion const row = TrackViewRegion(track, 0);
    int const y = row.top + row.height - kLabelStripHeight / 2;
    if (row.height <= kLabelStripHeight || y < 0 || y >= shot.height())
        return -1;
    for (int x = std::min(row.left + row.width, shot.width()) - 1; x >= row.left; --x) {
        QRgb const p = shot.pixel(x, y);
        if (std::abs(qBlue(p) - qRed(p)) > 24 || std::abs(qBlue(p) - qGreen(p)) > 24)
            return x;
    }
    return -1;
}

// The screenshot of the arranger, saved as `name`: the rows of the videos'
// pictures and of their sounds, each with the x where it ends; described
// where a sound row ends elsewhere than its picture row (by more than the
// two pixels a rounding gives).
std::string RowsEndingApart(shell::CRud4View* view, ProjektInfo* project, const std::string& name)
{
    view->repaint();
    QCoreApplication::processEvents();
    QImage const shot = view->grab().toImage();
    fs::create_directories(VISTREL_SCREENSHOT_DIR);
    EXPECT_TRUE(shot.save(QString::fromStdString(std::string(VISTREL_SCREENSHOT_DIR) + "/" + name)));
    std::ostringstream apart;
    for (int t = 0; t + 1 < project->trackCount; ++t) {
        SampleInfo* pictures = TrackAt(project, t);
        SampleInfo* sounds = TrackAt(project, t + 1);
        std::vector<PlayListEntry*> const shown = vistrel::testing::TrackObjects(pictures);
        std::vector<PlayListEntry*> const heard = vistrel::testing::TrackObjects(sounds);
        if (shown.empty() || heard.empty() || shown.back()->groupId == 0
            || shown.back()->groupId != heard.back()->groupId)
            continue;
        int const pictureEnd = DrawnEndOfRow(shot, pictures);
        int const soundEnd = DrawnEndOfRow(shot, sounds);
        if (pictureEnd < 0 || soundEnd < 0 || std::abs(pictureEnd - soundEnd) > 2)
            apart << "  " << shown.back()->name << ": its picture row ends at x " << pictureEnd
                  << ", its sound row at x " << soundEnd << "\n";
    }
    return apart.str();
}

TEST(VideoDropUndo, EachUndoAndRedoDrawsThePicturesAndSoundsOfDroppedVideosAsLongAsTheyAre)
{
    vistrel::testing::ProgramHome home;
    fs::path const folder = home.Path() / "Holiday";
    fs::create_directories(folder);
    // Videos with sound at rates other than the slideshow's, of lengths
    // other than a photo's.
    auto video = [&](const char* name, const char* seconds, const char* rate, std::vector<std::string> codecs) {
        std::vector<std::string> make { "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
            std::string("testsrc=size=320x240:rate=25:duration=") + seconds, "-f", "lavfi", "-i",
            std::string("sine=frequency=440:duration=") + seconds + ":sample_rate=" + rate, "-ac", "2" };
        make.insert(make.end(), codecs.begin(), codecs.end());
        make.push_back((folder / name).string());
        EXPECT_EQ(vistrel::testing::RunProgram(make), 0) << name;
    };
    video("Party.mpg", "4", "48000", { "-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob" });
    video("Garden.mkv", "3", "22050", { "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "libvorbis" });

    ui::ScriptedRequesters requesters;
    vistrel::testing::WithFileListAt(folder, [&](CMainFrame& frame, CAppListView& list) {
        vistrel::testing::NothingToSave forget;
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        // Each drag from the list a step of its own.
        std::vector<std::vector<UndoStepObject>> steps { ObjectsOfStep(project) };
        for (const char* file : { "Party.mpg", "Garden.mkv" }) {
            ASSERT_NO_FATAL_FAILURE(vistrel::testing::DragRowsOntoStoryboard(list, project, folder, { file }));
            vistrel::testing::Settle(120);
            steps.push_back(ObjectsOfStep(project));
            ASSERT_NE(steps.back(), steps[steps.size() - 2]) << file << " changed nothing";
        }
        vistrel::testing::PressInView(frame, *vistrel::testing::ArrangerOf(project), Qt::Key_Tab);
        vistrel::testing::Settle(120);
        ASSERT_FALSE(StoryboardLayout().IsStoryboardDisplay(project)) << "Tab shows the timeline";
        EXPECT_EQ(WronglyDrawn(vistrel::testing::ArrangerOf(project), project), "") << "after the drops";
        EXPECT_EQ(RowsEndingApart(vistrel::testing::ArrangerOf(project), project, "video-drop-undo-timeline.png"), "")
            << "after the drops";

        auto expectStep = [&](size_t step, const std::string& key) {
            ProjektInfo* shown = GetActiveProjekt();
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(ObjectsOfStep(shown), steps[step])
                << key << " to step " << step << ": the objects are\n" << Described(ObjectsOfStep(shown))
                << "where they were\n" << Described(steps[step]);
            shell::CRud4View* view = vistrel::testing::ArrangerOf(shown);
            EXPECT_EQ(WronglyDrawn(view, shown), "") << key << " to step " << step;
            EXPECT_EQ(RowsEndingApart(view, shown, "video-drop-undo-" + key + "-" + std::to_string(step) + ".png"), "")
                << key << " to step " << step;
        };
        for (size_t step = steps.size() - 1; step-- > 0;) {
            vistrel::testing::PressInView(frame, *vistrel::testing::ArrangerOf(GetActiveProjekt()), Qt::Key_Z,
                Qt::ControlModifier);
            expectStep(step, "ctrl-z");
        }
        for (size_t step = 1; step < steps.size(); ++step) {
            vistrel::testing::PressInView(frame, *vistrel::testing::ArrangerOf(GetActiveProjekt()), Qt::Key_Y,
                Qt::ControlModifier);
            expectStep(step, "ctrl-y");
        }
    });
    vistrel::testing::ExpectNoMessages(requesters);
}

} // namespace
