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
        const int id = 1400 + m_made++;
        auto* placeholder = new QLabel(windowText, &owner);
        placeholder->setObjectName(QString::number(id));
        placeholder->setGeometry(place);
        auto* label = new TU_Static;
        EXPECT_TRUE(SubclassDialogItem(label, &owner, id));
        label->Setup(0, text, fontHeight, kWhite, options);
        label->show();
        QCoreApplication::processEvents();
        return *label;
    }

    // The rows and columns where white text was drawn.
    static QRect Ink(QWidget& w)
    {
        const QImage shot = w.grab().toImage();
        QRect ink;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (qGray(shot.pixel(x, y)) > 160)
                    ink |= QRect(x, y, 1, 1);
        return ink;
    }

    testing::ToolSkinHome skin;
    testing::ToolOwner owner;
    int m_made = 0;
};

TEST(TUStaticLines, LineFeedsSplitTheTextAndAnEmptyTailIsNoLine)
{
    EXPECT_EQ(TUStaticLines("A\nB\n"), std::vector<QString>({ "A", "B" }));
    EXPECT_EQ(TUStaticLines("A\n\nB"), std::vector<QString>({ "A", "", "B" }));
    EXPECT_EQ(TUStaticLines("A"), std::vector<QString>({ "A" }));
    EXPECT_EQ(TUStaticLines(""), std::vector<QString>({ "" }));
}

TEST_F(TUStaticTest, CentredLinesStandOnePixelAboveAndLeftOfTheirPlace)
{
    TU_Static& label = Make({ 10, 10, 120, 40 }, "A\nB\n", kTUStaticDarkGrey);
    label.grab();
    ASSERT_EQ(label.LineOrigins().size(), 2u);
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
    EXPECT_EQ(three.LineOrigins().size(), 3u);
}

TEST_F(TUStaticTest, TheStyleAlignsTheLinesToTheRightEdge)
{
    TU_Static& right = Make({ 10, 10, 120, 40 }, "Right\nRight edge", kTUStaticBlack | kTUStaticStyleAlignment);
    right.SetStyle(kTUStaticStyleRight);
    QRect ink = Ink(right);
    EXPECT_GE(ink.right(), 120 - 3);
    EXPECT_LE(ink.right(), 119);
    EXPECT_GT(ink.left(), 20);

    right.SetStyle(0);
    ink = Ink(right);
    EXPECT_LE(ink.left(), 2);
    EXPECT_LT(ink.right(), 100);
}

TEST_F(TUStaticTest, SetTextChangesWhatIsDrawnNotTheWindowText)
{
    TU_Static& label = Make({ 10, 10, 120, 24 }, "", kTUStaticWindowText | kTUStaticBlack, 16, "Tempo");
    EXPECT_EQ(label.Text().toStdString(), "Tempo");
    const QRect before = Ink(label);
    label.sendMessage(WM_SETTEXT, 0, LPARAM("A much longer line"));
    EXPECT_EQ(label.windowTitle().toStdString(), "Tempo");
    EXPECT_EQ(label.Text().toStdString(), "A much longer line");
    EXPECT_GT(Ink(label).width(), before.width());
}

TEST_F(TUStaticTest, ATransparentStaticKeepsTheBackgroundItCopiedFirst)
{
    owner.setAutoFillBackground(true);
    TU_Static& label = Make({ 10, 10, 120, 24 }, "", kTUStaticTransparent, 16);
    const QColor first = testing::Pixel(label, 2, 2);
    EXPECT_EQ(first, QColor("#25272B"));
    QPalette palette = owner.palette();
    palette.setColor(QPalette::Window, Qt::darkRed);
    owner.setPalette(palette);
    owner.Invalidate();
    owner.repaint();
    label.SetText("x");
    EXPECT_EQ(testing::Pixel(label, 2, 2), first);
}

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
    testing::SaveScreenshot(owner, "tu-static.png");
}

}  // namespace
}  // namespace vistrel
