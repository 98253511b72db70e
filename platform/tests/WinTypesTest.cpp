#include "platform/win/WinTypes.h"

#include "platform/ByteOrder.h"
#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

using namespace win;

TEST(WinTypes, ColorRefKeepsRedInTheLowByte)
{
    COLORREF const c = RGB(0x12, 0x34, 0x56);
    // Blue lands in bits 16 to 23, green in 8 to 15 and red in 0 to 7, so the number reads in
    // reverse order of the arguments.
    EXPECT_EQ(c, 0x00563412u);
    EXPECT_EQ(GetRValue(c), 0x12);
    EXPECT_EQ(GetGValue(c), 0x34);
    EXPECT_EQ(GetBValue(c), 0x56);
    // Stored little-endian, as colours are in files: red, green, blue, zero.
    uint8_t bytes[4];
    vistrel::StoreLe32(bytes, c);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t> { 0x12, 0x34, 0x56, 0x00 }));
}

TEST(WinTypes, FourCCPutsTheFirstCharacterInTheLowByte)
{
    // 'R' is 0x52 and ends up lowest, so storing the number little-endian gives the characters in
    // reading order.
    EXPECT_EQ(MakeFourCC("RIFF"), 0x46464952u);
    // A code of three characters is filled up with a blank, not a zero.
    EXPECT_EQ(MakeFourCC("avi"), MakeFourCC('a', 'v', 'i', ' '));
}

TEST(WinTypes, RectLeavesRightAndBottomEdgesOutside)
{
    // The order is left, top, right, bottom: the width is 13 - 10 and the last column inside is
    // 12.
    RECT const r { 10, 20, 13, 22 };
    EXPECT_EQ(RectWidth(r), 3);
    EXPECT_EQ(RectHeight(r), 2);
    EXPECT_TRUE(PtInRect(r, { 10, 20 }));
    EXPECT_TRUE(PtInRect(r, { 12, 21 }));
    EXPECT_FALSE(PtInRect(r, { 13, 21 }));
    EXPECT_FALSE(PtInRect(r, { 12, 22 }));
    EXPECT_FALSE(IsRectEmpty(r));
    // No width is enough to make it empty, although the height is 4.
    EXPECT_TRUE(IsRectEmpty(RECT { 5, 5, 5, 9 }));
}

// A 3x2 true-colour BMP as ImageMagick writes it, 100 by 50 pixels per cm;
// its bitmap header starts after the 14-byte file header.
class BitmapInfoHeaderFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so the tests don't read an
        // empty m_header.
        ASSERT_TRUE(vistrel::testing::HaveProgram("convert")) << "ImageMagick's convert is needed: scripts/setup installs it";
        auto const path = m_dir / "red.bmp";
        ASSERT_EQ(
            vistrel::testing::RunProgram({ "convert", "-size", "3x2", "xc:red", "-units",
                "PixelsPerCentimeter", "-density", "100x50", "-type", "truecolor", "bmp3:" + path.string() }),
            0);
        std::ifstream in(path, std::ios::binary);
        std::vector<char> const all { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
        // Must come before the copy below, which would run past the end of a shorter file.
        ASSERT_GE(all.size(), 14 + kBitmapInfoHeaderBytes);
        m_header.assign(all.begin() + 14, all.begin() + 14 + kBitmapInfoHeaderBytes);
    }

    vistrel::testing::TempDir m_dir;
    std::vector<uint8_t> m_header;
};

TEST_F(BitmapInfoHeaderFile, LoadReadsEveryFieldImageMagickWrote)
{
    BITMAPINFOHEADER const h = LoadBitmapInfoHeader(m_header.data());
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 3);
    EXPECT_EQ(h.biHeight, 2);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biCompression, BI_RGB);
    EXPECT_EQ(h.biSizeImage, 24u); // two rows of 9 bytes, each padded to 12
    // The file's density is per centimetre and the field is per metre: 100 becomes 10000 and 50
    // becomes 5000.
    EXPECT_EQ(h.biXPelsPerMeter, 10000);
    EXPECT_EQ(h.biYPelsPerMeter, 5000);
    EXPECT_EQ(h.biClrUsed, 0u);
    EXPECT_EQ(h.biClrImportant, 0u);
}

TEST_F(BitmapInfoHeaderFile, StoreWritesTheSameFortyBytesAsImageMagick)
{
    // The size, planes, compression and colour counts are left unset on purpose of the comparison:
    // it holds when a new header already has 40, 1, BI_RGB and zeros there.
    BITMAPINFOHEADER h;
    h.biWidth = 3;
    h.biHeight = 2;
    h.biBitCount = 24;
    h.biSizeImage = 24;
    h.biXPelsPerMeter = 10000;
    h.biYPelsPerMeter = 5000;
    // Filled with a value other than zero, so that a zero field which the store skips shows up as
    // a difference.
    std::vector<uint8_t> out(kBitmapInfoHeaderBytes, 0xEE);
    StoreBitmapInfoHeader(h, out.data());
    EXPECT_EQ(out, m_header);
}

TEST(WinTypes, BitmapInfoHeaderKeepsNegativeHeightAndEveryField)
{
    BITMAPINFOHEADER h;
    // Four different bytes, so a lost or misplaced one changes the value read back.
    h.biWidth = 0x01020304;
    h.biHeight = -480; // a top-down picture
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_BITFIELDS;
    h.biSizeImage = 0x0A0B0C0D;
    // A negative value shows that the sign survives storing and loading.
    h.biXPelsPerMeter = -1;
    h.biYPelsPerMeter = 2835;
    h.biClrUsed = 256;
    h.biClrImportant = 7;
    uint8_t bytes[kBitmapInfoHeaderBytes];
    StoreBitmapInfoHeader(h, bytes);
    // -480 is 0xFFFFFE20.
    EXPECT_EQ(bytes[8], 0x20);
    // The height takes bytes 8 to 11, after the four-byte size and width. Its highest byte comes
    // last and carries the sign.
    EXPECT_EQ(bytes[11], 0xFF);
    BITMAPINFOHEADER const back = LoadBitmapInfoHeader(bytes);
    EXPECT_EQ(back.biWidth, h.biWidth);
    EXPECT_EQ(back.biHeight, -480);
    EXPECT_EQ(back.biBitCount, 32);
    EXPECT_EQ(back.biCompression, BI_BITFIELDS);
    EXPECT_EQ(back.biSizeImage, h.biSizeImage);
    EXPECT_EQ(back.biXPelsPerMeter, -1);
    EXPECT_EQ(back.biYPelsPerMeter, 2835);
    EXPECT_EQ(back.biClrUsed, 256u);
    EXPECT_EQ(back.biClrImportant, 7u);
}

struct HResultCase {
    const char* name;
    HRESULT value;
    // The code as an unsigned number; the top bit marks a failure, so S_FALSE with its value of 1
    // still counts as success.
    uint32_t windowsValue;
    bool failure;
};

void PrintTo(const HResultCase& c, std::ostream* os) { *os << c.name; }
// HRESULT_FROM_WIN32 puts the error code in the low 16 bits under 0x8007, but 0 stays 0 and
// doesn't turn into a failure.
const HResultCase kHResults[] = {
    { "S_OK", S_OK, 0x00000000u, false },
    { "S_FALSE", S_FALSE, 0x00000001u, false },
    { "E_NOTIMPL", E_NOTIMPL, 0x80004001u, true },
    { "E_NOINTERFACE", E_NOINTERFACE, 0x80004002u, true },
    { "E_POINTER", E_POINTER, 0x80004003u, true },
    { "E_ABORT", E_ABORT, 0x80004004u, true },
    { "E_FAIL", E_FAIL, 0x80004005u, true },
    { "E_UNEXPECTED", E_UNEXPECTED, 0x8000FFFFu, true },
    { "E_OUTOFMEMORY", E_OUTOFMEMORY, 0x8007000Eu, true },
    { "E_INVALIDARG", E_INVALIDARG, 0x80070057u, true },
    { "OLE_E_ADVF", OLE_E_ADVF, 0x80040001u, true },
    { "CLASS_E_NOAGGREGATION", CLASS_E_NOAGGREGATION, 0x80040110u, true },
    { "CLASS_E_CLASSNOTAVAILABLE", CLASS_E_CLASSNOTAVAILABLE, 0x80040111u, true },
    { "ModuleNotFound", HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), 0x8007007Eu, true },
    { "ProcNotFound", HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND), 0x8007007Fu, true },
    { "FromWin32Success", HRESULT_FROM_WIN32(0), 0x00000000u, false },
};
class HResultTable : public ::testing::TestWithParam<HResultCase> { };

TEST_P(HResultTable, HasItsWindowsValueAndSeverity)
{
    const HResultCase& c = GetParam();
    // The cast compares the bit patterns, whatever the sign of the value.
    EXPECT_EQ(uint32_t(c.value), c.windowsValue);
    EXPECT_EQ(FAILED(c.value), c.failure);
    EXPECT_EQ(SUCCEEDED(c.value), !c.failure);
}
INSTANTIATE_TEST_SUITE_P(WinTypes, HResultTable, ::testing::ValuesIn(kHResults),
    [](const auto& info) { return std::string(info.param.name); });
