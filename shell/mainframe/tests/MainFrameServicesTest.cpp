// The main window's services without the subsystems they ask: their stated
// answers.

#include "shell/mainframe/MainFrameServices.h"
#include "editing/SelectionCommands.h"

#include <gtest/gtest.h>

namespace vistrel {

namespace {

    TEST(MainFrameServices, WithoutDiscLibraryThereIsNoDiscProject)
    {
        EXPECT_EQ(GetDiscProject(), nullptr);
        EXPECT_EQ(GetDiscProjectPath(GetDiscProject()), "-- NO DISC PROJECT --");
    }

    TEST(MainFrameServices, WithoutProjectOrFileManagerTheAnswersAreNull)
    {
        EXPECT_EQ(GetCurrentObject(nullptr), nullptr);
        EXPECT_EQ(GetActiveInputFrame(), nullptr);
        StopMidiFile();
    }

} // namespace

} // namespace vistrel
