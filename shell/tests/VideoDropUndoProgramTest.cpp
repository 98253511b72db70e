// Two videos with sound dropped on the storyboard among photos and music,
// then every step undone with Ctrl+Z one by one on the timeline and redone
// with Ctrl+Y: after each key the objects are those of that step (their
// tracks, starts and ends), and the timeline draws each object as long as
// it is (where the next object on its track does not overlap it), the
// videos' pictures and their sounds alike.

#include "controls/tests/SkinTestSupport.h"
#include "editing/StoryboardLayout.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Projects.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/TimelineScroll.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/FileManagerSupport.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/NothingToSave.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/Settle.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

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

TEST(VideoDropUndo, EachUndoAndRedoDrawsThePicturesAndSoundsOfDroppedVideosAsLongAsTheyAre)
{
    vistrel::testing::ProgramHome home;
    fs::path const folder = home.Path() / "Holiday";
    fs::create_directories(folder);
    auto photo = [&](const char* name, const char* colours) {
        std::string const path = (folder / name).string();
        EXPECT_EQ(vistrel::testing::RunProgram({ "convert", "-size", "320x240", colours, path }), 0);
        return path;
    };
    // Videos with sound at rates other than the slideshow's, of lengths
    // other than a photo's.
    auto video = [&](const char* name, const char* seconds, const char* rate) {
        std::string const path = (folder / name).string();
        EXPECT_EQ(vistrel::testing::RunProgram({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                      std::string("testsrc=size=320x240:rate=25:duration=") + seconds, "-f", "lavfi", "-i",
                      std::string("sine=frequency=440:duration=") + seconds + ":sample_rate=" + rate, "-ac", "2",
                      "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path }),
            0);
        return path;
    };
    std::string const beach = photo("beach.jpg", "gradient:#2F7FE0-#F4D35E");
    std::string const forest = photo("forest.jpg", "gradient:#3FB950-#1F3F20");
    std::string const party = video("Party.mp4", "3", "22050");
    std::string const garden = video("Garden.mp4", "2", "48000");
    std::string const music = (folder / "Waves.wav").string();
    ASSERT_EQ(vistrel::testing::RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", music, "synth", "8",
                  "sine", "220", "vol", "0.5" }),
        0);
    std::string const sunset = photo("sunset.jpg", "gradient:#E5484D-#F9A03F");

    ui::ScriptedRequesters requesters;
    int const code = vistrel::testing::RunProgramInProcess({}, [&](CMainFrame& frame) {
        vistrel::testing::NothingToSave forget;
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        shell::CRud4View* view = vistrel::testing::ArrangerOf(project);
        ASSERT_NE(view, nullptr);
        // Six drops, each a step of its own.
        std::vector<std::vector<UndoStepObject>> steps { ObjectsOfStep(project) };
        for (const std::string& file : { beach, forest, party, garden, music, sunset }) {
            ASSERT_TRUE(vistrel::testing::DropFiles(*view, { file })) << file;
            QCoreApplication::processEvents();
            steps.push_back(ObjectsOfStep(project));
            ASSERT_NE(steps.back(), steps[steps.size() - 2]) << file << " changed nothing";
        }
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Tab);
        vistrel::testing::Settle(120);
        ZoomToWholeProjekt(project, true);
        vistrel::testing::Settle(120);
        ASSERT_FALSE(StoryboardLayout().IsStoryboardDisplay(project)) << "Tab shows the timeline";
        EXPECT_EQ(WronglyDrawn(view, project), "") << "after the drops";

        auto expectStep = [&](size_t step, const char* key) {
            ProjektInfo* shown = GetActiveProjekt();
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(ObjectsOfStep(shown), steps[step])
                << key << " to step " << step << ": the objects are\n" << Described(ObjectsOfStep(shown))
                << "where they were\n" << Described(steps[step]);
            EXPECT_EQ(WronglyDrawn(vistrel::testing::ArrangerOf(shown), shown), "") << key << " to step " << step;
        };
        for (size_t step = steps.size() - 1; step-- > 0;) {
            vistrel::testing::PressInView(frame, *vistrel::testing::ArrangerOf(GetActiveProjekt()), Qt::Key_Z,
                Qt::ControlModifier);
            expectStep(step, "Ctrl+Z");
        }
        for (size_t step = 1; step < steps.size(); ++step) {
            vistrel::testing::PressInView(frame, *vistrel::testing::ArrangerOf(GetActiveProjekt()), Qt::Key_Y,
                Qt::ControlModifier);
            expectStep(step, "Ctrl+Y");
        }
    });
    EXPECT_EQ(code, 0);
    vistrel::testing::ExpectNoMessages(requesters);
}

} // namespace
