/*
 * Tests a colour chart control that turns mouse positions on a picture into a pair of values. The
 * fixture places a 256 x 256 chart on an owner that collects its messages; the tests send mouse
 * events and then compare the values, the crosshair and the number of messages. Changes made with
 * the mouse are told to the owner, while SetValues from the program is silent. The last test only
 * saves a screenshot of the shipped chart.
 */
#include "controls/FarbTafelCtrl.h"

#include "controls/SkinFiles.h"
#include "controls/tool/tests/ToolTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

namespace vistrel {
namespace {

using namespace ui;
using testing::DragTo;
using testing::Press;
using testing::ReleaseAt;

class ChartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner.resize(300, 300);
        owner.show();
        SkinPicture field;
        ASSERT_TRUE(field.Create(256, 256, 24, 0));
        // An even mid grey, so that the black crosshair can be told from the picture by colour.
        std::memset(field.Bits(), 0x80, field.BitsBytes());
        chart = new CFarbTafelCtrl(&owner);
        chart->setGeometry(10, 10, 256, 256);
        chart->SetPicture(field);
        chart->SetRangeX(-255, 255, 0);
        chart->SetRangeY(-255, 255, 0);
        chart->SetValues(0, 0);
        chart->show();
        QCoreApplication::processEvents();
    }

    std::pair<int, int> Values() const
    {
        int x = 0, y = 0;
        chart->GetValues(x, y);
        return { x, y };
    }

    // Counts every message since the owner was made and clears nothing, so tests compare it with
    // an earlier count.
    size_t Posted()
    {
        size_t n = 0;
        for (const auto& m : owner.Of(UM_COLORCHART_CHANGED)) {
            EXPECT_EQ(m.wParam, WPARAM(chart));
            ++n;
        }
        return n;
    }

    testing::ToolOwner owner;
    CFarbTafelCtrl* chart = nullptr;
};

TEST_F(ChartTest, TheEdgesOfTheChartGiveTheEndsOfTheRanges)
{
    // X grows to the right and y upwards, with pixel 128 at zero. Pixel 255 is the last of 256, so
    // it stops just short of the range's end: 253 across and -254 down.
    const struct {
        QPoint at;
        std::pair<int, int> values;
    } cases[] = { { { 0, 128 }, { -255, -0 } }, { { 255, 128 }, { 253, 0 } }, { { 128, 0 }, { 0, 255 } },
                  { { 128, 255 }, { 0, -254 } } };
    size_t posts = 0;
    for (const auto& c : cases) {
        QTest::mouseClick(chart, Qt::LeftButton, {}, c.at);
        EXPECT_EQ(Values(), c.values) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(Posted(), ++posts);
    }
}

TEST_F(ChartTest, DraggingOutsideStaysOnTheEdgeAndTellsNothingMore)
{
    Press(*chart, QPoint(200, 100));
    // Column 400 is held at 255, the last column of the chart.
    DragTo(*chart, QPoint(400, 100));
    EXPECT_EQ(chart->Crosshair(), QPoint(255, 100));
    // Taken once the crosshair is on the edge: the further move and the release leave the values
    // alone, so they must add no message.
    const size_t posts = Posted();
    DragTo(*chart, QPoint(500, 100));
    ReleaseAt(*chart, QPoint(500, 100));
    EXPECT_EQ(Posted(), posts);
    EXPECT_EQ(Values().first, 253);

    // The crosshair: black strokes two pixels either side, over the picture.
    chart->SetValues(0, 0);
    EXPECT_EQ(Posted(), posts);
    const QImage shot = chart->grab().toImage();
    const QPoint c = chart->Crosshair();
    EXPECT_EQ(c, QPoint(128, 128));
    EXPECT_EQ(shot.pixelColor(c.x() - 2, c.y()), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(c.x(), c.y() + 1), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(c.x() + 3, c.y()), QColor(0x80, 0x80, 0x80));
}

TEST_F(ChartTest, ADoubleClickReturnsToTheDefaultsAndAlwaysTells)
{
    chart->SetValues(0, 0);
    testing::SendMouse(*chart, QEvent::MouseButtonDblClick, QPoint(40, 40), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(Values(), std::make_pair(0, 0));
    // The values were already 0, 0, yet a message is sent; an ordinary move without a change sends
    // none.
    EXPECT_EQ(Posted(), 1u);
    EXPECT_EQ(chart->Crosshair(), QPoint(128, 128));
}

TEST(ChartScreenshot, TheShippedChart)
{
    testing::ToolSkinHome skin;
    testing::ToolOwner owner;
    std::unique_ptr<SkinPicture> picture;
    ASSERT_TRUE(LoadBitmapFile("bitmaps\\FarbTafel.bmp", picture, true));
    auto* chart = new CFarbTafelCtrl(&owner);
    chart->SetPicture(*picture);
    chart->setGeometry(12, 12, picture->GetWidth(), picture->GetHeight());
    chart->SetRangeX(-255, 255, 0);
    chart->SetRangeY(-255, 255, 0);
    chart->SetValues(120, 80);
    // 12 pixels of margin on each side make the 24 added here.
    owner.resize(picture->GetWidth() + 24, picture->GetHeight() + 24);
    owner.setAutoFillBackground(true);
    owner.show();
    testing::SaveScreenshot(owner, "colour-chart.png");
}

}  // namespace
}  // namespace vistrel
