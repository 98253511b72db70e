#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace win;

// Colour to monochrome: the source's background colour gives white, any
// other black; monochrome to colour: white gives the destination's
// background colour, black its text colour.
TEST(Gdi, MonochromeRulesBetweenColourAndMaskBitmaps)
{
    QImage image(3, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(0, 255, 0));
    image.setPixel(1, 0, qRgb(255, 0, 0));
    image.setPixel(2, 0, qRgb(0, 254, 0));
    HDC colour = CreateImageDC(&image);
    HDC mask = CreateCompatibleDC(colour);
    HBITMAP bitmap = CreateBitmap(3, 1, 1, 1, nullptr);
    HBITMAP first = SelectObject(mask, bitmap);
    ASSERT_NE(first, nullptr);

    SetBkColor(colour, RGB(0, 255, 0));
    ASSERT_TRUE(BitBlt(mask, 0, 0, 3, 1, colour, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(mask, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(mask, 1, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(mask, 2, 0), RGB(0, 0, 0));
    // A colour set into a mask becomes white.
    EXPECT_EQ(SetPixel(mask, 1, 0, RGB(9, 9, 9)), RGB(255, 255, 255));
    SetPixel(mask, 1, 0, RGB(0, 0, 0));

    SetBkColor(colour, RGB(0, 0, 200));
    SetTextColor(colour, RGB(200, 0, 0));
    ASSERT_TRUE(BitBlt(colour, 0, 0, 3, 1, mask, 0, 0, SRCCOPY));
    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, qRgb(0, 0, 200) & 0xFFFFFF);
    EXPECT_EQ(image.pixel(1, 0) & 0xFFFFFF, qRgb(200, 0, 0) & 0xFFFFFF);

    // DSTINVERT reads no source; unknown raster operations are refused.
    ASSERT_TRUE(BitBlt(colour, 0, 0, 1, 1, nullptr, 0, 0, DSTINVERT));
    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, qRgb(255, 255, 55) & 0xFFFFFF);
    EXPECT_FALSE(BitBlt(colour, 0, 0, 1, 1, mask, 0, 0, 0x00AA0029));

    EXPECT_FALSE(DeleteObject(bitmap)); // still selected
    EXPECT_EQ(SelectObject(mask, first), bitmap);
    EXPECT_TRUE(DeleteObject(bitmap));
    DeleteDC(mask);
    DeleteDC(colour);
}

// A DIB section's rows are the caller's memory, bottom row first, while the
// context draws in top-down coordinates; parts of a source rectangle outside
// the source image are left out.
TEST(Gdi, DibSectionRowsAreBottomUpAndSourcesAreCut)
{
    uint8_t info[40] = {};
    info[0] = 40;
    info[4] = 2;  // width
    info[8] = 2;  // height
    info[12] = 1; // planes
    info[14] = 24;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits);
    ASSERT_NE(section, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP first = SelectObject(dc, section);
    SetPixel(dc, 0, 0, RGB(255, 0, 0)); // top left: the second stored row
    const auto* rows = static_cast<const uint8_t*>(bits);
    EXPECT_EQ(rows[8], 0);
    EXPECT_EQ(rows[10], 255);
    EXPECT_EQ(rows[2], 0);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));

    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(qRgb(1, 2, 3));
    HDC target = CreateImageDC(&image);
    // One column left of the section: that column of the target stays.
    ASSERT_TRUE(BitBlt(target, 0, 0, 2, 2, dc, -1, 0, SRCCOPY));
    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, qRgb(1, 2, 3) & 0xFFFFFF);
    EXPECT_EQ(image.pixel(1, 0) & 0xFFFFFF, qRgb(255, 0, 0) & 0xFFFFFF);
    EXPECT_EQ(image.pixel(1, 1) & 0xFFFFFF, 0u);

    SelectObject(dc, first);
    DeleteObject(section);
    DeleteDC(dc);
    DeleteDC(target);
}

} // namespace
