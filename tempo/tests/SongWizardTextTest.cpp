// The song wizard's small rules: the length field's filter, the names of
// hard-disk copies of loops, the style table's entries and the loop names
// of a pool on disk.

#include "tempo/FolderSoundPool.h"
#include "tempo/SongStyleTable.h"
#include "tempo/SongWizard.h"

#include <gtest/gtest.h>

namespace {

using namespace vistrel;

TEST(SongWizardText, LengthFieldKeepsNineDigitsWithoutLeadingZeros)
{
    struct Row {
        const char* typed;
        int caret;
        const char* kept;
        int caretAfter;
    };
    // The caret moves back only for characters removed before it: in "12a3" the letter lies behind
    // caret 2, which stays. Of ten digits the last nine count, so "1000000007" shrinks to "7";
    // when those nine are all zeros the field takes 999999999 instead, while a short "000" becomes
    // "0".
    for (Row const& r : { Row { "0120", 4, "120", 3 }, Row { "12a3", 2, "123", 2 }, Row { "1x", 2, "1", 1 },
             Row { "000", 3, "0", 1 }, Row { "", 0, "", 0 }, Row { "1234567890", 10, "234567890", 9 },
             Row { "1000000000", 10, "999999999", 9 }, Row { "1000000007", 10, "7", 1 },
             Row { "00000000012", 11, "12", 2 } }) {
        int caret = r.caret;
        EXPECT_EQ(FilterLengthText(r.typed, &caret), r.kept) << r.typed;
        EXPECT_EQ(caret, r.caretAfter) << r.typed;
    }
}

TEST(SongWizardText, HardDiskCopyNamesStayInTheirFolder)
{
    // Both parts are joined by an underscore, and slashes, backslashes and colons become
    // underscores too, so the result is a single file name. Leading dots are dropped: ".." and an
    // empty loop name give ".._", then "_".
    EXPECT_EQ(HardDiskCopyName("Basic_6B", "Drums\\beat1.wav"), "Basic_6B_Drums_beat1.wav");
    EXPECT_EQ(HardDiskCopyName("../../x", "Drums\\a.wav"), "_.._x_Drums_a.wav");
    EXPECT_EQ(HardDiskCopyName("C:", "/etc/passwd"), "C___etc_passwd");
    EXPECT_EQ(HardDiskCopyName("..", ""), "_");
}

TEST(SongWizardText, ChosenStyleLeadsItsTable)
{
    std::string const table = DefaultStyleTable("Basic_6B");
    std::vector<std::string> const entries = SplitStyleEntries(table);
    ASSERT_EQ(entries.size(), 4u);
    // The lookup ignores case, as the table spells the name "HipHop".
    int const hiphop = FindStyleEntry(entries, "hiphop");
    ASSERT_EQ(hiphop, 2);
    EXPECT_EQ(StyleEntryInstruments(entries[2]), (std::vector<std::string> { "Drums", "Bass", "Vocals" }));
    EXPECT_EQ(StyleEntryName(entries[0]), "Clubsounds");
    // The given instruments replace the entry's own list in the order passed, so "Vocals" is gone,
    // and the other entries keep their order.
    EXPECT_EQ(PutStyleEntryFirst(table, "HipHop", { "Bass", "Drums" }),
        "HipHop:Bass,Drums;Clubsounds:Drums,Bass,Pads,Sequence;Freestyle:Drums,Breakbeats,Bass,Melo;"
        "Latin:Drums,Bass,Horns;");
    EXPECT_EQ(SplitStyleEntries("A:x;B:y"), (std::vector<std::string> { "A:x;", "B:y" }));
    EXPECT_TRUE(DefaultStyleTable("Other").empty());
}

TEST(SongWizardText, LoopNamesGiveGroupAndVariation)
{
    // The folder need not exist, since the names below are parsed from their text alone.
    FolderSoundPool pool("/nonexistent/pool");
    EXPECT_FALSE(pool.HasInstruments());
    struct Row {
        const char* name;
        const char* group;
        int variation;
        const char* groupName;
    };
    // The trailing number is the variation, -1 without one, and the space before it is trimmed.
    // The group keeps endings such as "intro" and "_end", which only GetGroupName strips:
    // "beatintro2.wav" has the group "beatintro" but the group name "beat".
    for (Row const& r : { Row { "beat12.wav", "beat", 12, "beat" }, Row { "ooh.wav", "ooh", -1, "ooh" },
             Row { "Bass Line 3.WAV", "Bass Line", 3, "Bass Line" },
             Row { "beatintro2.wav", "beatintro", 2, "beat" },
             Row { "bass_end.wav", "bass_end", -1, "bass" } }) {
        std::string group;
        int variation = 0;
        pool.ParseLoopName(r.name, group, variation);
        EXPECT_EQ(group, r.group) << r.name;
        EXPECT_EQ(variation, r.variation) << r.name;
        EXPECT_EQ(pool.GetGroupName(0, std::string("/p/Drums/") + r.name), r.groupName) << r.name;
    }
}

} // namespace
