#pragma once
// The program run in the test's process with a new slideshow of three
// photos on its timeline (expert interface), for the tests of the arranger
// view's input and commands; the samples its first view shows, where its
// range starts, and a key pressed on the view.

#include "controls/tests/SkinTestSupport.h"
#include "editing/DropFiles.h"
#include "editing/Markers.h"
#include "editing/PlaceSources.h"
#include "editing/RangesTrackViews.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Projects.h"
#include "engine/samples/Tracks.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/Redraw.h"
#include "shell/mainframe/InterfaceMode.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/ProgramInProcess.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vistrel::testing {

// The samples a view shows, first to last.
struct Range {
    int64_t first;
    int64_t last;
    int64_t Width() const { return last - first; }
};

// What the first view of the first track shows.
inline Range ViewRange(vistrel::ProjektInfo* project)
{
    const int32_t* view = vistrel::FirstTrack(project)->views[0];
    return { view[vistrel::kViewFirstSample], view[vistrel::kViewRightSample] };
}

// Presses and releases `key` on the view.
inline void Press(QWidget* view, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(view, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(view, &release);
}

// Where the range starts (its "S" marker).
inline int32_t StartMarker(vistrel::ProjektInfo* project) { return vistrel::GetCursorEntryPos(project, "S"); }

// Runs `look` with the program's new slideshow holding three photos on its
// timeline, the main window 1280 x 800.
inline void WithTimelineSlideshow(const std::function<void(vistrel::CMainFrame*, vistrel::ProjektInfo*, shell::CRud4View*)>& look)
{
    ProgramHome home;
    std::vector<std::string> photos;
    const char* fills[] = { "gradient:blue-yellow", "radial-gradient:orange-navy", "gradient:red-green" };
    for (int i = 0; i < 3; ++i) {
        photos.push_back((home.Path() / ("Photo" + std::to_string(i) + ".jpg")).string());
        ASSERT_EQ(vistrel::testing::RunProgram({ "convert", "-size", "320x240", fills[i], photos.back() }), 0);
    }
    ui::ScriptedRequesters requesters;
    bool looked = false;
    const int code = vistrel::testing::RunProgramInProcess({}, [&](vistrel::CMainFrame& frame) {
        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        auto* view = project ? dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view)) : nullptr;
        if (!view)
            return;
        for (const std::string& photo : photos)
            vistrel::InsertFileAtPosition(
                photo, photo.c_str(), 0, vistrel::kEndMark, project, vistrel::kInsertAll, true, 0, 1);
        shell::SetExpertInterface();
        vistrel::ResetRangeAndViews(project);
        vistrel::RedrawProjekt(project);
        QCoreApplication::processEvents();
        looked = true;
        look(&frame, project, view);
        project->changeCounter = 0;
        shell::SetSimpleInterface();
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(looked) << "the new slideshow has its window";
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}


} // namespace vistrel::testing
