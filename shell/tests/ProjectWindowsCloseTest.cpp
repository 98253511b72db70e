// Closing project windows in the running program: when the active one
// closes, the next becomes active and its project the current one (the
// monitor's Space plays it); when the last closes, there is no current
// project.

#include "controls/tests/SkinTestSupport.h"
#include "editing/Rud4Doc.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/ProgramInProcess.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

TEST(ProjectWindows, ClosingTheActiveOneMakesTheNextCurrent)
{
    vistrel::testing::ProgramHome home;
    ui::ScriptedRequesters requesters;
    const int code = vistrel::testing::RunProgramInProcess({}, [&](vistrel::CMainFrame&) {
        vistrel::ProjektInfo* first = vistrel::GetActiveProjekt();
        ASSERT_NE(first, nullptr) << "the start gives a new slideshow";
        vistrel::ProjektInfo* second = vistrel::NewSlideshow(0);
        ASSERT_NE(second, nullptr);
        QCoreApplication::processEvents();
        ASSERT_EQ(vistrel::GetActiveProjekt(), second);
        ASSERT_EQ(vistrel::CurrentProjekt, second);

        second->changeCounter = 0;
        EXPECT_EQ(vistrel::CloseProjekt(second), 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(vistrel::GetActiveProjekt(), first);
        EXPECT_EQ(vistrel::CurrentProjekt, first) << "the next window's project is the current one";

        first->changeCounter = 0;
        EXPECT_EQ(vistrel::CloseProjekt(first), 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(vistrel::GetActiveProjekt(), nullptr);
        EXPECT_EQ(vistrel::CurrentProjekt, nullptr) << "no window is left";
    });
    EXPECT_EQ(code, 0);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

} // namespace
