/*
 * Checks how the static label splits, places, aligns and colours its text, mostly by painting it
 * and reading pixels back. Each fixture test gets a shown owner window, puts labels into it
 * through Make, and measures the white text with Ink or single background pixels with Pixel. Make
 * has to finish before any measuring, because it attaches the label to a placeholder, sets it up
 * and lets pending events run. The last test draws several option combinations side by side, saves
 * the picture and checks the saved file.
 */
#include "controls/tool/TU_Static.h"

#include "controls/tool/DialogItem.h"
#include "controls/tool/tests/ToolTestSupport.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace vistrel {
namespace {

using namespace ui;

constexpr win::COLORREF kWhite = 0xFFFFFF;

class TUStaticTest : public ::testing::Test {
protected:
    void SetUp() override { owner.show(); }

    TU_Static& Make(QRect place, const std::string& text, uint32_t options, int fontHeight = 16,
                    const QString& windowText = {})
    {
        // The id is also the placeholder's object name, so each label in one owner needs its own:
        // 1400, 1401 and so on.
        const int id = 1400 + m_made++;
        auto* placeholder = new QLabel(windowText, &owner);
        placeholder->setObjectName(QString::number(id));
        placeholder->setGeometry(place);
        auto* label = new TU_Static;
        EXPECT_TRUE(SubclassDialogItem(label, &owner, id));
        label->Setup(0, text, fontHeight, kWhite, options);
        label->show();
        // Lets the pending show and paint events run, so the test starts from a label that is
        // already on screen.
        QCoreApplication::processEvents();
        return *label;
    }

    // The rows and columns where white text was drawn.
    static QRect Ink(QWidget& w)
    {
        // A pixel counts as ink when its grey value is above 160. That suits the dark backgrounds,
        // such as 48 or 0, but the light grey default of 192 would count as ink itself.
        const QImage shot = w.grab().toImage();
        // A default QRect is null, and uniting it with a pixel gives just that pixel. Without any
        // ink the result stays null, with width 0.
        QRect ink;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (qGray(shot.pixel(x, y)) > 160)
                    ink |= QRect(x, y, 1, 1);
        return ink;
    }

    // Declared before the owner, so the skin folder exists before any control is made and is
    // removed only after the owner and its child labels are gone.
    testing::ToolSkinHome skin;
    testing::ToolOwner owner;
    int m_made = 0;
};

TEST(TUStaticLines, LineFeedsSplitTheTextAndAnEmptyTailIsNoLine)
{
    EXPECT_EQ(TUStaticLines("A\nB\n"), std::vector<QString>({ "A", "B" }));
    EXPECT_EQ(TUStaticLines("A\n\nB"), std::vector<QString>({ "A", "", "B" }));
    EXPECT_EQ(TUStaticLines("A"), std::vector<QString>({ "A" }));
    // Empty text still gives one line, although an empty tail after a line feed gives none.
    EXPECT_EQ(TUStaticLines(""), std::vector<QString>({ "" }));
}

TEST_F(TUStaticTest, CentredLinesStandOnePixelAboveAndLeftOfTheirPlace)
{
    TU_Static& label = Make({ 10, 10, 120, 40 }, "A\nB\n", kTUStaticDarkGrey);
    // Painting comes first, so the origins read below belong to a label that has been drawn.
    label.grab();
    // Stops the test here on a wrong count, since the next lines index both entries.
    ASSERT_EQ(label.LineOrigins().size(), 2u);
    // Two rows of 16 take 32 of the 40 pixels, which leaves 4 above. The second row starts at 4 +
    // 16 = 20, and the text must end before 20 + 16 = 36.
    EXPECT_EQ(label.LineOrigins()[0].y(), 4);
    EXPECT_EQ(label.LineOrigins()[1].y(), 20);
    // The ink of the two lines lies within their two rows of 16 pixels.
    const QRect ink = Ink(label);
    EXPECT_GE(ink.top(), 4);
    EXPECT_LT(ink.bottom(), 36);
    EXPECT_GE(ink.bottom(), 20);
    EXPECT_EQ(testing::Pixel(label, 0, 0), QColor(48, 48, 48));

    TU_Static& three = Make({ 140, 10, 120, 60 }, "A\n\nB", kTUStaticBlack);
    three.grab();
    // The blank middle line keeps a place of its own, so B lands on the third row.
    EXPECT_EQ(three.LineOrigins().size(), 3u);
}

TEST_F(TUStaticTest, TheStyleAlignsTheLinesToTheRightEdge)
{
    TU_Static& right = Make({ 10, 10, 120, 40 }, "Right\nRight edge", kTUStaticBlack | kTUStaticStyleAlignment);
    right.SetStyle(kTUStaticStyleRight);
    QRect ink = Ink(right);
    // The last column of a 120 pixel label is 119, so the ink has to end in columns 117 to 119.
    // The left bound below proves that the text was moved and not merely wide.
    EXPECT_GE(ink.right(), 120 - 3);
    EXPECT_LE(ink.right(), 119);
    EXPECT_GT(ink.left(), 20);

    // The same label goes back to the left edge, which shows that the style is read again after
    // Setup and not fixed by it.
    right.SetStyle(0);
    ink = Ink(right);
    EXPECT_LE(ink.left(), 2);
    EXPECT_LT(ink.right(), 100);
}

TEST_F(TUStaticTest, SetTextChangesWhatIsDrawnNotTheWindowText)
{
    // With this option and an empty text the label shows the placeholder's window text.
    TU_Static& label = Make({ 10, 10, 120, 24 }, "", kTUStaticWindowText | kTUStaticBlack, 16, "Tempo");
    EXPECT_EQ(label.Text().toStdString(), "Tempo");
    const QRect before = Ink(label);
    label.sendMessage(WM_SETTEXT, 0, LPARAM("A much longer line"));
    EXPECT_EQ(label.windowTitle().toStdString(), "Tempo");
    EXPECT_EQ(label.Text().toStdString(), "A much longer line");
    // The ink must grow too, so the new text is really painted and not only stored.
    EXPECT_GT(Ink(label).width(), before.width());
}

TEST_F(TUStaticTest, ATransparentStaticKeepsTheBackgroundItCopiedFirst)
{
    owner.setAutoFillBackground(true);
    TU_Static& label = Make({ 10, 10, 120, 24 }, "", kTUStaticTransparent, 16);
    // This paints the label while the owner still has its first colour; the later change must not
    // reach the copy.
    const QColor first = testing::Pixel(label, 2, 2);
    EXPECT_EQ(first, QColor("#25272B"));
    QPalette palette = owner.palette();
    palette.setColor(QPalette::Window, Qt::darkRed);
    owner.setPalette(palette);
    owner.Invalidate();
    // Repaints at once, so the owner is already dark red when the label draws its new text.
    owner.repaint();
    label.SetText("x");
    EXPECT_EQ(testing::Pixel(label, 2, 2), first);
}

// What a person checks in the picture: each label's background in the
// colour its options choose, its white text inside it, centred or against
// the right edge, the two-line text on two lines.
TEST_F(TUStaticTest, Screenshot)
{
    owner.resize(280, 130);
    owner.setAutoFillBackground(true);
    Make({ 12, 12, 120, 40 }, "Centred\ntwo lines", kTUStaticDarkGrey, 14);
    Make({ 144, 12, 120, 40 }, "Embossed", kTUStaticEmbossed | kTUStaticBlack, 16);
    TU_Static& right = Make({ 12, 60, 120, 24 }, "Right aligned", kTUStaticTransparent | kTUStaticStyleAlignment, 14);
    right.SetStyle(kTUStaticStyleRight);
    TU_Static& custom = Make({ 144, 60, 120, 24 }, "Custom", kTUStaticCustom, 14);
    custom.SetBackColor(0xFF9E4A);
    Make({ 12, 92, 252, 24 }, "Light grey default", 0, 14);
    const std::string path = testing::SaveScreenshot(owner, "tu-static.png");
    // Reads the saved file back, so a failed save is caught here before any pixel is looked up.
    const QImage shot(QString::fromStdString(path));
    ASSERT_FALSE(shot.isNull());

    struct Label {
        QRect place;
        QColor background;
        bool rightAligned;
        int lines;
    };
    // Repeats the places given to Make above, in owner coordinates. Moving a label there means
    // changing its row here.
    const Label labels[] = {
        { { 12, 12, 120, 40 }, QColor(48, 48, 48), false, 2 },
        { { 144, 12, 120, 40 }, QColor(0, 0, 0), false, 1 },
        { { 12, 60, 120, 24 }, QColor("#25272B"), true, 1 }, // the panel shows through
        { { 144, 60, 120, 24 }, QColor(0x4A, 0x9E, 0xFF), false, 1 }, // the colour is 0xBBGGRR
        { { 12, 92, 252, 24 }, QColor(192, 192, 192), false, 1 },
    };
    for (const Label& l : labels) {
        SCOPED_TRACE(std::to_string(l.place.left()) + "," + std::to_string(l.place.top()));
        // Two opposite corners, one pixel inside, show that the background fills the whole place
        // and lie clear of the text.
        EXPECT_EQ(shot.pixelColor(l.place.left() + 1, l.place.top() + 1), l.background);
        EXPECT_EQ(shot.pixelColor(l.place.right() - 1, l.place.bottom() - 1), l.background);
        // The text is drawn in its colour, white.
        QRect ink;
        std::vector<bool> inkRows(size_t(l.place.height()), false);
        // The limit of 235 on each channel keeps the 192 grey background and the softer edges of
        // letters out of the ink.
        for (int y = l.place.top(); y <= l.place.bottom(); ++y)
            for (int x = l.place.left(); x <= l.place.right(); ++x)
                if (QColor c = shot.pixelColor(x, y); c.red() > 235 && c.green() > 235 && c.blue() > 235) {
                    ink |= QRect(x, y, 1, 1);
                    inkRows[size_t(y - l.place.top())] = true;
                }
        ASSERT_FALSE(ink.isEmpty()) << "no white text";
        EXPECT_GT(ink.width(), 20);
        if (l.rightAligned)
            EXPECT_LE(l.place.right() - ink.right(), 4) << "against the right edge";
        else
            EXPECT_LE(std::abs(ink.center().x() - l.place.center().x()), 3) << "centred";
        // Counts the runs of inked rows: a row starts a band when the row above it has no ink.
        // Rows 0 1 1 0 1 give two bands, so two lines need at least one empty row between them.
        int bands = 0;
        for (size_t y = 0; y < inkRows.size(); ++y)
            bands += inkRows[y] && (y == 0 || !inkRows[y - 1]);
        EXPECT_EQ(bands, l.lines);
    }
}

}  // namespace
}  // namespace vistrel
