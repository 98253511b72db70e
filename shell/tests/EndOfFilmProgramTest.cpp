// Where a film ends, in the whole program: an export runs to the end of the
// last object on any track, so music that outlasts the pictures runs on in
// black. The README's road tells the user how to end it with the pictures:
// on the timeline (Tab) drag the music's right edge back to the end of the
// last slide. Done here with the mouse, the arrangement (and with it the
// export) then ends with the last picture.

#include "controls/tests/SkinTestSupport.h"
#include "editing/ArrangementQueries.h"
#include "editing/StoryboardLayout.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Projects.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/TimelineScroll.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/NothingToSave.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/ProjectObjects.h"
#include "shell/tests/StoryboardSupport.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

using namespace vistrel;
using vistrel::testing::Settle;
using vistrel::testing::DragOnView;
using vistrel::testing::ProgramHome;
namespace fs = std::filesystem;

using vistrel::testing::NothingToSave;
using vistrel::testing::FindObject;
using vistrel::testing::Centre;

// The spots of `object` as the mouse finds them in its view.
ObjectHotSpotRects ObjectSpotsOf(ProjektInfo* project, SampleInfo* track, PlayListEntry* object)
{
    ObjectHotSpotRects spots {};
    win::RECT r {};
    EXPECT_TRUE(StoryboardLayout().ObjectRect(project, track, object, r));
    EXPECT_TRUE(StoryboardLayout().HitTestObject(project, track, object, (r.left + r.right) / 2,
        (r.top + r.bottom) / 2, spots));
    return spots;
}

TEST(EndOfFilm, TheMusicTrimmedOnTheTimelineEndsTheExportWithTheLastPicture)
{
    ProgramHome home;
    const fs::path folder = home.Path() / "Holiday";
    fs::create_directories(folder);
    const std::string beach = (folder / "beach.jpg").string();
    const std::string forest = (folder / "forest.jpg").string();
    const std::string music = (folder / "Waves.wav").string();
    for (const auto& [path, colours] : { std::pair { beach, "gradient:#2F7FE0-#F4D35E" },
                                         std::pair { forest, "gradient:#3FB950-#1F3F20" } })
        ASSERT_EQ(vistrel::testing::RunProgram({ "convert", "-size", "320x240", colours, path }), 0);
    // Music three times as long as the two pictures.
    ASSERT_EQ(vistrel::testing::RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", music, "synth",
                  "60", "sine", "220", "vol", "0.5" }),
        0);
    ui::ScriptedRequesters requesters;
    const int code = vistrel::testing::RunProgramInProcess({}, [&](CMainFrame&) {
        NothingToSave const nothingToSave;
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(vistrel::testing::DropFiles(*view, { beach, forest }));
        ASSERT_TRUE(vistrel::testing::DropFiles(*view, { music }));
        SampleInfo* photos = nullptr;
        SampleInfo* sound = nullptr;
        PlayListEntry* last = FindObject(project, "forest", &photos);
        PlayListEntry* waves = FindObject(project, "Waves", &sound);
        ASSERT_NE(last, nullptr);
        ASSERT_NE(waves, nullptr);
        const int32_t picturesEnd = last->end;
        ASSERT_GT(waves->end, 2 * picturesEnd) << "the music outlasts the pictures";
        // An export runs from 0 to the arrangement's end.
        EXPECT_EQ(GetArrangementEnd(project), waves->end) << "the film runs to the end of the music";

        // Tab: the timeline, the whole slideshow in view.
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Tab);
        Settle(120);
        ZoomToWholeProjekt(project, true);
        Settle(120);
        ASSERT_FALSE(StoryboardLayout().IsStoryboardDisplay(project)) << "Tab shows the timeline";

        // The music's right edge dragged to the end of the last picture.
        const ObjectHotSpotRects spots = ObjectSpotsOf(project, sound, waves);
        const QPoint edge = Centre(spots[kSpotEndEdge]);
        ASSERT_GT(spots[kSpotEndEdge].right, spots[kSpotEndEdge].left) << "no end edge to grab";
        int x = edge.x();
        while (x > 0 && StoryboardLayout().SampleAtX(project, sound, x) > picturesEnd)
            --x;
        DragOnView(view, edge, QPoint(x, edge.y()));
        const int32_t onePixel = StoryboardLayout().SampleAtX(project, sound, x + 1)
            - StoryboardLayout().SampleAtX(project, sound, x);
        EXPECT_LE(std::abs(waves->end - picturesEnd), std::max(onePixel, 1)) << waves->end << " " << picturesEnd;
        EXPECT_LE(std::abs(GetArrangementEnd(project) - picturesEnd), std::max(onePixel, 1))
            << "the film ends with the last picture";

        std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
        EXPECT_TRUE(view->grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/end-of-film-timeline.png"));
        project->changeCounter = 0;
    });
    EXPECT_EQ(code, 0);
}

} // namespace
