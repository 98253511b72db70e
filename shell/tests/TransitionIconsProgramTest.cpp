// The running program's storyboard shows each transition's own icon: a
// slideshow of six equal photos with a cross-fade, a wipe, a through-black,
// the wipe again and the cross-fade again between them, chosen as the
// transition menu's commands choose them. The icon areas of the arranger
// view differ between different transitions and agree for the same one.

#include "controls/tests/SkinTestSupport.h"
#include "editing/DropFiles.h"
#include "editing/PlaceSources.h"
#include "editing/RangesTrackViews.h"
#include "editing/StoryboardLayout.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/ObjectHotSpots.h"
#include "shell/arranger/Redraw.h"
#include "shell/arranger/StoryboardLayoutAdapter.h"
#include "shell/arranger/StoryboardSkin.h"
#include "shell/mainframe/InterfaceMode.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/StoryboardSupport.h"
#include "video/transitions/TransitionCommands.h"
#include "video/transitions/TransitionFolder.h"
#include "video/transitions/TransitionIcons.h"
#include "video/transitions/TransitionMenus.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace vistrel;

using vistrel::testing::Slides;

// Builds a slideshow in a running program, sets five transitions through menu commands, grabs the
// view once as an image and compares pieces cut out of it pixel by pixel. The callback does this
// work and the lines after it judge the run. A failing ASSERT inside the callback leaves only the
// callback, so the exit code, the looked flag and the recorded requests are still checked. The
// order matters: slides and storyboard display come before the transitions, and the redraw comes
// before the grab.
TEST(TransitionIconsProgram, EachTransitionShowsItsOwnIconInTheStoryboard)
{
    vistrel::testing::ProgramHome home;
    std::vector<std::string> photos;
    for (int i = 0; i < 6; ++i) {
        photos.push_back((home.Path() / ("Photo" + std::to_string(i) + ".jpg")).string());
        // The photos all get the same colours, so a photo cannot be what makes two icon areas
        // differ.
        ASSERT_EQ(vistrel::testing::RunProgram({ "convert", "-size", "320x240", "gradient:#303840-#8090a0", photos.back() }), 0);
    }
    ui::ScriptedRequesters requesters;
    bool looked = false;
    const int code = vistrel::testing::RunProgramInProcess({}, [&](CMainFrame&) {
        ProjektInfo* project = GetActiveProjekt();
        // Without a project the view is null as well, so the one check below covers both cases.
        auto* view = project ? dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view)) : nullptr;
        ASSERT_NE(view, nullptr);
        for (const std::string& photo : photos)
            InsertFileAtPosition(photo, photo.c_str(), 0, kEndMark, project, kInsertAll, true, 0, 1);
        shell::SetExpertInterface();
        // The call toggles, so without this test it would switch off a storyboard that is already
        // showing.
        if (!StoryboardLayout().IsStoryboardDisplay(project))
            shell::ToggleStoryboard(project);
        ASSERT_TRUE(StoryboardLayout().IsStoryboardDisplay(project));

        // The menu: cut, cross-fade, through black, then the plug-in files.
        const std::vector<std::string> files = FindFirstPlugInTransition();
        const auto wipe = std::find(files.begin(), files.end(), "Wipe from Left.vfx");
        ASSERT_NE(wipe, files.end()) << "the shipped transitions fill the transition folder";
        // The three built-in entries take 0 to 2, so the plug-in at position p of the file list
        // has index 3 + p: a wipe at position 4 is 7.
        const int32_t wipeIndex = 3 + int32_t(wipe - files.begin());
        const int32_t chosen[] = { 1, wipeIndex, 2, wipeIndex, 1 };
        // Slide i gets chosen[i]; the sixth slide gets none, as six slides have five places
        // between them.
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(RunTransitionCommand(project, Slides(project)[size_t(i)], kFirstTransitionCommand + chosen[i]));
        ResetRangeAndViews(project);
        RedrawProjekt(project);
        QCoreApplication::processEvents();
        looked = true;

        const QImage shot = view->grab().toImage();
        std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
        EXPECT_TRUE(shot.save(QString(VISTREL_SCREENSHOT_DIR) + "/storyboard-transition-icons.png"));

        // The inside of each icon's tile, where its picture shows.
        SkinPicture* tilePicture = GetTransitionPicture("default");
        ASSERT_NE(tilePicture, nullptr);
        // This rectangle is measured from the tile's own corner, so it is moved to a spot's left
        // and top before each cut.
        const QRect inside = TileInterior(tilePicture->ToImage());
        ASSERT_FALSE(inside.isEmpty());
        const std::vector<PlayListEntry*> s = Slides(project);
        ASSERT_EQ(s.size(), 6u);
        std::vector<QImage> icons;
        for (int i = 0; i < 5; ++i) {
            ObjectHotSpotRects spots {};
            StoryboardLayout().HitTestObject(project, FirstTrack(project), s[size_t(i)], -1, -1, spots);
            const win::RECT& r = spots[kHotTransition];
            ASSERT_GT(r.right, r.left) << "slide " << i;
            icons.push_back(shot.copy(inside.translated(r.left, r.top)));
            // The cross-fade is already in the list here and the cut goes in front of it, so slide
            // i's icon ends up at icons[i + 1].
            if (i == 0) // the intro before the first slide: a cut
                icons.insert(icons.begin(), shot.copy(inside.translated(r.left - GetStoryboardSlotWidth(true), r.top)));
        }
        // These references are taken only once the vector has stopped growing, since an insertion
        // can invalidate them.
        const QImage &cut = icons[0], &fade = icons[1], &wiped = icons[2], &black = icons[3];
        EXPECT_EQ(icons[4], wiped) << "the same wipe twice";
        EXPECT_EQ(icons[5], fade) << "the same cross-fade twice";
        EXPECT_NE(fade, wiped);
        EXPECT_NE(fade, black);
        EXPECT_NE(wiped, black);
        for (const QImage* own : { &fade, &wiped, &black })
            EXPECT_NE(*own, cut) << "not the default picture";
        shell::SetSimpleInterface();
        project->changeCounter = 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(looked);
    // No answer is queued for this run, so a recorded request is a failure and its text is
    // reported.
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

} // namespace
