/*
 * Checks small lookups that views rely on: a display name taken from a path, the joining of folder
 * and file name, whether a project is shown, and which track view belongs to the active view. The
 * path tests need no engine and run on plain strings. The others start the engine for each test,
 * create a slideshow and must delete it before the engine exits.
 */
#include "engine/projects/ProjektViewQueries.h"

#include "engine/core/EngineState.h"
#include "engine/core/Paths.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Projects.h"
#include "engine/samples/SampleInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace vistrel {

namespace {

    struct DisplayNameCase {
        const char* name;
        const char* path;
        bool ok;
        const char* want;
    };
    const DisplayNameCase kDisplayNames[] = {
        { "FolderOfAPicture", "/media/holiday/beach.jpg", true, "holiday" },
        { "SynFileWithoutExtension", "/media/holiday/show.syn", true, "show" },
        { "SynFileAnyCase", "/media/holiday/Show.SYN", true, "Show" },
        { "Empty", "", false, "unchanged" },
    };
    class PathDisplayName : public ::testing::TestWithParam<DisplayNameCase> { };

    TEST_P(PathDisplayName, NamesTheFolderOrTheSynFile)
    {
        const DisplayNameCase& c = GetParam();
        // The start value shows whether the output was touched: on failure, as with the empty
        // path, it must still be there.
        std::string out = "unchanged";
        EXPECT_EQ(GetPathDisplayName(c.path, out), c.ok);
        EXPECT_EQ(out, c.want);
    }
    INSTANTIATE_TEST_SUITE_P(Paths, PathDisplayName, ::testing::ValuesIn(kDisplayNames),
        [](const auto& info) { return std::string(info.param.name); });

    TEST(JoinPath, PutsOneSeparatorBetweenFolderAndName)
    {
        EXPECT_EQ(JoinPath("/a/b", "c.wav"), "/a/b/c.wav");
        EXPECT_EQ(JoinPath("/a/b/", "c.wav"), "/a/b/c.wav");
        // An empty folder still gets the separator, so the result is a path from the root and not
        // a relative one.
        EXPECT_EQ(JoinPath("", "a.wav"), "/a.wav");
    }

    class ProjektViewQueriesTest : public ::testing::Test {
    protected:
        void SetUp() override { ASSERT_EQ(InitEngine(), 1); }
        void TearDown() override { ExitEngine(); }
        // The caller owns the returned project and has to check it for null.
        static ProjektInfo* Slideshow()
        {
            NewProjektInfo info;
            InitNewProjektInfo(&info);
            info.name = "Show.DSQ";
            info.folder = "/tmp";
            info.tracks = 2;
            info.length = 352800;
            return CreateProjekt(&info, 0);
        }
    };

    TEST_F(ProjektViewQueriesTest, AProjectWithoutWindowIsNotShown)
    {
        EXPECT_FALSE(IsProjektShown(nullptr));
        ProjektInfo* show = Slideshow();
        ASSERT_NE(show, nullptr);
        EXPECT_FALSE(IsProjektShown(show));
        DeleteProjekt(show);
    }

    TEST_F(ProjektViewQueriesTest, TrackViewFollowsTheActiveViewIndex)
    {
        ProjektInfo* show = Slideshow();
        ASSERT_NE(show, nullptr);
        SampleInfo* track = FirstTrack(show);
        ASSERT_NE(track, nullptr);
        // A negative currentView is treated as view 0, so the expected index is adjusted in the
        // same way.
        EXPECT_EQ(GetTrackViewOfActiveView(show, track), track->views[show->currentView < 0 ? 0 : show->currentView]);
        EXPECT_EQ(GetTrackViewOfActiveView(nullptr, track), nullptr);
        EXPECT_EQ(GetTrackViewOfActiveView(show, nullptr), nullptr);
        // This track was never linked into the project's list, and the lookup answers with null.
        SampleInfo loose {};
        EXPECT_EQ(GetTrackViewOfActiveView(show, &loose), nullptr);
        DeleteProjekt(show);
    }

} // namespace

} // namespace vistrel
