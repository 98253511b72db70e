/*
 * Checks ReadRtf and WriteRtf on QTextDocuments from both sides. A document built with cursors is
 * written and then read by the separate unrtf program and by ReadRtf, so a mistake shared by
 * writer and reader can still show. Other tests feed hand-written RTF to the reader and look at
 * text, fonts, colours and alignment, or expect damaged input to be refused. Bytes turns the
 * literals into the reader's input and FormatAt picks out one character's format.
 */
#include "video/titles/RichText.h"

#include "platform/Text.h"
#include "platform/testing/TestMain.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <fstream>

namespace vistrel::testing {
namespace {

std::vector<uint8_t> Bytes(std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A cursor reports the format of the character before it, so it is set one past the wanted one:
// for position 8 it stands at 9. The position must therefore hold a character.
QTextCharFormat FormatAt(QTextDocument& document, int position)
{
    QTextCursor cursor(&document);
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

TEST(RichText, WrittenRtfReadsWithTheSameTextInUnrtf)
{
    QTextDocument document;
    InitTitleDocument(document);
    QTextCursor cursor(&document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.setBlockFormat(centred);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText("Summer ", bold);
    QTextCharFormat italicRed;
    italicRed.setFontItalic(true);
    italicRed.setForeground(QColor(255, 0, 0));
    cursor.insertText("holidays {2024}", italicRed);
    cursor.insertBlock(centred);
    // The empty format keeps the bold and the red italic of the first paragraph from carrying
    // over.
    cursor.insertText("Back\\slash and caf\u00e9", QTextCharFormat());

    std::vector<uint8_t> const rtf = WriteRtf(document);
    TempDir dir;
    std::string const path = (dir / "title.rtf").string();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before unrtf opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(rtf.data()), std::streamsize(rtf.size()));
    std::string output;
    ASSERT_EQ(RunProgram({ "unrtf", "--nopict", "--text", path }, &output), 0);
    // unrtf writes text in the 8-bit code page of the document.
    output = DecodeFileText(output);
    EXPECT_NE(output.find("Summer holidays {2024}"), std::string::npos) << output;
    EXPECT_NE(output.find("Back\\slash and caf\u00e9"), std::string::npos) << output;

    // Read back by our own reader: same text, bold, italic, colour, centred.
    QTextDocument again;
    ASSERT_TRUE(ReadRtf(rtf, again));
    EXPECT_EQ(again.toPlainText().toStdString(), "Summer holidays {2024}\nBack\\slash and caf\u00e9");
    EXPECT_EQ(FormatAt(again, 0).fontWeight(), QFont::Bold);
    EXPECT_TRUE(FormatAt(again, 8).fontItalic());
    EXPECT_EQ(FormatAt(again, 8).foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(again.firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // Writing what was read must give the same bytes, so repeated loading and saving does not
    // alter a text.
    EXPECT_EQ(WriteRtf(again), rtf);
}

TEST(RichText, HandWrittenRtfLoadsFontsColoursSizesAndCentring)
{
    // Font sizes count half points, so fs56 is 28 points. The colour table's first entry is empty,
    // which makes cf1 the 0, 128, 255 entry. The question mark after u8364 is a fallback character
    // and must not reach the text.
    std::string const rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss\\fcharset0 "
                            "Liberation Sans;}}\r\n"
                            "{\\colortbl ;\\red0\\green128\\blue255;\\red200\\green10\\blue20;}\r\n"
                            "{\\*\\generator Hand;}\\pard\\qc\\f1\\fs56\\cf1 Blue \\cf2\\ul red\\ulnone\\par\r\n"
                            "\\pard\\f0\\fs20 left \\'e9t\\'e9 \\u8364? end\\par\r\n}";
    QTextDocument document;
    std::string error;
    ASSERT_TRUE(ReadRtf(Bytes(rtf), document, &error)) << error;
    EXPECT_EQ(document.toPlainText().toStdString(), "Blue red\nleft \u00e9t\u00e9 \u20ac end");
    QTextCharFormat const blue = FormatAt(document, 0);
    EXPECT_EQ(blue.fontFamilies().toStringList().value(0).toStdString(), "Liberation Sans");
    EXPECT_EQ(blue.fontPointSize(), 28.0);
    EXPECT_EQ(blue.foreground().color(), QColor(0, 128, 255));
    EXPECT_FALSE(blue.fontUnderline());
    // "Blue " fills positions 0 to 4, so 5 is the r of "red".
    QTextCharFormat const red = FormatAt(document, 5);
    EXPECT_EQ(red.foreground().color(), QColor(200, 10, 20));
    EXPECT_TRUE(red.fontUnderline());
    EXPECT_EQ(document.firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QTextBlock const second = document.firstBlock().next();
    EXPECT_EQ(second.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    QTextCharFormat const small = FormatAt(document, second.position());
    EXPECT_EQ(small.fontPointSize(), 10.0);
    EXPECT_EQ(small.fontFamilies().toStringList().value(0).toStdString(), "Times New Roman");
}

TEST(RichText, EightBitTextIsUtf8WhenValidElseWindows1252)
{
    QTextDocument document;
    ASSERT_TRUE(ReadRtf(Bytes("{\\rtf1 caf\xc3\xa9}"), document));
    EXPECT_EQ(document.toPlainText().toStdString(), "caf\u00e9");
    // E9 followed by a space is not valid UTF-8, so the bytes count as Windows-1252, where 80 is
    // the euro sign. The document still holds the text read before, which must be replaced, not
    // added to.
    ASSERT_TRUE(ReadRtf(Bytes("{\\rtf1 caf\xe9 \x80}"), document));
    EXPECT_EQ(document.toPlainText().toStdString(), "caf\u00e9 \u20ac");
}

TEST(RichText, ControlCharactersAreLeftOutAsTheWriterLeavesThemOut)
{
    QTextDocument document;
    // The zero byte is added as a char because a literal read as a C string would end there.
    std::string const rtf = std::string("{\\rtf1 a") + '\0' + "b\\'01c\\u2?d\\tab e}";
    ASSERT_TRUE(ReadRtf(Bytes(rtf), document));
    EXPECT_EQ(document.toPlainText().toStdString(), "abcd\te");
    QTextDocument again;
    ASSERT_TRUE(ReadRtf(WriteRtf(document), again));
    EXPECT_EQ(again.toPlainText(), document.toPlainText());
}

struct DamagedCase {
    const char* name;
    const char* rtf;
};
const DamagedCase kDamaged[] = {
    { "NotRtf", "Hello" },
    { "NeverClosed", "{\\rtf1 Hello" },
    { "ClosedTwice", "{\\rtf1 Hello}}" },
    { "BrokenHexEscape", "{\\rtf1 caf\\'e}" },
    { "Empty", "" },
};
class DamagedRtf : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedRtf, IsRefusedAndTheDocumentStaysAsItWas)
{
    QTextDocument document;
    // Text set beforehand reveals a reader that clears or half fills the document before it fails.
    document.setPlainText("kept");
    std::string error;
    EXPECT_FALSE(ReadRtf(Bytes(GetParam().rtf), document, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(document.toPlainText().toStdString(), "kept");
}
// The names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(RichText, DamagedRtf, ::testing::ValuesIn(kDamaged),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vistrel::testing
