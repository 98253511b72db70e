// The split of YUY2 pictures into the 4:2:0 planes of an MPEG encoder gives
// the bytes of swscale's conversion (which the encoder used before): on the
// vector path and the plain one, at every width (the vector path's tail
// included) and with rows further apart than a row's bytes; whole frames and,
// through the writers' field converter, field by field.

#include "media/writers/FieldEncoding.h"
#include "media/writers/Yuy2ToYuv420.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <random>
#include <vector>

namespace vistrel {
namespace {

    std::vector<uint8_t> RandomYuy2(int32_t height, int32_t stride, unsigned seed)
    {
        std::mt19937 random(seed);
        std::vector<uint8_t> bytes(size_t(stride) * size_t(height));
        for (uint8_t& b : bytes)
            b = uint8_t(random() % 4 ? random() % 256 : (random() % 2 ? 255 : 0));
        return bytes;
    }

    // swscale's planes of the YUY2 rows from `top`, `stride` apart, as the
    // encoder's converter asked for them.
    void SwscaleYuy2(const uint8_t* top, int stride, int32_t width, int32_t height, uint8_t* const planes[3],
        const int planeStrides[3])
    {
        SwsContext* sws = sws_getContext(width, height, AV_PIX_FMT_YUYV422, width, height, AV_PIX_FMT_YUV420P,
            SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        ASSERT_NE(sws, nullptr);
        const uint8_t* src[4] = { top };
        int const srcStride[4] = { stride };
        uint8_t* dst[4] = { planes[0], planes[1], planes[2] };
        int const dstStride[4] = { planeStrides[0], planeStrides[1], planeStrides[2] };
        sws_scale(sws, src, srcStride, 0, height, dst, dstStride);
        sws_freeContext(sws);
    }

    // The planes by their definition: luma as it is, each chroma sample the
    // mean of the two rows' samples rounded half up.
    void DefinedYuy2Planes(const std::vector<uint8_t>& yuy2, int32_t stride, int32_t w, int32_t h,
        std::vector<uint8_t>& y, std::vector<uint8_t>& u, std::vector<uint8_t>& v)
    {
        for (int32_t row = 0; row < h; ++row)
            for (int32_t x = 0; x < w; ++x)
                y[size_t(row * w + x)] = yuy2[size_t(row * stride + 2 * x)];
        for (int32_t row = 0; row < h / 2; ++row)
            for (int32_t i = 0; i < w / 2; ++i) {
                const uint8_t* a = yuy2.data() + 2 * row * stride + 4 * i;
                const uint8_t* b = a + stride;
                u[size_t(row * (w / 2) + i)] = uint8_t((a[1] + b[1] + 1) / 2);
                v[size_t(row * (w / 2) + i)] = uint8_t((a[3] + b[3] + 1) / 2);
            }
    }

    struct Yuy2SplitSize {
        int32_t width, height;
    };

    // Widths of whole 16s (every disc format's), which swscale splits
    // without scaling, against swscale; other widths against the definition
    // (swscale filters those). Rows a row's bytes apart and further.
    TEST(Yuy2ToYuv420, GivesSwscalesPlanesAtEveryWidth)
    {
        Yuy2SplitSize const sizes[] = { { 16, 2 }, { 32, 2 }, { 48, 4 }, { 64, 4 }, { 80, 6 }, { 96, 8 },
            { 720, 6 }, { 2, 2 }, { 4, 2 }, { 30, 4 }, { 34, 6 }, { 66, 10 } };
        for (Yuy2SplitSize const& size : sizes) {
            int32_t const w = size.width, h = size.height;
            for (int32_t const padding : { 0, 6 }) {
                int32_t const stride = 2 * w + padding;
                std::vector<uint8_t> const yuy2 = RandomYuy2(h, stride, unsigned(w * 31 + h + padding));
                std::vector<uint8_t> y(size_t(w) * h), u(size_t(w / 2) * (h / 2)), v(u.size());
                if (w % 16 == 0) {
                    uint8_t* const theirs[3] = { y.data(), u.data(), v.data() };
                    int const strides[3] = { w, w / 2, w / 2 };
                    SwscaleYuy2(yuy2.data(), stride, w, h, theirs, strides);
                } else {
                    DefinedYuy2Planes(yuy2, stride, w, h, y, u, v);
                }
                for (bool const vector : { true, false }) {
                    SCOPED_TRACE(::testing::Message() << w << " x " << h << ", rows " << stride << " apart, "
                                                      << (vector ? "vector" : "plain") << " path");
                    std::vector<uint8_t> oy(y.size(), 0xEE), ou(u.size(), 0xEE), ov(v.size(), 0xEE);
                    Yuv420Planes const planes { oy.data(), w, ou.data(), w / 2, ov.data(), w / 2 };
                    ASSERT_TRUE(Yuy2ToYuv420(yuy2.data(), stride, w, h, planes, vector));
                    EXPECT_EQ(oy, y);
                    EXPECT_EQ(ou, u);
                    EXPECT_EQ(ov, v);
                }
            }
        }
        // Odd sizes are refused and nothing is written.
        std::vector<uint8_t> const yuy2 = RandomYuy2(4, 8, 1);
        std::vector<uint8_t> out(16, 0xEE);
        Yuv420Planes const planes { out.data(), 4, out.data(), 2, out.data(), 2 };
        EXPECT_FALSE(Yuy2ToYuv420(yuy2.data(), 6, 3, 2, planes));
        EXPECT_FALSE(Yuy2ToYuv420(yuy2.data(), 8, 4, 3, planes));
        EXPECT_EQ(out, std::vector<uint8_t>(16, 0xEE));
    }

    // The encoders' converter: a whole YUY2 frame as swscale converts it;
    // two fields each on its own, the chroma of a field from its own rows;
    // a width swscale filters is still filtered by it.
    TEST(Yuy2ToYuv420, TheFieldConverterSplitsFramesAndFieldsAsSwscale)
    {
        for (int32_t const w : { 96, 36 })
        for (bool const fields : { false, true }) {
            int32_t const h = 12;
            std::vector<uint8_t> const yuy2 = RandomYuy2(h, 2 * w, 5);
            SCOPED_TRACE(::testing::Message() << w << (fields ? " wide, two fields" : " wide, whole frame"));
            AVFrame* frame = av_frame_alloc();
            AVFrame* expected = av_frame_alloc();
            ASSERT_TRUE(frame && expected);
            for (AVFrame* f : { frame, expected }) {
                f->format = AV_PIX_FMT_YUV420P;
                f->width = w;
                f->height = h;
                ASSERT_GE(av_frame_get_buffer(f, 0), 0);
            }
            int const passes = fields ? 2 : 1;
            for (int field = 0; field < passes; ++field) {
                uint8_t* const planes[3] = { expected->data[0] + field * expected->linesize[0],
                    expected->data[1] + field * expected->linesize[1],
                    expected->data[2] + field * expected->linesize[2] };
                int const strides[3] = { expected->linesize[0] * passes, expected->linesize[1] * passes,
                    expected->linesize[2] * passes };
                SwscaleYuy2(yuy2.data() + field * 2 * w, 2 * w * passes, w, h / passes, planes, strides);
            }
            FieldConverter converter;
            ASSERT_TRUE(converter.Convert(yuy2.data(), 2 * w, AV_PIX_FMT_YUYV422, w, h, frame, fields));
            for (int plane = 0; plane < 3; ++plane) {
                int const pw = plane ? w / 2 : w, ph = plane ? h / 2 : h;
                for (int row = 0; row < ph; ++row)
                    ASSERT_EQ(std::vector<uint8_t>(frame->data[plane] + row * frame->linesize[plane],
                                  frame->data[plane] + row * frame->linesize[plane] + pw),
                        std::vector<uint8_t>(expected->data[plane] + row * expected->linesize[plane],
                            expected->data[plane] + row * expected->linesize[plane] + pw))
                        << "plane " << plane << ", row " << row;
            }
            av_frame_free(&frame);
            av_frame_free(&expected);
        }
    }

} // namespace
} // namespace vistrel
