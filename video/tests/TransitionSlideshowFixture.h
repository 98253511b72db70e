#pragma once
// A slideshow of two tracks with the picture and video services, the file
// import and a transition folder of its own (`dir`/Plugins), for the tests
// that place pictures and put transitions between them.

#include "controls/SkinFiles.h"
#include "editing/PlaceSources.h"
#include "editing/tests/SlideshowPlacingFixture.h"
#include "engine/core/Lists.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/services/VideoService.h"
#include "engine/wave/MediaOpen.h"
#include "imaging/ImagingServices.h"
#include "media/registry/FileImportController.h"
#include "platform/ProgramFolder.h"
#include "platform/testing/TestMain.h"
#include "video/transitions/TransitionInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

namespace vistrel {

class TransitionSlideshowTest : public testing::SlideshowPlacingTest {
protected:
    void SetUp() override
    {
        SlideshowPlacingTest::SetUp();
        if (homeInDir) {
            const char* home = std::getenv("VISTREL_HOME");
            savedHome = home ? home : "";
            setenv("VISTREL_HOME", dir.c_str(), 1);
        }
        RegisterImagingServices();
        RegisterVideoServices();
        CreateImportController();
        Settings().SlideDirectory = (dir / "Plugins").string() + "/";
        std::filesystem::create_directories(dir / "Plugins");
    }

    void TearDown() override
    {
        DestroyImportController();
        SlideshowPlacingTest::TearDown();
        if (homeInDir)
            setenv("VISTREL_HOME", savedHome.c_str(), 1);
    }

    /// Copies the files `names` of `from` into the transition folder.
    void AddTransitions(const std::filesystem::path& from, std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            std::filesystem::copy_file(from / name, dir / "Plugins" / name);
    }

    /// Copies the skin's pictures `names` into the program folder's Bitmaps,
    /// where the program looks for them.
    void AddSkinBitmaps(std::initializer_list<const char*> names)
    {
        std::filesystem::path const skin = ShippedSkinRoot();
        ASSERT_FALSE(skin.empty());
        std::filesystem::create_directories(ProgramFolder() / "Bitmaps");
        for (const char* name : names)
            std::filesystem::copy_file(skin / name, ProgramFolder() / "Bitmaps" / name);
    }

    /// A 64x48 picture of one colour made by ImageMagick, placed on the
    /// first track over [start, end).
    PlayListEntry* Picture(const char* colour, int32_t start, int32_t end)
    {
        std::string const path = (dir / ("p" + std::to_string(count++) + ".png")).string();
        EXPECT_EQ(testing::RunProgram({ "convert", "-size", "64x48", std::string("xc:") + colour, "-depth", "8",
                      "-type", "TrueColor", "PNG24:" + path }),
            0);
        ProjektInfo* source = LoadMediaFile(path, show, false, 0);
        EXPECT_NE(source, nullptr);
        PlayListEntry* object = InsertProjektAt(source, path.c_str(), 0, start, show, 0, 0, 0);
        EXPECT_NE(object, nullptr);
        object->end = end;
        object->displayEnd = end;
        object->sourceEnd = object->sourceStart + end - start;
        return object;
    }

    /// The attached transition object after `a`, the plug-in `file` of the
    /// transition folder applied as the user's menu or drop does.
    PlayListEntry* ApplyPlugIn(PlayListEntry* a, const char* file, int32_t length)
    {
        CTransitionInfo info;
        EXPECT_TRUE(info.SetKind(kTransitionPlugIn, (dir / "Plugins" / file).string()));
        EXPECT_TRUE(info.ApplyToObject(a, length, false));
        // The play list walk skips attached objects; the node after `a` is it.
        PlayListEntry* attached = AsEntry(NextNode(&a->node));
        EXPECT_TRUE(attached && (attached->flags2 & 0x10000));
        return attached;
    }

    /// Set by a fixture before SetUp: VISTREL_HOME is `dir` while it runs.
    bool homeInDir = false;
    std::string savedHome;
    ProjektInfo* show = nullptr;
    int count = 0;
};

} // namespace vistrel
