// The harmony table and the lists of a sound pool, read from its
// description file beside the instrument folders and from the catalogue.

#include "explorer/SoundPoolCatalog.h"

#include "controls/tests/SkinTestSupport.h"
#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace vistrel {
namespace {

// One loop path is taken through three states of the description file: one slot named, a scale
// named, and the file gone. GetBpmInfPath must succeed first, because the test writes to the path
// it gives.
TEST(SoundPoolCatalog, ADescriptionReplacesOnlyTheSlotsItNames)
{
    testing::TempDir dir;
    fs::create_directories(dir.Path() / "Groove" / "Bass");
    std::string const loop = (dir.Path() / "Groove" / "Bass" / "Bass2.wav").string();
    std::string bpmInf;
    ASSERT_TRUE(GetBpmInfPath(loop, bpmInf));
    EXPECT_EQ(bpmInf, (dir.Path() / "Groove" / "BPM.inf").string());
    EXPECT_FALSE(GetBpmInfPath("/Bass2.wav", bpmInf)) << "no folder above the file's";

    // The table outlives the calls that fill it, so it is emptied here; entries left by an earlier
    // load would blur what is kept and what is replaced.
    HarmonyTable() = {};
    HarmonyTable().samples[0] = "Cmaj";
    // Keys count from 1 and slots from 0, so Sample3 lands in samples[2]. The temporary stream
    // closes at the end of the statement, which puts the text on disk before the load reads it.
    std::ofstream(bpmInf) << "[HarmonyTable]\nSample3=Emin\n";
    EXPECT_TRUE(LoadHarmonyTable(loop, nullptr));
    EXPECT_EQ(HarmonyTable().samples[0], "Cmaj") << "kept";
    EXPECT_EQ(HarmonyTable().samples[2], "Emin");
    EXPECT_EQ(HarmonyTable().scale, "");

    std::ofstream(bpmInf) << "[HarmonyTable]\nScale=A minor and more than fifteen\n";
    EXPECT_TRUE(LoadHarmonyTable(loop, nullptr));
    EXPECT_EQ(HarmonyTable().scale, "A minor and mor") << "15 characters";
    fs::remove(bpmInf);
    EXPECT_FALSE(LoadHarmonyTable(loop, nullptr));
}

TEST(SoundPoolCatalog, AListComesFromTheDescriptionElseFromAllSoundPools)
{
    testing::TempDir dir;
    testing::ProgramHome home;
    fs::create_directories(dir.Path() / "Groove" / "Pads");
    std::string const loop = (dir.Path() / "Groove" / "Pads" / "Pad1.wav").string();
    std::vector<std::string> items;
    EXPECT_FALSE(ReadInstrumentsWithoutHarmonies(loop, "", items));
    EXPECT_TRUE(items.empty());

    std::ofstream(GetSoundPoolCatalogPath()) << "[AllSoundPools]\nInstrumentsWithoutHarmonies=Drums\n";
    EXPECT_TRUE(ReadInstrumentsWithoutHarmonies(loop, "", items));
    EXPECT_EQ(items, (std::vector<std::string> { "Drums" }));

    // Emptied by hand, so that the comparison below holds whether or not the reader clears the
    // list itself.
    items.clear();
    // Both sources exist now, and the description wins over the catalogue. Drums;;Pad* gives three
    // entries: the empty one between the semicolons stays, and the star is kept as text.
    std::ofstream(dir.Path() / "Groove" / "BPM.inf") << "[HarmonyTable]\nInstrumentsWithoutHarmonies=Drums;;Pad*\n";
    EXPECT_TRUE(ReadInstrumentsWithoutHarmonies(loop, "", items));
    EXPECT_EQ(items, (std::vector<std::string> { "Drums", "", "Pad*" }));
}

} // namespace
} // namespace vistrel
