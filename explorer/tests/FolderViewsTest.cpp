// Which remembered view a location uses: the first special folder its path
// contains, in the two lookup orders of listing and of changing a view.

#include "explorer/list/FolderViews.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

TEST(FolderViews, TheFirstSpecialFolderContainedDecides)
{
    SpecialFolders folders;
    folders.audioEffects = "/opt/v/AFX/";
    folders.videoEffects = "/opt/v/IFX/";
    folders.takes = "/opt/v/Takes/";
    folders.transitions = "/opt/v/Slides/";
    folders.titles = "/opt/v/Titles/";
    folders.borders = "/opt/v/IFX/Borders/"; // inside the video effects
    folders.visuals = "/opt/v/Visuals/";
    struct Case {
        const char* path;
        int listing;
        int change;
    };
    const Case cases[] = {
        { "/home/anna/Pictures", DefaultFolderView, DefaultFolderView },
        { "/opt/v/AFX", AfxFolderView, AfxFolderView },
        { "/OPT/V/afx/Echo", AfxFolderView, AfxFolderView },
        { "/opt/v/Takes/2026", TakesFolderView, TakesFolderView },
        { "/opt/v/Slides", SlidesFolderView, SlidesFolderView },
        { "/opt/v/Titles", TitlesFolderView, TitlesFolderView },
        { "/opt/v/Visuals", VisualsFolderView, VisualsFolderView },
        { "/opt/v/IFX/Icons", IfxFolderView, IfxFolderView },
        // Listing looks at video effects before borders, a change at borders first.
        { "/opt/v/IFX/Borders", IfxFolderView, BorderFolderView },
        { "/opt/v/AFXmore", DefaultFolderView, DefaultFolderView },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FolderViewForListing(c.path, folders), c.listing) << c.path;
        EXPECT_EQ(FolderViewForChange(c.path, folders), c.change) << c.path;
    }
    EXPECT_EQ(FolderViewForListing("/opt/v/AFX", SpecialFolders {}), DefaultFolderView);
}

} // namespace
} // namespace vistrel
