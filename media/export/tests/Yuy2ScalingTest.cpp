// Scaling of directly copied YUY2 frames: luma blended with its right
// neighbour by the 8.8 position, chroma of the pair holding the first luma
// sample, rows blended with the next source row by the vertical fraction.

#include "media/export/Yuy2Scaling.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vistrel {
namespace {

    // A YUY2 picture of `width` x `height` whose rows are given as bytes.
    PackedDIB* Yuy2(int32_t width, int32_t height, const std::vector<std::vector<uint8_t>>& rows = {})
    {
        PackedDIB* dib = nullptr;
        AllocFrameDIB(dib, width, height, 16);
        int64_t const stride = DIBRowStride(width, 16);
        for (size_t y = 0; y < rows.size(); ++y)
            std::memcpy(PackedDIBPixels(dib) + int64_t(y) * stride, rows[y].data(), rows[y].size());
        return dib;
    }

    std::vector<uint8_t> Row(const PackedDIB* dib, int32_t y)
    {
        const uint8_t* p = PackedDIBPixels(dib) + y * DIBRowStride(DIBWidth(dib), 16);
        return { p, p + 2 * DIBWidth(dib) };
    }

    TEST(Yuy2Scaling, WidthDoubledBlendsLumaAndKeepsThePairsChroma)
    {
        PackedDIB* source = Yuy2(2, 1, { { 0, 10, 200, 20 } });
        PackedDIB* wide = Yuy2(4, 2);
        ScaleYuy2Frame(source, wide);
        std::vector<uint8_t> const expected { 0, 10, 100, 20, 200, 10, 200, 20 };
        EXPECT_EQ(Row(wide, 0), expected);
        EXPECT_EQ(Row(wide, 1), expected) << "the last source row is not blended with a row beyond it";
        FreeFrameDIB(source);
        FreeFrameDIB(wide);
    }

    TEST(Yuy2Scaling, HeightDoubledBlendsWithTheNextRow)
    {
        PackedDIB* source = Yuy2(2, 2, { { 0, 128, 0, 128 }, { 100, 128, 100, 128 } });
        PackedDIB* tall = Yuy2(2, 4);
        ScaleYuy2Frame(source, tall);
        EXPECT_EQ(Row(tall, 0), (std::vector<uint8_t> { 0, 128, 0, 128 }));
        EXPECT_EQ(Row(tall, 1), (std::vector<uint8_t> { 50, 128, 50, 128 }));
        EXPECT_EQ(Row(tall, 2), (std::vector<uint8_t> { 100, 128, 100, 128 }));
        FreeFrameDIB(source);
        FreeFrameDIB(tall);
    }

    TEST(Yuy2Scaling, OddOrTinyPicturesAreLeftAlone)
    {
        PackedDIB* source = Yuy2(2, 2, { { 9, 9, 9, 9 }, { 9, 9, 9, 9 } });
        for (auto [w, h] : { std::pair { 3, 2 }, std::pair { 2, 1 } }) {
            PackedDIB* target = Yuy2(w, h);
            std::vector<uint8_t> const before = Row(target, 0);
            ScaleYuy2Frame(source, target);
            EXPECT_EQ(Row(target, 0), before) << w << " x " << h;
            FreeFrameDIB(target);
        }
        FreeFrameDIB(source);
    }

} // namespace
} // namespace vistrel
