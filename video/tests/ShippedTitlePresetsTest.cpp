// The title presets a new install gets: written into the program's own empty
// title folder, read back as presets, the centred one found as the default
// of a new title; a folder with the user's own title files is left alone.

#include "controls/tests/SkinTestSupport.h"
#include "platform/ProgramFolder.h"
#include "video/titleeditor/EditTitle.h"
#include "video/titles/ShippedTitlePresets.h"
#include "video/titles/TitlePresetFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vistrel {
namespace {

    namespace fs = std::filesystem;

    TEST(ShippedTitlePresets, AnEmptyOwnTitleFolderGetsThePresetsAndANewTitleTakesTheCentredOne)
    {
        testing::ProgramHome home;
        const fs::path titles = ProgramFolder() / "Titles";
        ASSERT_TRUE(FillTitleFolder(titles.string()));
        EXPECT_FALSE(FillTitleFolder(titles.string())) << "once per folder";
        EXPECT_EQ(FindDefaultTitleFile(titles.string()), (titles / "_design1.tpt").string());
        CTitlePreset preset;
        std::string error;
        ASSERT_TRUE(ReadTitlePresetFile((titles / "_design1.tpt").string(), preset, &error)) << error;
        EXPECT_EQ(preset.description, "Centred title");
        EXPECT_NE(std::string(preset.text.begin(), preset.text.end()).find("My holiday"), std::string::npos);
        EXPECT_EQ(preset.shadowOn, 1);
        for (const char* name : { "Lower third.tpt", "Outlined.tpt" })
            EXPECT_TRUE(ReadTitlePresetFile((titles / name).string(), preset, &error)) << name << ": " << error;
    }

    TEST(ShippedTitlePresets, AFolderWithTheUsersTitlesOrAnotherFolderIsLeftAlone)
    {
        testing::ProgramHome home;
        const fs::path titles = ProgramFolder() / "Titles";
        fs::create_directories(titles);
        std::ofstream(titles / "mine.rtf") << "{\\rtf1 Mine}";
        EXPECT_FALSE(FillTitleFolder(titles.string()));
        EXPECT_FALSE(fs::exists(titles / "_design1.tpt"));
        const fs::path elsewhere = home.Path() / "Elsewhere";
        EXPECT_FALSE(FillTitleFolder(elsewhere.string()));
        EXPECT_FALSE(fs::exists(elsewhere / "_design1.tpt"));
    }

} // namespace
} // namespace vistrel
