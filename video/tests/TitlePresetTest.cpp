/*
 * Builds title presets byte by byte, apart from the program's own writer, and checks what
 * ReadTitlePreset makes of them at different versions. The layout is a head of 28 bytes, 48 bytes
 * of effect groups in the versions that have them, a description behind its length, and the text
 * behind a four-byte length. Further tests send presets through WriteTitlePreset and back and feed
 * in damaged data. The last two put the bytes on disk and follow them through LoadTitleFile into
 * the title's record, text and picture.
 */
#include "video/tests/TitleFixture.h"

#include "platform/ByteOrder.h"
#include "platform/ui/ScriptedRequesters.h"
#include "video/Titles.h"
#include "video/VideoFields.h"
#include "video/titles/TitlePresetFile.h"

#include <bit>
#include <fstream>

namespace vistrel::testing {
namespace {

// A ".tpt" file written byte by byte, as the test wants it on disk.
class TptBytes {
public:
    // Puts the lowest byte first whatever the machine's own order is: 0x12345678 becomes 78 56 34
    // 12. Returning the object lets calls be chained in file order.
    TptBytes& Word(uint32_t v)
    {
        for (int k = 0; k < 4; ++k)
            bytes.push_back(uint8_t(v >> (8 * k)));
        return *this;
    }
    TptBytes& Double(double v)
    {
        uint64_t const bits = std::bit_cast<uint64_t>(v);
        for (int k = 0; k < 8; ++k)
            bytes.push_back(uint8_t(bits >> (8 * k)));
        return *this;
    }
    // A literal passed here ends at its first zero byte, so numbers that contain zero bytes go
    // through Word instead.
    TptBytes& Raw(std::string_view s)
    {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    std::vector<uint8_t> bytes;
};

// The head of a file: version, layout, x, y, key colour.
TptBytes Head(uint32_t version, uint32_t key, int32_t layout = 16)
{
    TptBytes b;
    // 4 + 4 + 8 + 8 + 4 makes 28 bytes, the offset of whatever follows. 0.25 and 0.75 are exact in
    // binary, so the tests can compare them without a tolerance, even as floats.
    b.Word(version).Word(uint32_t(layout)).Double(0.25).Double(0.75).Word(key);
    return b;
}

// The three groups: shadow (on, colour, dx, dy), outline (on, colour,
// fill, width), depth (on, colour, dx, dy).
TptBytes& Groups(TptBytes& b)
{
    // Twelve words add 48 bytes, which moves the description from offset 28 to 76. The offsets and
    // the outline width differ from the values version 11 forces, so a reader that mixes up the
    // two cases is noticed.
    b.Word(1).Word(0x0000FF).Word(3).Word(4);
    b.Word(1).Word(0x00FF00).Word(1).Word(7);
    b.Word(1).Word(0xFF0000).Word(uint32_t(-6)).Word(8);
    return b;
}

TEST(TitlePresetFile, VersionOneHasNoGroupsAndItsDescriptionAt28)
{
    TptBytes b = Head(1, 0x808080);
    b.Raw("\x05Hello").Word(0);
    ASSERT_EQ(b.bytes[28], 5); // the description's length byte right after the key colour
    CTitlePreset p;
    std::string error;
    ASSERT_TRUE(ReadTitlePreset(b.bytes, p, &error)) << error;
    EXPECT_EQ(p.version, 1u);
    EXPECT_EQ(p.description, "Hello");
    EXPECT_EQ(p.layout, 16);
    EXPECT_EQ(p.x, 0.25);
    EXPECT_EQ(p.y, 0.75);
    // The head holds the grey 0x808080, which comes back as white.
    EXPECT_EQ(p.keyColour, 0xFFFFFFu);
    EXPECT_EQ(p.shadowOn, 0);
    EXPECT_EQ(p.outlineOn, 0);
    EXPECT_EQ(p.depthOn, 0);

    TptBytes black = Head(1, 0);
    black.Raw("\x01x");
    // The same preset object is read into again, so the white of the first read has to be
    // overwritten.
    ASSERT_TRUE(ReadTitlePreset(black.bytes, p));
    EXPECT_EQ(p.keyColour, 0u); // black stays black at version 1 ...
    TptBytes zero = Head(0, 0);
    zero.Raw("\x01x");
    ASSERT_TRUE(ReadTitlePreset(zero.bytes, p));
    EXPECT_EQ(p.keyColour, 0xFFFFFFu); // ... but version 0 knows only white
    EXPECT_TRUE(p.text.empty()); // the file ends after its description
}

TEST(TitlePresetFile, VersionElevenGetsItsForcedValues)
{
    // Switches and colours come from the file, but the sizes do not: the shadow's 3 and 4 become
    // 10 and 10, the outline's 7 becomes 2, and the depth's -6 and 8 become 5 and 5.
    TptBytes b = Head(11, 0x808080);
    Groups(b).Raw("\x02v1").Word(0);
    CTitlePreset p;
    ASSERT_TRUE(ReadTitlePreset(b.bytes, p));
    EXPECT_EQ(p.version, 11u);
    EXPECT_EQ(p.keyColour, 0xFFFFFFu);
    EXPECT_EQ(p.shadowOn, 1);
    EXPECT_EQ(p.shadowColour, 0x0000FFu);
    EXPECT_EQ(p.shadowDx, 10);
    EXPECT_EQ(p.shadowDy, 10);
    EXPECT_EQ(p.outlineOn, 1);
    EXPECT_EQ(p.outlineFill, 1);
    EXPECT_EQ(p.outlineWidth, 2);
    EXPECT_EQ(p.depthOn, 1);
    EXPECT_EQ(p.depthDx, 5);
    EXPECT_EQ(p.depthDy, 5);
    EXPECT_EQ(p.description, "v1");

    // Version 21 keeps what the file holds.
    TptBytes c = Head(21, 0);
    Groups(c).Raw("\x02v2").Word(0);
    ASSERT_TRUE(ReadTitlePreset(c.bytes, p));
    EXPECT_EQ(p.shadowDx, 3);
    EXPECT_EQ(p.shadowDy, 4);
    EXPECT_EQ(p.outlineWidth, 7);
    EXPECT_EQ(p.depthDx, -6);
    EXPECT_EQ(p.depthDy, 8);
    EXPECT_EQ(p.keyColour, 0u);
}

TEST(TitlePresetFile, VersionsFifteenAndTwentyTwoReadAsZero)
{
    for (uint32_t version : { 15u, 22u }) {
        // As version 0 no group is read: the byte after the key colour is
        // the description's length.
        TptBytes b = Head(version, 0);
        // Had the groups been expected, the length byte 4 would have been taken as part of the
        // shadow switch. The stored version becomes 0 as well, and with it the black key colour
        // reads as white.
        b.Raw("\x04Zero").Word(0);
        CTitlePreset p;
        ASSERT_TRUE(ReadTitlePreset(b.bytes, p)) << version;
        EXPECT_EQ(p.version, 0u) << version;
        EXPECT_EQ(p.description, "Zero") << version;
        EXPECT_EQ(p.keyColour, 0xFFFFFFu) << version;
        EXPECT_EQ(p.shadowOn + p.outlineOn + p.depthOn, 0) << version;
    }
}

TEST(TitlePresetFile, LongDescriptionTakesTheSixteenBitPrefix)
{
    CTitlePreset p;
    p.description = std::string(300, 'd');
    p.text = { '{', '\\', 'r', 't', 'f', '1', ' ', 'x', '}' };
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteTitlePreset(p, bytes));
    ASSERT_GT(bytes.size(), 79u);
    // 300 does not fit into one length byte, so 0xFF announces a 16-bit length, low byte first:
    // 300 is 0x012C, stored as 2C 01.
    EXPECT_EQ(bytes[76], 0xFF);
    EXPECT_EQ(bytes[77], 0x2C);
    EXPECT_EQ(bytes[78], 0x01);
    // Head and groups take 76 bytes, the long prefix 3, the description 300, the text's length 4
    // and the text 9, together 392.
    EXPECT_EQ(bytes.size(), 76u + 3 + 300 + 4 + 9);

    CTitlePreset read;
    ASSERT_TRUE(ReadTitlePreset(bytes, read));
    EXPECT_EQ(read.description, p.description);
    EXPECT_EQ(read.text, p.text);
    std::vector<uint8_t> again;
    ASSERT_TRUE(WriteTitlePreset(read, again));
    EXPECT_EQ(again, bytes);
}

TEST(TitlePresetFile, EveryVersionWritesReadsAndWritesAgainTheSameBytes)
{
    for (uint32_t version : { 0u, 1u, 10u, 11u, 20u, 21u }) {
        TptBytes b = Head(version, 0xFFFFFF);
        if (version >= 10)
            Groups(b);
        // The literal is split because a hex escape takes in every hex digit that follows, and a,
        // b and c are hex digits.
        b.Raw("\x03" "abc").Word(4).Raw("{\\r}");
        CTitlePreset first;
        ASSERT_TRUE(ReadTitlePreset(b.bytes, first)) << version;
        std::vector<uint8_t> written;
        ASSERT_TRUE(WriteTitlePreset(first, written));
        CTitlePreset second;
        ASSERT_TRUE(ReadTitlePreset(written, second)) << version;
        std::vector<uint8_t> again;
        ASSERT_TRUE(WriteTitlePreset(second, again));
        // The comparison is with the first written bytes, not with b: reading may already change
        // values, as version 11 turns a shadow offset of 3 into 10. What must hold is that a
        // second round changes nothing more.
        EXPECT_EQ(again, written) << version;
    }
}

TEST(TitlePresetFile, DamagedFilesAreRefusedAndLeaveThePresetAsItWas)
{
    TptBytes longText = Head(21, 0);
    Groups(longText).Raw("\x01x").Word(1000000).Raw("short");
    TptBytes longName = Head(21, 0);
    Groups(longName).Raw("\xFF\x10\x27" "abc"); // 10000 bytes announced, 3 there
    TptBytes cut = Head(21, 0);
    // 30 bytes end two bytes into the first word of the shadow group.
    cut.bytes.resize(30);
    for (const auto& damaged : { longText.bytes, longName.bytes, cut.bytes }) {
        CTitlePreset p;
        // A marker that a reader filling the preset before it has checked the data would destroy.
        p.description = "kept";
        std::string error;
        EXPECT_FALSE(ReadTitlePreset(damaged, p, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(p.description, "kept");
    }
}

class TitlePresetLoadTest : public TitleFixture {};

TEST_F(TitlePresetLoadTest, PresetWithoutTextGivesItsDescriptionInTheComplementaryColour)
{
    TptBytes b = Head(21, 0); // on black
    // The text length is 0, so the title has nothing but the description to show.
    Groups(b).Raw("\x05Hello").Word(0);
    std::string const path = (m_dir / "look.tpt").string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.bytes.data()),
        std::streamsize(b.bytes.size()));
    PlayListEntry* title = AddTitle(path);
    EXPECT_EQ(LoadTitleFile(title), 1);
    const TitleRecord* r = TitleOf(title);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(VideoFlags(*title) & (kTitleBlackBackground | kTitleWhiteBackground), kTitleBlackBackground);
    EXPECT_EQ(title->titleWord, 16);
    EXPECT_EQ(r->placementX, 0.25f);
    EXPECT_EQ(r->flags, kTitleShadowOn | kTitleOutlineOn | kTitleDepthOn);
    EXPECT_EQ(r->depthDx, -6);
    QTextDocument text;
    ASSERT_TRUE(LoadTitleText(title, text));
    EXPECT_EQ(text.toPlainText().toStdString(), "Hello");
    QTextCursor cursor(&text);
    // A cursor reports the format of the character before it, so position 1 gives that of the H.
    // White is the complement of the black background.
    cursor.setPosition(1);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(255, 255, 255));
    EXPECT_NE(title->sourceProjekt->picture, nullptr);
}

TEST_F(TitlePresetLoadTest, DamagedPresetGetsAMessageAndNoPicture)
{
    TptBytes b = Head(21, 0);
    // 40 bytes hold the head and three of the shadow's four words.
    b.bytes.resize(40);
    std::string const path = (m_dir / "cut.tpt").string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.bytes.data()),
        std::streamsize(b.bytes.size()));
    PlayListEntry* title = AddTitle(path);
    EXPECT_EQ(LoadTitleFile(title), 0);
    ASSERT_EQ(m_requesters.Shown().size(), 1u);
    EXPECT_NE(m_requesters.Shown()[0].text.find("cannot be read"), std::string::npos);
    EXPECT_EQ(title->sourceProjekt->picture, nullptr);
}

} // namespace
} // namespace vistrel::testing
