/*
 * Checks that character and paragraph formats survive the trip through the rich edit control, and
 * that the Qt document beneath carries matching values. Two tables drive the parameterised tests:
 * a case fills a record, the test hands it to a fresh control, reads it back and lets the same
 * case judge the result. The remaining tests cover mixed selections, the default format, creation
 * and the underlining of addresses. Selections are character offsets into short literal texts, so
 * a changed text needs its offsets counted again.
 */
#include "controls/RichEditCtrlEx.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace vistrel {
namespace {

// Starts from a zeroed record and leaves cbSize at zero, so a size seen later in the record was
// written by the control.
CHARFORMAT2 CharFormat(win::DWORD mask, win::DWORD effects = 0)
{
    CHARFORMAT2 cf {};
    cf.dwMask = mask;
    cf.dwEffects = effects;
    return cf;
}

// fill assigns the whole record, and check looks at just the fields the case is about. Both run
// twice in the test: once for a selection and once for the default format.
struct CharCase {
    const char* name;
    std::function<void(CHARFORMAT2&)> fill;
    std::function<void(const CHARFORMAT2&)> check;
};

// Test names show the case's name, not the bytes of the record.
void PrintTo(const CharCase& c, std::ostream* os) { *os << c.name; }

// The names become part of the test names, so googletest needs them to be unique and made of
// letters, digits and underscores.
const CharCase kCharCases[] = {
    { "Face",
      [](CHARFORMAT2& cf) {
          cf = CharFormat(CFM_FACE);
          std::strcpy(cf.szFaceName, "Liberation Serif");
      },
      [](const CHARFORMAT2& cf) { EXPECT_STREQ(cf.szFaceName, "Liberation Serif"); } },
    { "SizeInTwips", [](CHARFORMAT2& cf) { cf = CharFormat(CFM_SIZE); cf.yHeight = 280; },
      [](const CHARFORMAT2& cf) { EXPECT_EQ(cf.yHeight, 280); } },
    { "Bold", [](CHARFORMAT2& cf) { cf = CharFormat(CFM_BOLD, CFE_BOLD); },
      [](const CHARFORMAT2& cf) {
          EXPECT_TRUE(cf.dwEffects & CFE_BOLD);
          // Only the bold effect was set; the weight must follow it, because the two fields
          // describe one property.
          EXPECT_EQ(cf.wWeight, 700);
      } },
    { "Weight", [](CHARFORMAT2& cf) { cf = CharFormat(CFM_WEIGHT); cf.wWeight = 300; },
      [](const CHARFORMAT2& cf) {
          // The reverse direction: a weight of 300 lies below bold, so the bold effect must read
          // back as off.
          EXPECT_EQ(cf.wWeight, 300);
          EXPECT_FALSE(cf.dwEffects & CFE_BOLD);
      } },
    { "ItalicUnderlineStrikeOut",
      [](CHARFORMAT2& cf) {
          cf = CharFormat(CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT, CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT);
      },
      [](const CHARFORMAT2& cf) {
          EXPECT_EQ(cf.dwEffects & (CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT),
                    CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT);
          // No underline type was given, so an underline set by its effect alone must come back as
          // the plain kind.
          EXPECT_EQ(cf.bUnderlineType, CFU_UNDERLINE);
      } },
    { "DottedUnderline",
      [](CHARFORMAT2& cf) {
          cf = CharFormat(CFM_UNDERLINE | CFM_UNDERLINETYPE, CFE_UNDERLINE);
          cf.bUnderlineType = CFU_UNDERLINEDOTTED;
      },
      [](const CHARFORMAT2& cf) {
          EXPECT_TRUE(cf.dwEffects & CFE_UNDERLINE);
          EXPECT_EQ(cf.bUnderlineType, CFU_UNDERLINEDOTTED);
      } },
    { "ColourIsBGR",
      [](CHARFORMAT2& cf) {
          cf = CharFormat(CFM_COLOR);
          // Blue is the high byte: blue 0x12, green 0x34, red 0x56. If red and blue were exchanged
          // on one way only, 0x00563412 would come back.
          cf.crTextColor = 0x00123456;
      },
      [](const CHARFORMAT2& cf) {
          // An explicit colour without the automatic effect must switch the automatic colour off.
          EXPECT_FALSE(cf.dwEffects & CFE_AUTOCOLOR);
          EXPECT_EQ(cf.crTextColor, 0x00123456u);
      } },
    { "AutoColour", [](CHARFORMAT2& cf) { cf = CharFormat(CFM_COLOR, CFE_AUTOCOLOR); cf.crTextColor = 0xff; },
      [](const CHARFORMAT2& cf) { EXPECT_TRUE(cf.dwEffects & CFE_AUTOCOLOR); } },
    { "BackColour", [](CHARFORMAT2& cf) { cf = CharFormat(CFM_BACKCOLOR); cf.crBackColor = 0x00a0b0c0; },
      [](const CHARFORMAT2& cf) {
          EXPECT_FALSE(cf.dwEffects & CFE_AUTOBACKCOLOR);
          EXPECT_EQ(cf.crBackColor, 0x00a0b0c0u);
      } },
    { "Superscript", [](CHARFORMAT2& cf) { cf = CharFormat(CFM_SUPERSCRIPT, CFE_SUPERSCRIPT); },
      [](const CHARFORMAT2& cf) { EXPECT_EQ(cf.dwEffects & (CFE_SUBSCRIPT | CFE_SUPERSCRIPT), CFE_SUPERSCRIPT); } },
    { "Spacing", [](CHARFORMAT2& cf) { cf = CharFormat(CFM_SPACING); cf.sSpacing = 40; },
      [](const CHARFORMAT2& cf) { EXPECT_EQ(cf.sSpacing, 40); } },
    { "Link", [](CHARFORMAT2& cf) { cf = CharFormat(CFM_LINK, CFE_LINK); },
      [](const CHARFORMAT2& cf) { EXPECT_TRUE(cf.dwEffects & CFE_LINK); } },
};

class RichEditCharFormat : public ::testing::TestWithParam<CharCase> {};

// Each format is set on a selection and on the default, and read back.
TEST_P(RichEditCharFormat, ReadsBackWhatWasSet)
{
    const CharCase& c = GetParam();
    CRichEditCtrlEx edit;
    edit.setPlainText("one two three");
    QTextCursor cursor = edit.textCursor();
    // Offsets 4 to 7 cover "two", leaving untouched text on both sides.
    cursor.setPosition(4);
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);

    CHARFORMAT2 in {};
    c.fill(in);
    edit.SetSelectionCharFormat2(in);
    // The setter fills in the size on the caller's own record, which is why it takes a record that
    // is not const.
    EXPECT_EQ(in.cbSize, 84u);
    CHARFORMAT2 out {};
    out.cbSize = 1; // the call sets it
    edit.GetSelectionCharFormat2(out);
    // The control may report more properties than were set, so only the bits that were asked for
    // are compared.
    EXPECT_EQ(out.dwMask & in.dwMask, in.dwMask);
    c.check(out);

    // The rest of the text keeps its format.
    cursor.setPosition(0);
    // Offsets 0 to 3 cover "one", which must still equal the default format of a control nobody
    // has touched.
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
    CHARFORMAT2 untouched {};
    edit.GetSelectionCharFormat2(untouched);
    CHARFORMAT2 fresh {};
    CRichEditCtrlEx().GetDefaultCharFormat2(fresh);
    // Levels the size field, so that only the format can make the comparison fail. It runs over
    // the whole record, mask and unused fields included, which is why both records start zeroed.
    untouched.cbSize = fresh.cbSize;
    EXPECT_EQ(std::memcmp(&untouched, &fresh, sizeof fresh), 0);

    // A second control keeps the selection's format set above from hiding a default that was not
    // stored.
    CRichEditCtrlEx other;
    CHARFORMAT2 def {};
    c.fill(def);
    other.SetDefaultCharFormat2(def);
    CHARFORMAT2 defOut {};
    other.GetDefaultCharFormat2(defOut);
    c.check(defOut);
}

INSTANTIATE_TEST_SUITE_P(Controls, RichEditCharFormat, ::testing::ValuesIn(kCharCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RichEdit, SelectionReportsOnlyWhatIsCommon)
{
    CRichEditCtrlEx edit;
    edit.setPlainText("bold plain");
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(0);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
    // Both runs get the same 240 twips, but only "bold" gets the bold effect. That leaves the size
    // common to the selection and the boldness mixed.
    CHARFORMAT2 bold = CharFormat(CFM_BOLD | CFM_SIZE, CFE_BOLD);
    bold.yHeight = 240;
    edit.SetSelectionCharFormat2(bold);
    CHARFORMAT2 size = CharFormat(CFM_SIZE);
    size.yHeight = 240;
    cursor.setPosition(4);
    cursor.setPosition(10, QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
    edit.SetSelectionCharFormat2(size);

    cursor.setPosition(0);
    cursor.setPosition(10, QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
    CHARFORMAT2 out {};
    edit.GetSelectionCharFormat2(out);
    EXPECT_FALSE(out.dwMask & CFM_BOLD);
    // Weight has to drop out of the mask together with bold, since a mixed selection has no single
    // weight either.
    EXPECT_FALSE(out.dwMask & CFM_WEIGHT);
    EXPECT_TRUE(out.dwMask & CFM_SIZE);
    EXPECT_EQ(out.yHeight, 240);
    // Italic was never set, yet both runs agree that it is off; agreement is what puts a bit in
    // the mask, not having been set.
    EXPECT_TRUE(out.dwMask & CFM_ITALIC);
}

TEST(RichEdit, DefaultFormatIsTheFontOfPlainText)
{
    CRichEditCtrlEx edit;
    edit.setPlainText("text");
    CHARFORMAT2 def = CharFormat(CFM_SIZE | CFM_ITALIC | CFM_COLOR, CFE_ITALIC);
    def.yHeight = 360;
    def.crTextColor = 0x000000ff;
    edit.SetDefaultCharFormat2(def);
    // Twenty twips make a point, so 360 twips are 18 points.
    EXPECT_DOUBLE_EQ(edit.document()->defaultFont().pointSizeF(), 18.0);
    EXPECT_TRUE(edit.document()->defaultFont().italic());
    // The low byte of the colour is red, so 0x000000ff must reach the palette as pure red.
    EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(255, 0, 0));
    CHARFORMAT2 out {};
    // The text has no format of its own and nothing is selected, so the answer has to come from
    // the default.
    edit.GetSelectionCharFormat2(out);
    EXPECT_EQ(out.yHeight, 360);
    EXPECT_TRUE(out.dwEffects & CFE_ITALIC);
}

// check also receives Qt's block format, so a case can test the converted value. A reading back
// alone would miss an error that the setter and getter both make.
struct ParaCase {
    const char* name;
    std::function<void(PARAFORMAT2&)> fill;
    std::function<void(const PARAFORMAT2&, const QTextBlockFormat&)> check;
};

void PrintTo(const ParaCase& c, std::ostream* os) { *os << c.name; }

const ParaCase kParaCases[] = {
    { "Centre", [](PARAFORMAT2& pf) { pf.dwMask = PFM_ALIGNMENT; pf.wAlignment = PFA_CENTER; },
      [](const PARAFORMAT2& pf, const QTextBlockFormat& b) {
          EXPECT_EQ(pf.wAlignment, PFA_CENTER);
          EXPECT_EQ(b.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
      } },
    { "Right", [](PARAFORMAT2& pf) { pf.dwMask = PFM_ALIGNMENT; pf.wAlignment = PFA_RIGHT; },
      [](const PARAFORMAT2& pf, const QTextBlockFormat&) { EXPECT_EQ(pf.wAlignment, PFA_RIGHT); } },
    { "Justify", [](PARAFORMAT2& pf) { pf.dwMask = PFM_ALIGNMENT; pf.wAlignment = PFA_JUSTIFY; },
      [](const PARAFORMAT2& pf, const QTextBlockFormat&) { EXPECT_EQ(pf.wAlignment, PFA_JUSTIFY); } },
    { "HangingIndent",
      [](PARAFORMAT2& pf) {
          pf.dwMask = PFM_STARTINDENT | PFM_OFFSET | PFM_RIGHTINDENT;
          pf.dxStartIndent = 300;
          // The offset counts from the first line's indent, so the following lines start at 300 +
          // 450 = 750 twips.
          pf.dxOffset = 450;
          pf.dxRightIndent = 150;
      },
      [](const PARAFORMAT2& pf, const QTextBlockFormat& b) {
          EXPECT_EQ(pf.dxStartIndent, 300);
          EXPECT_EQ(pf.dxOffset, 450);
          EXPECT_EQ(pf.dxRightIndent, 150);
          // Following lines at 750 twips = 50 pixels, the first at 20.
          EXPECT_DOUBLE_EQ(b.leftMargin(), 50.0);
          // Fifteen twips make a pixel here. Qt measures the first line from the left margin, so
          // the hanging indent is a negative textIndent: 50 - 30 = 20 pixels.
          EXPECT_DOUBLE_EQ(b.leftMargin() + b.textIndent(), 20.0);
      } },
    { "Spacing",
      [](PARAFORMAT2& pf) {
          pf.dwMask = PFM_SPACEBEFORE | PFM_SPACEAFTER;
          pf.dySpaceBefore = 120;
          pf.dySpaceAfter = 240;
      },
      [](const PARAFORMAT2& pf, const QTextBlockFormat&) {
          EXPECT_EQ(pf.dySpaceBefore, 120);
          EXPECT_EQ(pf.dySpaceAfter, 240);
      } },
    { "DoubleLines", [](PARAFORMAT2& pf) { pf.dwMask = PFM_LINESPACING; pf.bLineSpacingRule = 2; },
      [](const PARAFORMAT2& pf, const QTextBlockFormat& b) {
          EXPECT_EQ(pf.bLineSpacingRule, 2);
          // Qt holds proportional line height as a percentage, so double spacing is 200.
          EXPECT_EQ(b.lineHeight(), 200);
      } },
    { "ExactLines",
      [](PARAFORMAT2& pf) {
          pf.dwMask = PFM_LINESPACING;
          pf.bLineSpacingRule = 4;
          // This rule takes its height from dyLineSpacing, whereas the double-spaced case leaves
          // that field at zero.
          pf.dyLineSpacing = 300;
      },
      [](const PARAFORMAT2& pf, const QTextBlockFormat&) {
          EXPECT_EQ(pf.bLineSpacingRule, 4);
          EXPECT_EQ(pf.dyLineSpacing, 300);
      } },
    { "Tabs",
      [](PARAFORMAT2& pf) {
          pf.dwMask = PFM_TABSTOPS;
          pf.cTabCount = 3;
          pf.rgxTabs[0] = 720;
          pf.rgxTabs[1] = 1440;
          pf.rgxTabs[2] = 2160;
      },
      [](const PARAFORMAT2& pf, const QTextBlockFormat& b) {
          ASSERT_EQ(pf.cTabCount, 3);
          EXPECT_EQ(pf.rgxTabs[2], 2160);
          // Stops the case before the indexing below could run past a shorter list.
          ASSERT_EQ(b.tabPositions().size(), 3);
          // The second stop, 1440 twips, is 96 pixels at 15 twips to the pixel.
          EXPECT_DOUBLE_EQ(b.tabPositions()[1].position, 96.0);
      } },
};

class RichEditParaFormat : public ::testing::TestWithParam<ParaCase> {};

// Set on the two paragraphs the selection touches, read back; the third
// keeps its format.
TEST_P(RichEditParaFormat, ReadsBackWhatWasSet)
{
    const ParaCase& c = GetParam();
    CRichEditCtrlEx edit;
    edit.setPlainText("first\nsecond\nthird");
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(2);
    // "second" starts at offset 6, so 2 to 8 covers part of the first two paragraphs; the format
    // must still apply to each as a whole.
    cursor.setPosition(8, QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);

    PARAFORMAT2 in {};
    c.fill(in);
    edit.SetParaFormat2(in);
    EXPECT_EQ(in.cbSize, 188u);
    PARAFORMAT2 out {};
    edit.GetParaFormat2(out);
    EXPECT_EQ(out.dwMask & in.dwMask, in.dwMask);
    c.check(out, edit.document()->findBlockByNumber(1).blockFormat());

    PARAFORMAT2 plain {};
    CRichEditCtrlEx().GetParaFormat2(plain);
    // "third" starts at offset 13, so 15 lies inside the paragraph that was not selected.
    cursor.setPosition(15);
    edit.setTextCursor(cursor);
    PARAFORMAT2 third {};
    edit.GetParaFormat2(third);
    EXPECT_EQ(std::memcmp(&third, &plain, sizeof plain), 0);
}

INSTANTIATE_TEST_SUITE_P(Controls, RichEditParaFormat, ::testing::ValuesIn(kParaCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RichEdit, ParagraphsThatDifferAreLeftOutOfTheMask)
{
    CRichEditCtrlEx edit;
    edit.setPlainText("a\nb");
    PARAFORMAT2 centre {};
    centre.dwMask = PFM_ALIGNMENT;
    centre.wAlignment = PFA_CENTER;
    // Nothing has been selected yet, so only the paragraph with the cursor, "a", is centred.
    edit.SetParaFormat2(centre);
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(0);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
    PARAFORMAT2 out {};
    edit.GetParaFormat2(out);
    EXPECT_FALSE(out.dwMask & PFM_ALIGNMENT);
    // Both paragraphs share the same start indent, so that bit stays although the alignment bit is
    // gone.
    EXPECT_TRUE(out.dwMask & PFM_STARTINDENT);
}

TEST(RichEdit, CreateTakesStyleRectangleAndId)
{
    QWidget parent;
    CRichEditCtrlEx edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_BORDER | ES_MULTILINE, win::RECT { 0, 0, 298, 225 }, &parent, 1));
    EXPECT_EQ(edit.parentWidget(), &parent);
    EXPECT_EQ(edit.geometry(), QRect(0, 0, 298, 225));
    EXPECT_EQ(edit.GetDlgCtrlID(), 1);
    // The style has no WS_VISIBLE, so the control must stay hidden even relative to its parent.
    EXPECT_FALSE(edit.isVisibleTo(&parent));
    EXPECT_EQ(edit.lineWrapMode(), QTextEdit::WidgetWidth);
    EXPECT_FALSE(edit.isReadOnly());
    // A QWidget deletes the children it still has, and this control lives on the stack, so it is
    // detached first.
    edit.setParent(nullptr);
}

TEST(RichEdit, AutoUrlDetectUnderlinesAddresses)
{
    CRichEditCtrlEx edit;
    edit.setPlainText("see https://example.org now");
    // Looks in the layout's extra formats, which are laid over the text for display, and not in
    // the character formats stored in the document. The first range holding the position decides;
    // a range's end is exclusive.
    auto underlinedAt = [&](int position) {
        for (const QTextLayout::FormatRange& range : edit.document()->firstBlock().layout()->formats())
            if (position >= range.start && position < range.start + range.length)
                return range.format.fontUnderline();
        return false;
    };
    EXPECT_FALSE(underlinedAt(6));
    edit.SetAutoURLDetect(true);
    EXPECT_TRUE(edit.GetAutoURLDetect());
    // The address begins at offset 4, so 6 lies inside it, while 1 lies in "see".
    EXPECT_TRUE(underlinedAt(6));
    EXPECT_FALSE(underlinedAt(1));
    edit.SetAutoURLDetect(false);
    // Switching detection off must also take away the underline that is already there.
    EXPECT_FALSE(underlinedAt(6));
}

}  // namespace
}  // namespace vistrel
