// A new program folder's transition folder is filled with the transitions
// the program ships with; a folder of the user's own is left alone.

#include "engine/core/ProgramSettings.h"
#include "platform/ProgramFolder.h"
#include "platform/testing/TestMain.h"
#include "video/transitions/ShippedTransitions.h"
#include "video/transitions/TransitionFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace vistrel {
namespace {

    namespace fs = std::filesystem;

    class ShippedTransitions : public ::testing::Test {
    protected:
        void SetUp() override
        {
            saved = Settings();
            const char* home = getenv("VISTREL_HOME");
            savedHome = home ? home : "";
            setenv("VISTREL_HOME", dir.Path().c_str(), 1);
        }
        void TearDown() override
        {
            Settings() = saved;
            setenv("VISTREL_HOME", savedHome.c_str(), 1);
        }

        testing::TempDir dir;
        ProgramSettings saved;
        std::string savedHome;
    };

    TEST_F(ShippedTransitions, ANewTransitionFolderGetsTheShippedPlugIns)
    {
        ASSERT_FALSE(ShippedTransitionsRoot().empty());
        // The default of "SlideDirectory": "Plugins/" in the program folder,
        // made (empty) when the settings are read.
        Settings().SlideDirectory = (ProgramFolder() / "Plugins").string() + "/";
        fs::create_directories(Settings().SlideDirectory);
        std::vector<std::string> const names = FindFirstPlugInTransition();
        for (const char* name : { "Cross Fade.vfx", "Through Black.vfx", "Wipe from Left.vfx", "Wipe from Right.vfx",
                 "Wipe from Top.vfx", "Wipe from Bottom.vfx" })
            EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
        EXPECT_EQ(CountPlugInTransitions(), 6);
    }

    TEST_F(ShippedTransitions, AFolderThatHoldsPlugInsAlreadyKeepsWhatItHas)
    {
        fs::path const folder = ProgramFolder() / "Plugins";
        fs::create_directories(folder);
        fs::copy_file(ShippedTransitionsRoot() / "Cross Fade.vfx", folder / "Mine.vfx");
        Settings().SlideDirectory = folder.string() + "/";
        EXPECT_FALSE(FillTransitionFolder());
        EXPECT_EQ(FindFirstPlugInTransition(), std::vector<std::string> { "Mine.vfx" });
    }

    TEST_F(ShippedTransitions, AFolderOfTheUsersOwnIsNeverFilled)
    {
        fs::path const folder = fs::path(dir.Path()) / "MyTransitions";
        fs::create_directories(folder);
        Settings().SlideDirectory = folder.string() + "/";
        EXPECT_FALSE(FillTransitionFolder());
        EXPECT_TRUE(FindFirstPlugInTransition().empty());
    }

} // namespace
} // namespace vistrel
