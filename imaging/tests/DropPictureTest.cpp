// A picture dropped on a storyboard slideshow through the placing of editing,
// with the real picture import of this library.
#include "editing/DropFiles.h"
#include "editing/EditingServices.h"
#include "editing/Markers.h"
#include "editing/PlaceSources.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/PicturesService.h"
#include "imaging/ImagingServices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vistrel {
namespace {

    // Creates an empty four-track slideshow, drops a generated JPEG at its end mark and checks
    // where the entry and the end marker land.
    TEST(DropPicture, JpegAtTheEndMarkOfAnEmptyStoryboardTakesCellZero)
    {
        ASSERT_EQ(InitEngine(), 1);
        RegisterEditingServices();
        RegisterImagingServices();
        // Settings() is shared by the whole program, so a copy is taken before the change below
        // and put back at the end.
        ProgramSettings const saved = Settings();
        Settings().DisplayFlagTable[1] = 0x100;
        std::filesystem::path const dir
            = std::filesystem::path(std::getenv("VISTREL_HOME") ? std::getenv("VISTREL_HOME") : "/tmp") / "drop";
        std::filesystem::create_directories(dir);
        std::string const jpeg = (dir / "Beach.jpg").string();
        // Needs ImageMagick's convert on the path; a non-zero exit status ends the test here.
        ASSERT_EQ(std::system(("convert -size 64x48 gradient:blue-yellow '" + jpeg + "'").c_str()), 0);

        NewProjektInfo info;
        InitNewProjektInfo(&info);
        info.name = "Story.DSQ";
        info.tracks = 4;
        ProjektInfo* show = CreateProjekt(&info, 0);
        ASSERT_NE(show, nullptr);
        show->displayType = 1;
        FinishNewSlideshow(show, 0);
        // Looked up before the drop, so the checks below can tell that this same marker has moved
        // to the show's new length.
        PlayListEntry* endMarker = FindCursorEntry(show, "E");
        ASSERT_NE(endMarker, nullptr);

        PlayListEntry* e = InsertFileAtPosition(jpeg, jpeg.c_str(), 0, kEndMark, show, kInsertAll, true, 0, 1);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(GetEntryTrackNum(show, e), 0);
        EXPECT_EQ(AsEntry(FirstNode(&TrackAt(show, 0)->playList)), e); // cell 0
        EXPECT_EQ(e->start, 0);
        EXPECT_GT(e->end, 0);
        // rfind with position 0 can match only at the start, which makes this a prefix test:
        // whatever follows "Beach" in the name is accepted.
        EXPECT_EQ(std::string(e->name).rfind("Beach", 0), 0u) << e->name;
        EXPECT_EQ(endMarker->start, show->length);
        EXPECT_GE(show->length, e->end);
        EXPECT_TRUE(endMarker->flags & kEntryAutoMarker);

        DeleteProjekt(show);
        // Deletes the projects left in the engine's list while the engine still exists. The head
        // is fetched anew each round, so no pointer to a deleted node is followed.
        while (ListNode* n = FirstNode(&Engine()->waveProjekts))
            DeleteProjekt(AsProjekt(n));
        RegisterPicturesService(nullptr);
        Settings() = saved;
        ExitEngine();
        std::filesystem::remove_all(dir);
    }

} // namespace
} // namespace vistrel
