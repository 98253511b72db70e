// A title source made from a title file counts as one with a file, and so
// does the copy the title editor moves a title onto: a slideshow holding the
// title can be saved.

#include "editing/PlaceSources.h"
#include "editing/tests/SlideshowPlacingFixture.h"
#include "engine/projects/Objects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Projects.h"
#include "video/titles/TitlePresetList.h"
#include "video/titles/TitleProjects.h"

#include <gtest/gtest.h>

#include <fstream>

namespace vistrel {
namespace {

    class TitleProjects : public testing::SlideshowPlacingTest { };

    TEST_F(TitleProjects, ATitleFromAFileAndItsEditorCopyHaveTheirFile)
    {
        const std::string path = (dir / "Greeting.rtf").string();
        std::ofstream(path) << "{\\rtf1 Hello}";
        ProjektInfo* source = CreateTitleProject(path, nullptr);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(GetHasFileName(source), 1);
        ProjektInfo* copy = CloneTitleProject(source);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(GetHasFileName(copy), 1) << "the copy names the same file";
        EXPECT_STREQ(copy->mediaFile, source->mediaFile);
        DeleteProjekt(copy);
        DeleteProjekt(source);
    }

} // namespace
} // namespace vistrel
