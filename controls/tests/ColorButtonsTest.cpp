/*
 * Puts colour buttons, colour swatches and frames on a visible owner window, paints them and reads
 * single pixels to check their rings and insets, and checks which commands reach the owner. A
 * control made with Attach takes its place from an existing child whose object name is the numeric
 * id; the others get the owner as parent and a geometry of their own. The owner records the
 * messages it receives, and the colour chooser is answered from a queue that must be filled before
 * the click.
 */
#include "controls/ColorButton.h"
#include "controls/ColoredFrame.h"
#include "controls/tool/TU_ColorButton.h"

#include "controls/tool/tests/ToolTestSupport.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/ui/ScriptedRequesters.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace vistrel {
namespace {

using namespace ui;

// Reads the red channel alone, which is enough where red, green and blue are equal.
int Grey(const QImage& image, int x, int y) { return qRed(image.pixel(x, y)); }

class ColorButtonsTest : public ::testing::Test {
protected:
    // The owner is shown first, because a child can be visible or take the focus only inside a
    // visible window.
    void SetUp() override { owner.show(); }

    // Makes the child that a later Attach looks up: the id goes into the object name as text, and
    // the button attached under that id takes over the text as well as the place.
    QPushButton* Placeholder(int id, QRect place, const QString& text = {})
    {
        auto* item = new QPushButton(text, &owner);
        item->setObjectName(QString::number(id));
        item->setGeometry(place);
        return item;
    }

    testing::ToolOwner owner;
    ScriptedRequesters requesters;
};

TEST_F(ColorButtonsTest, AColorButtonOfThicknessTwoPaintsTwoRaisedRings)
{
    Placeholder(1500, { 10, 10, 80, 24 }, "Apply");
    auto* button = new CColorButton;
    ASSERT_TRUE(button->Attach(1500, &owner, win::RGB(192, 192, 192), 0, 0, 2));
    EXPECT_EQ(button->text().toStdString(), "Apply");
    button->show();
    const QImage shot = button->grab().toImage();
    // On a face of 80 by 24 the last column is 79 and the last row 23. The outer ring is 255 above
    // and left and 127 below and right; the second ring, one pixel in, is 223 and 85. Row 3 is
    // past both rings and shows the face's 192.
    EXPECT_EQ(Grey(shot, 20, 0), 255);
    EXPECT_EQ(Grey(shot, 0, 12), 255);
    EXPECT_EQ(Grey(shot, 20, 23), 127);
    EXPECT_EQ(Grey(shot, 79, 12), 127);
    EXPECT_EQ(Grey(shot, 20, 1), 223);
    EXPECT_EQ(Grey(shot, 1, 12), 223);
    EXPECT_EQ(Grey(shot, 20, 22), 85);
    EXPECT_EQ(Grey(shot, 78, 12), 85);
    EXPECT_EQ(Grey(shot, 20, 3), 192);

    // Pressed with the focus: one sunken ring.
    owner.activateWindow();
    button->setFocus();
    // Focus arrives through the event loop once the window is active, so the test waits for it
    // before it draws the pressed state.
    ASSERT_TRUE(testing::WaitForEvents([&] { return button->hasFocus(); }));
    button->setDown(true);
    QImage face(80, 24, QImage::Format_RGB32);
    {
        gdi::DeviceContext dc(face);
        // Draws straight into an image of the button's own size, so the pixel positions match
        // those of the grab above.
        button->DrawItem(dc, 80, 24);
    }
    EXPECT_EQ(Grey(face, 20, 0), 128);
    EXPECT_EQ(Grey(face, 20, 23), 255);
    // Row 1 is already the face: pressed, the button has a single ring although its thickness is
    // 2.
    EXPECT_EQ(Grey(face, 20, 1), 192);
    button->setDown(false);

    // A click, and a double click as one more, reach the owner.
    owner.messages.clear();
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 12));
    testing::SendMouse(*button, QEvent::MouseButtonDblClick, QPoint(20, 12), Qt::LeftButton, Qt::LeftButton);
    const auto commands = owner.Of(WM_COMMAND);
    ASSERT_EQ(commands.size(), 2u);
    // The low word holds the control's id and the high word the notification code, 0 for a click.
    EXPECT_EQ(commands[1].wParam, MAKEWPARAM(1500, 0));
}

TEST_F(ColorButtonsTest, CancellingTheChooserWithholdsTheClickAndKeepsTheColour)
{
    auto* button = new TU_ColorButton(true, win::RGB(10, 20, 30), &owner);
    // The id in the command sent to the owner comes from this name.
    button->setObjectName("1600");
    button->setGeometry(10, 10, 40, 24);
    button->show();
    int clicks = 0;
    QObject::connect(button, &TU_ColorButton::Clicked, [&clicks](int) { ++clicks; });
    // Queued before the click, because the chooser opens and is answered while the click is being
    // handled. The false stands for cancel.
    requesters.QueueColorDialogAnswer({ false, 0 });
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 12));
    EXPECT_EQ(button->colour, win::RGB(10, 20, 30));
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(owner.Of(WM_COMMAND).empty());
    ASSERT_EQ(requesters.Shown().size(), 1u);
    // The chooser must open with the button's present colour.
    EXPECT_EQ(requesters.Shown()[0].colour, win::RGB(10, 20, 30));

    requesters.QueueColorDialogAnswer({ true, win::RGB(200, 100, 50) });
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 12));
    EXPECT_EQ(button->colour, win::RGB(200, 100, 50));
    EXPECT_EQ(clicks, 1);
    const auto commands = owner.Of(WM_COMMAND);
    // The messages were not cleared in between, so a single command also confirms that the
    // cancelled click sent none.
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam, MAKEWPARAM(1600, BN_CLICKED));
    // The swatch shows the colour inside its black frame.
    const QImage shot = button->grab().toImage();
    EXPECT_EQ(shot.pixelColor(4, 4), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(10, 10), QColor(200, 100, 50));

    // Disabled: a smaller swatch inside an etched frame (20 pixels wide:
    // 2 pixels in on every side after the 4/5-pixel inset).
    button->resize(20, 24);
    button->setEnabled(false);
    const QImage disabled = button->grab().toImage();
    EXPECT_EQ(disabled.pixelColor(4, 4), QColor(127, 127, 127));
    // The left inset of 4 plus 2 for the etched frame puts the black frame at 6, and the colour
    // starts at 7.
    EXPECT_EQ(disabled.pixelColor(6, 6), QColor(Qt::black));
    EXPECT_EQ(disabled.pixelColor(7, 7), QColor(200, 100, 50));
}

TEST_F(ColorButtonsTest, ASeparatorLiesAlongTheLongerSide)
{
    auto* item = new QWidget(&owner);
    item->setObjectName("1700");
    item->setGeometry(10, 10, 100, 2);
    auto* wide = new CColoredFrame;
    ASSERT_TRUE(wide->Attach(1700, &owner, kColoredFrameLine));
    wide->show();
    QImage shot = wide->grab().toImage();
    EXPECT_EQ(shot.pixelColor(50, 0), QColor(Qt::white));
    // Only the first of the two rows is white; in the tall separator it is the first of the two
    // columns.
    EXPECT_NE(shot.pixelColor(0, 1), QColor(Qt::white));

    auto* tall = new CColoredFrame(&owner);
    tall->setGeometry(200, 10, 2, 100);
    tall->SetStyle(kColoredFrameLine);
    tall->show();
    shot = tall->grab().toImage();
    EXPECT_EQ(shot.pixelColor(0, 50), QColor(Qt::white));
    EXPECT_NE(shot.pixelColor(1, 50), QColor(Qt::white));
    // No child has the id 9999, so Attach finds nothing to replace and returns false.
    EXPECT_FALSE(CColoredFrame().Attach(9999, &owner, kColoredFrameLine));
}

TEST_F(ColorButtonsTest, Screenshot)
{
    owner.resize(300, 120);
    owner.setAutoFillBackground(true);
    Placeholder(1800, { 12, 12, 96, 28 }, "Raised");
    auto* raised = new CColorButton;
    raised->Attach(1800, &owner, win::RGB(192, 192, 192), 0, 0, 2);
    Placeholder(1801, { 116, 12, 96, 28 }, "Sunken frame of two rings");
    auto* sunken = new CColorButton;
    // A negative thickness turns the rings round: two rings, dark above and light below.
    sunken->Attach(1801, &owner, win::RGB(192, 192, 192), 0, 0, -2);
    auto* swatch = new TU_ColorButton(true, win::RGB(74, 158, 255), &owner);
    swatch->setGeometry(220, 12, 32, 28);
    auto* off = new TU_ColorButton(true, win::RGB(229, 72, 77), &owner);
    off->setGeometry(256, 12, 32, 28);
    off->setEnabled(false);
    for (auto [style, x] : { std::pair { kColoredFrameEtched, 12 }, { kColoredFrameRaised, 112 } }) {
        auto* frame = new CColoredFrame(&owner);
        frame->setGeometry(x, 52, 88, 56);
        frame->SetStyle(style);
    }
    auto* line = new CColoredFrame(&owner);
    line->setGeometry(212, 80, 76, 2);
    line->SetStyle(kColoredFrameLine);
    // Children added to a window that is already visible stay hidden until they are shown
    // themselves.
    for (QWidget* w : owner.findChildren<QWidget*>())
        w->show();
    const std::string path = testing::SaveScreenshot(owner, "colour-buttons.png");
    // The checks read the saved file back, so they cover the picture a person would open.
    const QImage shot(QString::fromStdString(path));
    ASSERT_FALSE(shot.isNull());
    auto grey = [&](int x, int y) { return Grey(shot, x, y); };

    // What a person checks in the picture. The raised button: two rings,
    // light above (white, then 223) and dark below (127, then 85), the face
    // grey 192, the caption in black; the sunken one the other way round,
    // its innermost bottom ring near black.
    const int middle = 12 + 48;
    // The button starts at row 12 and is 28 high, so its last row is 12 + 27 = 39; the column is
    // the middle of its width of 96.
    EXPECT_NEAR(grey(middle, 12), 255, 2);
    EXPECT_NEAR(grey(middle, 13), 223, 2);
    EXPECT_NEAR(grey(middle, 12 + 27), 127, 2);
    EXPECT_NEAR(grey(middle, 12 + 26), 85, 2);
    EXPECT_EQ(shot.pixelColor(12 + 5, 12 + 14), QColor(192, 192, 192));
    int blackInk = 0;
    // The loops stay inside both rings, rows 14 to 37 and columns 14 to 105, so the dark pixels
    // counted belong to the caption.
    for (int y = 14; y < 38; ++y)
        for (int x = 14; x < 106; ++x)
            blackInk += qGray(shot.pixel(x, y)) < 60;
    EXPECT_GT(blackInk, 20) << "the caption in black";
    const int sunkenMiddle = 116 + 48;
    EXPECT_LT(grey(sunkenMiddle, 12), 140) << "dark above";
    EXPECT_NEAR(grey(sunkenMiddle, 12 + 27), 255, 2) << "light below";
    EXPECT_LE(grey(sunkenMiddle, 12 + 26), 2) << "the inner ring's bottom";

    // The swatch fills the button inset by 4 and 5 pixels; disabled, it is a
    // smaller swatch inside its frame.
    EXPECT_EQ(shot.pixelColor(220 + 5, 12 + 5), QColor(74, 158, 255));
    EXPECT_EQ(shot.pixelColor(220 + 16, 12 + 14), QColor(74, 158, 255));
    EXPECT_NE(shot.pixelColor(220 + 2, 12 + 14), QColor(74, 158, 255));
    EXPECT_EQ(shot.pixelColor(256 + 16, 12 + 14), QColor(229, 72, 77));
    // Six pixels in is the black frame of the disabled swatch (4 + 2), while an enabled one
    // already shows its colour at 5.
    EXPECT_NE(shot.pixelColor(256 + 6, 12 + 14), QColor(229, 72, 77)) << "the disabled swatch is smaller";

    // The frames: the etched box's white line 7 pixels below its top with a
    // near-black one above it, the raised box's white line 5 pixels below its
    // top, the separator a white line along its top row.
    EXPECT_EQ(grey(12 + 40, 52 + 7), 255);
    EXPECT_LE(grey(12 + 40, 52 + 6), 2);
    EXPECT_EQ(grey(112 + 40, 52 + 5), 255);
    // Steps of 15 reach from 212 to 287, the separator's last column, so a line that stops short
    // would fail.
    for (int x = 212; x < 212 + 76; x += 15)
        EXPECT_EQ(grey(x, 80), 255) << x;
}

}  // namespace
}  // namespace vistrel
