/*
 * Checks how a peak meter turns a level into a lit length, how it falls, and what it paints.
 * Make() places a meter as a child of the owner and hands it the off and on pictures with a range
 * of 0 to 32767. The tests then set levels and read the lit length, or compare pixels of the
 * grabbed meter with the two pictures. Falling is driven by sending WM_TIMER directly, so the
 * tests do not wait for the clock.
 */
#include "controls/QV_PeakMeterCtrl.h"

#include "controls/SkinFiles.h"
#include "controls/tool/tests/ToolTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vistrel {
namespace {

using namespace ui;

class PeakMeterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadBitmapFile("Bitmaps\\CapturePeakMeterOff.bmp", off, true));
        ASSERT_TRUE(LoadBitmapFile("Bitmaps\\CapturePeakMeterOn.bmp", on, true));
        owner.show();
    }

    QV_PeakMeterCtrl& Make(QRect place, uint32_t flags)
    {
        auto* meter = new QV_PeakMeterCtrl(&owner);
        meter->setGeometry(place);
        meter->show();
        const int w = std::min(place.width(), off->GetWidth());
        const int h = std::min(place.height(), off->GetHeight());
        meter->Create(0, 32767, off.get(), on.get(), flags, 0, 0, w, h);
        return *meter;
    }

    testing::ToolSkinHome skin;
    testing::ToolOwner owner;
    std::unique_ptr<SkinPicture> off, on;
};

TEST_F(PeakMeterTest, TheDecibelScaleLightsItsShareOfFiftyDecibels)
{
    // The scale covers 50 dB: 3277 is a tenth of 32767, or -20 dB, which lights 30 of the 50, 60
    // pixels of 100. A level of 1 lies near -90 dB, below the scale; 0 and less have no logarithm
    // and stay dark.
    QV_PeakMeterCtrl& meter = Make({ 10, 10, 100, 10 }, kPeakMeterHorizontal | kPeakMeterDecibel);
    const struct {
        int level;
        int pixels;
    } cases[] = { { 32767, 100 }, { 3277, 60 }, { 1, 0 }, { 0, 0 }, { -5, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ(meter.LevelToPixels(c.level), c.pixels) << c.level;
    QV_PeakMeterCtrl& linear = Make({ 10, 30, 100, 10 }, kPeakMeterHorizontal);
    EXPECT_EQ(linear.LevelToPixels(16384), 50);

    // The lit part shows the on picture, the rest the off picture.
    meter.SetLevel(3277);
    EXPECT_EQ(meter.LitLength(), 60);
    const QImage shot = meter.grab().toImage();
    const QImage lit = on->ToImage(), dark = off->ToImage();
    EXPECT_EQ(shot.pixel(57, 5), lit.pixel(57, 5));
    EXPECT_EQ(shot.pixel(61, 5), dark.pixel(61, 5));
    // If the two pictures were alike at x = 57, the check of the lit pixel would prove nothing.
    EXPECT_NE(lit.pixel(57, 5), dark.pixel(57, 5));
    // Only the band between the two lengths changes.
    meter.SetLevel(32767);
    const win::RECT band = meter.ChangedBand(60);
    EXPECT_EQ(band.left, 60);
    EXPECT_EQ(band.right, 100);
}

TEST_F(PeakMeterTest, FallingModeHoldsThePeakAndFallsFivePercentATick)
{
    QV_PeakMeterCtrl& meter = Make({ 10, 10, 100, 10 }, kPeakMeterHorizontal | kPeakMeterFalling | kPeakMeterDecibel);
    EXPECT_FALSE(meter.IsFalling()) << "a dark meter's timer runs";
    EXPECT_EQ(meter.FallInterval(), 80);
    meter.SetLevel(32767);
    EXPECT_TRUE(meter.IsFalling()) << "a lit meter does not fall";
    meter.SetLevel(3277);
    // The new level is worth 60 pixels, but the length stays until the timer takes it down.
    EXPECT_EQ(meter.LitLength(), 100);
    int ticks = 0;
    std::vector<int> lengths;
    // Each tick takes 5 of the 100 pixels: 95 after the first, 50 after the tenth, 0 after the
    // twentieth. The limit of 40 ends the loop if the meter does not fall.
    while (meter.LitLength() > 0 && ticks < 40) {
        meter.sendMessage(WM_TIMER, 1);
        lengths.push_back(meter.LitLength());
        ++ticks;
    }
    EXPECT_EQ(ticks, 20);
    EXPECT_EQ(lengths[0], 95);
    EXPECT_EQ(lengths[9], 50);
    EXPECT_FALSE(meter.IsFalling()) << "the timer runs on under a dark meter";
    // A higher level comes through at once.
    meter.SetLevel(3277);
    EXPECT_EQ(meter.LitLength(), 60);
    EXPECT_TRUE(meter.IsFalling());
    meter.DestroyWindow();
    EXPECT_FALSE(meter.IsFalling());
}

TEST_F(PeakMeterTest, AResizedMeterKeepsItsShareAndABadRectangleFallsBackToTheCorner)
{
    QV_PeakMeterCtrl& meter = Make({ 10, 10, 100, 10 }, kPeakMeterHorizontal);
    meter.SetLevel(16384);
    EXPECT_EQ(meter.LitLength(), 50);
    // The share is kept and not the pixel count: half of 100 becomes half of 200.
    meter.resize(200, 10);
    EXPECT_EQ(meter.Length(), 200);
    EXPECT_EQ(meter.LitLength(), 100);

    QV_PeakMeterCtrl& wrong = *new QV_PeakMeterCtrl(&owner);
    wrong.setGeometry(10, 40, 10, 10);
    // Create() is called directly because Make() would cut the width of 500 down.
    wrong.Create(0, 32767, off.get(), on.get(), kPeakMeterHorizontal, 0, 0, 500, 10);
    wrong.SetLevel(32767);
    EXPECT_EQ(wrong.grab().toImage().pixel(1, 5), on->ToImage().pixel(1, 5));
    // Without an off skin nothing is set up.
    QV_PeakMeterCtrl& none = *new QV_PeakMeterCtrl(&owner);
    none.setGeometry(10, 60, 100, 10);
    none.Create(0, 32767, nullptr, on.get(), kPeakMeterHorizontal | kPeakMeterFalling, 0, 0, 100, 10);
    EXPECT_FALSE(none.IsFalling());
}

// What a person checks in the picture: a level of 20000 of 32767 is -4.3 dB,
// so the top meter is lit over (50 - 4.3) / 50 of its length and dark
// beyond; the full level lights every segment, the red ones at the end too.
TEST_F(PeakMeterTest, Screenshot)
{
    owner.resize(233, 44);
    owner.setAutoFillBackground(true);
    Make({ 12, 10, 209, 10 }, kPeakMeterHorizontal | kPeakMeterDecibel).SetLevel(20000);
    Make({ 12, 24, 209, 10 }, kPeakMeterHorizontal | kPeakMeterDecibel).SetLevel(32767);
    const std::string path = testing::SaveScreenshot(owner, "qv-peakmeter.png");
    const QImage shot(QString::fromStdString(path));
    ASSERT_FALSE(shot.isNull());
    const int length = std::min(209, off->GetWidth());
    // A lit segment is a bright, strong colour; a dark one a dim grey.
    auto lit = [](QColor c) { return c.value() > 140 && c.saturation() > 100; };
    auto red = [](QColor c) { return c.red() > 180 && c.green() < 120; };
    struct Row {
        int y;
        int level;
    };
    for (Row r : { Row { 15, 20000 }, Row { 29, 32767 } }) {
        SCOPED_TRACE(r.level);
        const double dB = 20 * std::log10(r.level / 32767.0);
        // For 20000 and a length of 209, (50 - 4.29) * 209 / 50 is 191 after rounding down.
        const int expected = int((dB + 50) * length / 50);
        int lastLit = -1, segments = 0, reds = 0;
        bool before = false;
        for (int x = 0; x < length; ++x) {
            const QColor c = shot.pixelColor(12 + x, r.y);
            if (lit(c)) {
                lastLit = x;
                // A segment is counted where a lit pixel follows a dark one; an unbroken bar would
                // count as one.
                segments += !before;
                reds += red(c);
            }
            before = lit(c);
        }
        EXPECT_LT(lastLit, expected) << "nothing lit beyond the level";
        // The level can end in a gap or part-way through a segment, so the last lit pixel may lie
        // a few pixels short.
        EXPECT_GE(lastLit, expected - 6) << "lit up to the level's segment";
        EXPECT_GT(segments, 20) << "separate segments";
        if (r.level == 32767)
            EXPECT_GT(reds, 0) << "the red end segments light at full level";
        else
            EXPECT_EQ(reds, 0);
    }
}

}  // namespace
}  // namespace vistrel
