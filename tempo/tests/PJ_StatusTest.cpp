/*
 * Checks a progress bar that paints itself by inverting columns of its background. The tests set a
 * range and positions on a widget 200 pixels wide and count the inverted columns in the top row of
 * its picture, so that each percent is worth two columns.
 */
#include "tempo/PJ_Status.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

namespace vistrel {
namespace {

    /// Inverted (not-xor with blue) columns of the picture's top row.
    int InvertedColumns(const QImage& image)
    {
        int count = 0;
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, 0)) != QColor(0xE0, 0xE0, 0xE0))
                ++count;
        return count;
    }

    TEST(PJ_Status, RangeAndPositions)
    {
        PJ_Status status;
        status.resize(200, 20);
        // Limits given the wrong way round are swapped and accepted with 1, while an empty range
        // gives 0.
        EXPECT_EQ(status.SetRange(10, 5), 1);
        EXPECT_EQ(status.Low(), 5);
        EXPECT_EQ(status.High(), 10);
        EXPECT_EQ(status.SetRange(7, 7), 0);
        EXPECT_EQ(InvertedColumns(status.Picture()), 0) << "no bar for an empty range";

        status.SetRange(0, 100);
        status.SetPos(50);
        status.SetPos(150); // outside: ignored, still repainted
        EXPECT_EQ(status.Pos(), 50);
        // The ignored 150 has not pushed 50 into the previous position, which is still 0.
        EXPECT_EQ(status.PreviousPos(), 0);
    }

    TEST(PJ_Status, TheBarGrowsByInvertingColumns)
    {
        PJ_Status status;
        status.resize(200, 20);
        status.SetRange(0, 100);
        status.SetPos(0);
        EXPECT_EQ(InvertedColumns(status.Picture()), 0);
        status.SetPos(25);
        QImage const quarter = status.Picture();
        // A quarter of 200 columns is 50, numbered 0 to 49.
        EXPECT_EQ(InvertedColumns(quarter), 50);
        EXPECT_EQ(status.LastDrawnColumn(), 49);
        // not-xor of blue over light grey: 0xE0E0E0 ^ 0x0000FF inverted.
        EXPECT_EQ(QColor(quarter.pixel(10, 0)), QColor(0x1F, 0x1F, 0xE0));
        status.SetPos(60); // incremental: the first 50 stay as they were
        EXPECT_EQ(InvertedColumns(status.Picture()), 120);
        status.SetPos(100);
        EXPECT_EQ(InvertedColumns(status.Picture()), 200);
        status.SetPos(30); // backwards: full repaint
        EXPECT_EQ(InvertedColumns(status.Picture()), 60);
        // A new text leaves the bar where it was: 30 % ends at column 59.
        status.SetText(QStringLiteral("Playing - 00:30"));
        EXPECT_EQ(status.LastDrawnColumn(), 59);
        status.Reset();
        EXPECT_EQ(status.Pos(), 0);
        EXPECT_EQ(status.Text(), QString());
    }

} // namespace
} // namespace vistrel
