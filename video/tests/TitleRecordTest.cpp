/*
 * Pins down the 136 bytes a title's record takes in a file, as little-endian words of four bytes,
 * and what CopyTitleRecord carries from one title to another. TitleRecordToBytes and
 * TitleRecordFromBytes convert between record and bytes. The bytes hold the text's length but not
 * its characters, so the text has to travel separately. Saved files depend on these offsets, so a
 * change to the record's fields must leave them where they are.
 */
#include "video/tests/TitleFixture.h"

#include "platform/ByteOrder.h"
#include "video/monitor/MonitorGeometry.h"

#include <bit>

namespace vistrel::testing {
namespace {

class TitleRecordTest : public TitleFixture {};

TEST_F(TitleRecordTest, SerialisesToExactly136BytesAtTheirOffsets)
{
    PlayListEntry* title = AddTitle();
    ASSERT_EQ(CreateTitleRecord(title), 1);
    TitleRecord& r = *TitleOf(title);
    // The fields get different values, so two that have changed places show up at their offsets.
    r.text = { 'a', 'b', 'c' };
    r.readPosition = 2;
    r.createdHeight = 576;
    r.createdWidth = 720;
    r.flags = kTitleShadowOn | kTitleDepthOn;
    r.renderedWidth = 352;
    r.renderedHeight = 288;
    r.placementX = 0.25f;
    r.placementY = 0.75f;
    r.opacity = 1000.0f;
    r.shadowColour = 0x112233;
    r.shadowDy = -7;
    r.shadowDx = 8;
    r.outlineColour = 0x445566;
    r.outlineWidth = 9;
    r.outlineFill = 1;
    r.depthColour = 0x778899;
    r.depthDy = -99;
    r.depthDx = 99;
    std::vector<uint8_t> const b = TitleRecordToBytes(r);
    ASSERT_EQ(b.size(), 136u);
    auto word = [&](size_t offset) { return int32_t(LoadLe32(&b[offset])); };
    auto real = [&](size_t offset) { return std::bit_cast<float>(LoadLe32(&b[offset])); };
    EXPECT_EQ(word(0), 136);
    EXPECT_EQ(word(4), 0); // a memory address has no place in a file
    EXPECT_EQ(word(8), 3);
    EXPECT_EQ(word(12), 2);
    EXPECT_EQ(word(24), 576);
    EXPECT_EQ(word(28), 720);
    // This fixes the flags' numbers as well as their place: renumbering the constants would change
    // what saved records mean.
    EXPECT_EQ(word(40), 0x500);
    EXPECT_EQ(word(52), 352);
    EXPECT_EQ(word(56), 288);
    EXPECT_EQ(real(60), 0.25f);
    EXPECT_EQ(real(64), 0.75f);
    EXPECT_EQ(real(92), 1000.0f);
    EXPECT_EQ(word(100), 0x112233);
    // The vertical offset comes before the horizontal one, here and in the depth group at 128 and
    // 132.
    EXPECT_EQ(word(104), -7);
    EXPECT_EQ(word(108), 8);
    EXPECT_EQ(word(112), 0x445566);
    EXPECT_EQ(word(116), 9);
    EXPECT_EQ(word(120), 1);
    EXPECT_EQ(word(124), 0x778899);
    EXPECT_EQ(word(128), -99);
    EXPECT_EQ(word(132), 99);
    for (size_t reserved : { 16, 20, 32, 36, 44, 48, 68, 72, 76, 80, 84, 88, 96 })
        EXPECT_EQ(word(reserved), 0) << reserved;

    // Read back into another record and written again: the same bytes.
    TitleRecord other;
    // Without the text, the second writing would have no three characters to count for the word at
    // offset 8.
    other.text = r.text;
    TitleRecordFromBytes(b, other);
    EXPECT_EQ(TitleRecordToBytes(other), b);
}

TEST_F(TitleRecordTest, NewRecordIsZeroButSizeCreatedSizeAndCentredPlacement)
{
    PlayListEntry* title = AddTitle();
    ASSERT_EQ(CreateTitleRecord(title), 1);
    std::vector<uint8_t> const b = TitleRecordToBytes(*TitleOf(title));
    EXPECT_EQ(LoadLe32(&b[0]), 136u);
    EXPECT_EQ(LoadLe32(&b[24]), uint32_t(MonitorFrameHeight()));
    EXPECT_EQ(LoadLe32(&b[28]), uint32_t(MonitorFrameWidth()));
    EXPECT_EQ(std::bit_cast<float>(LoadLe32(&b[60])), 0.5f);
    EXPECT_EQ(std::bit_cast<float>(LoadLe32(&b[64])), 0.5f);
    // Steps through the words after the size and skips the created height and width at 24 and 28
    // and the placement at 60 and 64.
    for (size_t offset = 4; offset < 136; offset += 4)
        if (offset != 24 && offset != 28 && offset != 60 && offset != 64) {
            EXPECT_EQ(LoadLe32(&b[offset]), 0u) << offset;
        }
}

TEST_F(TitleRecordTest, CopyKeepsTheCopiedRangesAndResetsTheOthers)
{
    PlayListEntry* source = AddTitle();
    PlayListEntry* copy = AddTitle();
    ASSERT_EQ(CreateTitleRecord(source), 1);
    std::vector<uint8_t> pattern(136);
    // Byte k holds k + 1, from 1 to 136, so no byte is zero and no two are alike: a reset byte and
    // a shifted one both show.
    for (size_t k = 0; k < pattern.size(); ++k)
        pattern[k] = uint8_t(k + 1);
    TitleRecordFromBytes(pattern, *TitleOf(source));
    // Set after the pattern, so that the source has real text to copy. The copy's first 12 bytes
    // are left out of the comparisons below, as the text length at 8 follows this text and not the
    // pattern.
    TitleOf(source)->text = { '{', '}' };

    CopyTitleRecord(copy, source);
    ASSERT_NE(TitleOf(copy), nullptr);
    ASSERT_NE(TitleOf(copy), TitleOf(source));
    std::vector<uint8_t> const got = TitleRecordToBytes(*TitleOf(copy));
    std::vector<uint8_t> const fresh = TitleRecordToBytes(TitleRecord());
    // Copied are 12 to 51 with the read position, created size and flags, 60 to 67 with the
    // placement, and 100 to 135 with shadow, outline and depth.
    for (size_t k = 12; k < 52; ++k)
        EXPECT_EQ(got[k], pattern[k]) << k;
    for (size_t k = 60; k < 68; ++k)
        EXPECT_EQ(got[k], pattern[k]) << k;
    for (size_t k = 100; k < 136; ++k)
        EXPECT_EQ(got[k], pattern[k]) << k;
    // The rendered size at 52 and 56 starts afresh in the copy, as does the range from 68 to 99,
    // which includes the opacity at 92.
    for (size_t k = 52; k < 60; ++k)
        EXPECT_EQ(got[k], fresh[k]) << k;
    for (size_t k = 68; k < 100; ++k)
        EXPECT_EQ(got[k], fresh[k]) << k;
    EXPECT_EQ(TitleOf(copy)->text, TitleOf(source)->text);
}

TEST_F(TitleRecordTest, CopyNeedsTitleSourcesOnBothSides)
{
    PlayListEntry* source = AddTitle();
    ASSERT_EQ(CreateTitleRecord(source), 1);
    PlayListEntry* picture = AddPicture(1, PictureProject("xc:red", 8, 8), 0, 100);
    // A picture is no title source, so the call must leave it without a record.
    CopyTitleRecord(picture, source);
    EXPECT_EQ(TitleOf(picture), nullptr);
}

} // namespace
} // namespace vistrel::testing
