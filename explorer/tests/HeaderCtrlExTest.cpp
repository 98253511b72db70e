// The file list's header drawn from the skin: its colour, caption size and
// the harmony-column look.

#include "explorer/list/HeaderCtrlEx.h"

#include "controls/SkinFiles.h"
#include "controls/tests/SkinTestSupport.h"
#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>

#include <QStandardItemModel>

#include <fstream>

namespace vistrel {
namespace {

// Paints the header into an image and counts pixels of the skin's colour in chosen column ranges.
// SetUp writes the skin description first and then gives the header three captions on sections 100
// pixels wide. A test calls LoadHeaderSkin before it grabs the widget, and Coloured turns the grab
// into a number, so dividers and captions are located by where that colour appears.
class HeaderCtrlExTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::path const skin = ProgramFolder() / "Bitmaps" / "Default";
        std::filesystem::create_directories(skin);
        std::ofstream(skin / "Surface.ini") << "[INPUT_SECTION]\nLV_HEADER=0,0,300,20\nLV_HOFFSETS=8,4\n"
                                               "LV_CLR_DIVIDER=255,128,0,0\n";
        model.setHorizontalHeaderLabels({ "Name", "Type", "Size" });
        header.setModel(&model);
        header.resize(300, 20);
        for (int column = 0; column < 3; ++column)
            header.resizeSection(column, 100);
    }

    // Pixels of the header's colour in the columns [left, right), inside
    // the frame drawn around the header without a header picture.
    int Coloured(const QImage& image, int left, int right) const
    {
        int count = 0;
        for (int y = 1; y < image.height() - 1; ++y)
            for (int x = std::max(left, 1); x < std::min(right, image.width() - 1); ++x) {
                QColor const c = image.pixelColor(x, y);
                // The tolerances let blended edge pixels of the captions count too: red from 216
                // up, green from 69 to 187, blue below 80.
                count += std::abs(c.red() - 255) < 40 && std::abs(c.green() - 128) < 60 && c.blue() < 80 ? 1 : 0;
            }
        return count;
    }

    testing::ProgramHome home;
    QStandardItemModel model { 0, 3 };
    CHeaderCtrlEx header;
};

TEST_F(HeaderCtrlExTest, TakesItsColourAndCaptionSizeFromTheSkin)
{
    struct Case {
        float scale;
        int fontHeight;
        int headerHeight;
    };
    // The second factor scales the skin's header height of 20 to 10, 20 and 30. The caption does
    // not shrink with it: it stays 9 at 0.5, while 1.5 gives 13.5, expected as 14.
    for (const Case& c : { Case { 0.5f, 9, 10 }, Case { 1.0f, 9, 20 }, Case { 1.5f, 14, 30 } }) {
        header.LoadHeaderSkin(1.0f, c.scale);
        EXPECT_EQ(header.FontHeight(), c.fontHeight) << c.scale;
        EXPECT_EQ(header.HeaderRect().height(), c.headerHeight) << c.scale;
        EXPECT_EQ(header.Colour(), QColor(255, 128, 0)) << c.scale;
    }
}

TEST_F(HeaderCtrlExTest, HarmonyColumnsLoseTheirDividersAndCentreTheirCaptions)
{
    header.LoadHeaderSkin(1.0f, 1.0f);
    QImage const plain = header.grab().toImage();
    // Column 99 is the last one of Name. Rows 1 to 18 are counted, so more than 15 hits means a
    // line of nearly the full height.
    EXPECT_GT(Coloured(plain, 99, 100), 15) << "a divider right of Name";
    EXPECT_GT(Coloured(plain, 8, 40), 10) << "Name from the left offset";
    EXPECT_GT(Coloured(plain, 108, 125), 10) << "Type from the left offset";

    header.SetToneHeader(true);
    QImage const tone = header.grab().toImage();
    EXPECT_EQ(Coloured(tone, 99, 100) + Coloured(tone, 199, 200), 0) << "no dividers";
    EXPECT_EQ(Coloured(tone, 0, 40), 0) << "Name right-aligned";
    EXPECT_GT(Coloured(tone, 70, 99), 10);
    EXPECT_EQ(Coloured(tone, 100, 125), 0) << "Type centred";
    // Type spans 100 to 199, so a centred caption lies around 150.
    EXPECT_GT(Coloured(tone, 135, 165), 10);
}

} // namespace
} // namespace vistrel
