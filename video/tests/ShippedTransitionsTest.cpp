// A new program folder's transition folder is filled with the transitions
// the program ships with; a folder of the user's own is left alone.

#include "engine/core/ProgramSettings.h"
#include "platform/ProgramFolder.h"
#include "platform/testing/TestMain.h"
#include "video/transitions/ShippedTransitions.h"
#include "video/transitions/TransitionFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace vistrel {
namespace {

    namespace fs = std::filesystem;

    // Points the program folder at a temporary directory for each test and puts the settings and
    // the environment variable back afterwards. Both are shared by the whole process, so a test
    // that left them changed would send later ones to the wrong folder.
    class ShippedTransitions : public ::testing::Test {
    protected:
        void SetUp() override
        {
            saved = Settings();
            const char* home = getenv("VISTREL_HOME");
            // Kept as a string because setenv may invalidate what getenv returned; an unset
            // variable becomes an empty string.
            savedHome = home ? home : "";
            setenv("VISTREL_HOME", dir.Path().c_str(), 1);
        }
        void TearDown() override
        {
            Settings() = saved;
            setenv("VISTREL_HOME", savedHome.c_str(), 1);
        }

        // GoogleTest builds a new fixture object for each test, so no test sees files that another
        // one put into its folder.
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
        // Nothing fills the folder explicitly: the scan of an empty own folder has to bring in the
        // shipped plug-ins before it lists them.
        std::vector<std::string> const names = FindFirstPlugInTransition();
        for (const char* name : { "Wipe from Left.vfx", "Wipe from Right.vfx", "Wipe from Top.vfx",
                 "Wipe from Bottom.vfx" })
            EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
        // The cross-fade and the fade through black are built in.
        EXPECT_EQ(CountPlugInTransitions(), 4);
    }

    TEST_F(ShippedTransitions, ANewTransitionFolderGetsTheMattesAndEveryTransitionsSidePicture)
    {
        fs::path const folder = ProgramFolder() / "Plugins";
        Settings().SlideDirectory = folder.string() + "/";
        fs::create_directories(folder);
        std::vector<std::string> const plugIns = FindFirstPlugInTransition();
        CAlphaFilesList mattes;
        ASSERT_TRUE(mattes.Scan());
        std::vector<std::string> names;
        for (const auto& entry : mattes.Entries())
            names.push_back(entry.fileName);
        // Compares whole vectors, so an extra matte, a missing one or another order than the
        // alphabetical one fails.
        EXPECT_EQ(names, (std::vector<std::string> { "Blinds.avi", "Clock Wipe.avi", "Diagonal Wipe.avi", "Iris.avi" }));
        // The file list's side picture of each: Icons/<name>.jpg, each its
        // own, and the default one.
        std::vector<std::string> files = plugIns;
        // Four plug-ins and four mattes make eight files, each of which needs a side picture.
        files.insert(files.end(), names.begin(), names.end());
        std::vector<QImage> pictures;
        for (const std::string& file : files) {
            // The extension is dropped: "Clock Wipe.avi" looks for "Icons/Clock Wipe.jpg". A
            // plug-in and a matte with the same stem would share one picture and fail the
            // comparison below.
            fs::path const side = folder / "Icons" / (fs::path(file).stem().string() + ".jpg");
            QImage const picture(QString::fromStdString(side.string()));
            ASSERT_FALSE(picture.isNull()) << side;
            EXPECT_EQ(picture.size(), QSize(120, 90));
            // QImage compares by content, so a copy of a picture under another name is found too.
            // Each picture is checked against those before it, which covers every pair once.
            for (const QImage& other : pictures)
                EXPECT_NE(picture, other) << side;
            pictures.push_back(picture);
        }
        EXPECT_TRUE(fs::exists(folder / "Icons" / "_default_.jpg"));
    }

    TEST_F(ShippedTransitions, TheMatteVideosAreReadByFfprobeAsTwentyFiveFramesAtTwentyFive)
    {
        for (const char* name : { "Blinds.avi", "Clock Wipe.avi", "Diagonal Wipe.avi", "Iris.avi" }) {
            std::string out;
            // With -count_frames ffprobe decodes the stream and counts what it really reads,
            // instead of taking the number from the header. The files are probed where they ship
            // from, so no transition folder is set up.
            ASSERT_EQ(testing::RunProgram({ "ffprobe", "-v", "error", "-count_frames", "-show_entries",
                          "stream=width,height,r_frame_rate,nb_read_frames", "-of", "csv=p=0",
                          (ShippedTransitionsRoot() / name).string() },
                          &out),
                0);
            // Width, height, rate and frames read: 25 frames at 25/1 per second make one second of
            // matte.
            EXPECT_EQ(out, "160,120,25/1,25\n") << name;
        }
    }

    TEST_F(ShippedTransitions, AFolderThatHoldsPlugInsAlreadyKeepsWhatItHas)
    {
        fs::path const folder = ProgramFolder() / "Plugins";
        fs::create_directories(folder);
        // A real plug-in under a name that is not shipped: the scan can list it, and any shipped
        // file added beside it would show up in the result.
        fs::copy_file(ShippedTransitionsRoot() / "Wipe from Left.vfx", folder / "Mine.vfx");
        Settings().SlideDirectory = folder.string() + "/";
        EXPECT_FALSE(FillTransitionFolder());
        // The scan, which fills an empty own folder, must leave this one alone as well.
        EXPECT_EQ(FindFirstPlugInTransition(), std::vector<std::string> { "Mine.vfx" });
    }

    TEST_F(ShippedTransitions, AFolderOfTheUsersOwnIsNeverFilled)
    {
        // Empty, but not the program's "Plugins" folder: being empty is not enough for a folder to
        // be filled.
        fs::path const folder = fs::path(dir.Path()) / "MyTransitions";
        fs::create_directories(folder);
        Settings().SlideDirectory = folder.string() + "/";
        EXPECT_FALSE(FillTransitionFolder());
        EXPECT_TRUE(FindFirstPlugInTransition().empty());
    }

} // namespace
} // namespace vistrel
