// The vector forms of the neighbourhood effects ("Soften" and its selective
// form, "Emboss", "Echo", the 3 x 3 contours, "Blur" and its selective form)
// against the per-pixel forms they stand beside: the same layer and mask
// bytes, row padding included, on layers whose rows are no whole number of
// vectors, with and without a mask moved along.

#include "imaging/PixelKernels.h"
#include "imaging/ProcessorFeatures.h"
#include "imaging/tests/PictureTestSupport.h"
#include "video/VideoFields.h"
#include "video/effects/FrameHistoryEffects.h"
#include "video/effects/NeighbourKernels.h"
#include "video/effects/ObjectPictureEffects.h"
#include "video/effects/SpatialEffects.h"
#include "video/tests/RenderFixture.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace vistrel {
namespace {

using namespace vistrel::testing;

using Layer = DibPtr;

constexpr int32_t kThreshold4 = 4 * 257 - 32768;

struct Shape {
    int32_t width, height;
};

// 37 and 129 pixels leave one byte of padding a row, 70 two, 100 none; 3 x 3
// is the smallest picture with an inside.
Shape const kShapes[] = { { 37, 5 }, { 70, 46 }, { 129, 33 }, { 100, 4 }, { 3, 3 } };

// A photo-like picture with what each kernel branches on: smooth areas with
// fine noise (within and beyond the selective thresholds), random pixels,
// and near-black pixels (the echo passes over pixels whose channels add up
// to 1 or less). Padding bytes are random too.
std::vector<uint8_t> PictureBytes(Shape s, int32_t bits, std::mt19937& random)
{
    int64_t const stride = DIBRowStride(s.width, bits);
    int32_t const channels = bits / 8;
    std::vector<uint8_t> bytes(size_t(stride * s.height));
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    for (int32_t y = 0; y < s.height; ++y)
        for (int32_t x = 0; x < s.width; ++x) {
            uint8_t* p = bytes.data() + y * stride + channels * x;
            int const kind = int(random() % 20);
            for (int c = 0; c < channels; ++c) {
                if (kind == 0)
                    continue; // random
                if (kind == 1)
                    p[c] = uint8_t(random() % 2);
                else
                    p[c] = uint8_t(std::clamp(x * 3 + y * 5 + 60 * c + int(random() % 9) - 4, 0, 255));
            }
        }
    return bytes;
}

Layer NewLayer(Shape s, int32_t bits, const std::vector<uint8_t>& bytes)
{
    PackedDIB* dib = nullptr;
    AllocFrameDIB(dib, s.width, s.height, bits);
    std::copy(bytes.begin(), bytes.end(), PackedDIBPixels(dib));
    return Layer(dib);
}

std::vector<uint8_t> BytesOf(PackedDIB* dib)
{
    size_t const n = size_t(DIBRowStride(DIBWidth(dib), DIBBitCount(dib)) * DIBHeight(dib));
    return std::vector<uint8_t>(PackedDIBPixels(dib), PackedDIBPixels(dib) + n);
}

struct EffectCase {
    const char* name;
    std::vector<std::pair<int, int32_t>> switches;
};

class NeighbourKernels : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        ResetFrameHistories();
        fastPathWas = TheProcessorFeatures().sseEnabled;
    }
    void TearDown() override
    {
        TheProcessorFeatures().sseEnabled = fastPathWas;
        ResetFrameHistories();
        RenderFixture::TearDown();
    }
    // Frames of the effect on `frames` (with the mask moved along when given),
    // with the fast path on or off: every frame's layer and mask bytes.
    std::vector<std::vector<uint8_t>> RunFrames(const EffectCase& c, Shape s,
        const std::vector<std::vector<uint8_t>>& frames, const std::vector<uint8_t>* maskBytes, bool fast)
    {
        TheProcessorFeatures().sseEnabled = fast;
        ResetFrameHistories();
        PlayListEntry* object = Slideshow().AddObject(0, 0, 44100 * 4);
        for (auto [key, value] : c.switches) {
            object->effectSwitches.SetBit(key);
            object->effectParameters[key] = value;
        }
        if (maskBytes)
            SecondVideoFlags(*object) |= kVideoMaskBuilt;
        std::vector<std::vector<uint8_t>> out;
        for (const std::vector<uint8_t>& frame : frames) {
            Layer layer = NewLayer(s, 24, frame);
            Layer mask = maskBytes ? NewLayer(s, 8, *maskBytes) : Layer();
            win::RECT const area { 0, 0, s.width, s.height };
            win::RECT clip = area;
            RenderEffects().ApplyObjectPictureEffects(
                layer.get(), mask.get(), area, &clip, object, Slideshow().Track(0), 0, 1, 1);
            out.push_back(BytesOf(layer.get()));
            if (mask)
                out.push_back(BytesOf(mask.get()));
        }
        return out;
    }
    bool fastPathWas = true;
};

TEST_F(NeighbourKernels, EffectsGiveThePerPixelBytes)
{
    ASSERT_TRUE(NeighbourKernelsRun(KernelVariant::Sse2)) << "this processor runs no vector forms";
    EffectCase const cases[] = {
        { "soften", { { kParamSoften, 0 } } },
        { "soften strongest", { { kParamSoften, 32767 } } },
        { "soften -20000", { { kParamSoften, -20000 } } },
        { "soften selective", { { kParamSoften, 0 }, { kParamSelectiveFilter, kThreshold4 } } },
        { "soften selective strongest, threshold 1",
            { { kParamSoften, 32767 }, { kParamSelectiveFilter, -32768 } } },
        { "soften selective of strength 2, threshold 200",
            { { kParamSoften, -10000 }, { kParamSelectiveFilter, 200 * 257 - 32768 } } },
        { "soften selective threshold 40", { { kParamSoften, 10000 }, { kParamSelectiveFilter, 40 * 257 - 32768 } } },
        { "emboss", { { kParamEmboss, 0 } } },
        { "emboss deepest", { { kParamEmboss, 32767 } } },
        { "emboss -20000", { { kParamEmboss, -20000 } } },
        { "echo", { { kParamEcho, 0 } } },
        { "echo strongest", { { kParamEcho, 32767 } } },
        { "echo weakest", { { kParamEcho, -32768 } } },
        { "blur", { { kParamBlur, 0 } } },
        { "blur 3 x 3", { { kParamBlur, -32768 + 24999 } } },
        { "blur 7 x 7", { { kParamBlur, 32767 } } },
        { "blur 5 x 5 without an outer ring", { { kParamBlur, -32768 + 25000 } } },
        { "contour 3 x 3", { { kParamContour3x3, 0 } } },
        { "contour horizontal", { { kParamContourHorizontal, 0 } } },
        { "contour vertical", { { kParamContourVertical, 0 } } },
    };
    std::mt19937 random(62);
    for (const EffectCase& c : cases) {
        bool changed = false;
        for (Shape s : kShapes)
            for (bool withMask : { false, true }) {
                SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(s.width) + " x " + std::to_string(s.height)
                    + (withMask ? ", with a mask" : ""));
                // Three frames: the echo starts its trail on the first and
                // blends the next two (the third over a trail it made).
                std::vector<std::vector<uint8_t>> frames;
                // The second frame repeats the first: the echo then blends
                // a picture over itself, each byte's sum a whole number.
                frames.push_back(PictureBytes(s, 24, random));
                frames.push_back(frames[0]);
                frames.push_back(PictureBytes(s, 24, random));
                std::vector<uint8_t> const maskBytes = PictureBytes(s, 8, random);
                auto const* mask = withMask ? &maskBytes : nullptr;
                auto const perPixel = RunFrames(c, s, frames, mask, false);
                auto const vector = RunFrames(c, s, frames, mask, true);
                ASSERT_EQ(vector.size(), perPixel.size());
                for (size_t i = 0; i < vector.size(); ++i)
                    EXPECT_EQ(vector[i], perPixel[i]) << "frame or plane " << i;
                changed = changed || vector[vector.size() - (withMask ? 2 : 1)] != frames[2];
            }
        EXPECT_TRUE(changed) << c.name << " changed no layer";
    }
}

// A still picture under the echo stays as it is: blended over itself, each
// byte v gives v x w + v x (1 - w) = v, whatever the strength. Every byte
// value in every channel (grey rows and rows whose channels differ), three
// frames (the first starts the trail, the next two blend), per pixel and in
// the vector form.
TEST_F(NeighbourKernels, EchoKeepsAStillPicture)
{
    Shape const s { 256, 3 };
    int64_t const stride = DIBRowStride(s.width, 24);
    std::vector<uint8_t> still(size_t(stride * s.height), 0);
    for (int32_t x = 0; x < s.width; ++x) {
        uint8_t const v = uint8_t(x);
        uint8_t* grey = still.data() + 3 * x;
        grey[0] = grey[1] = grey[2] = v;
        uint8_t* mixed = still.data() + stride + 3 * x;
        mixed[0] = v, mixed[1] = uint8_t(255 - v), mixed[2] = uint8_t(v * 7 + 3);
        uint8_t* turned = still.data() + 2 * stride + 3 * x;
        turned[0] = uint8_t(v * 11 + 5), turned[1] = uint8_t(v + 128), turned[2] = uint8_t(255 - v);
    }
    std::vector<std::vector<uint8_t>> const frames(3, still);
    for (int32_t parameter : { -32768, -20000, -1, 0, 12345, 32766, 32767 })
        for (bool fast : { false, true }) {
            EffectCase const c { "echo", { { kParamEcho, parameter } } };
            auto const out = RunFrames(c, s, frames, nullptr, fast);
            for (size_t i = 0; i < out.size(); ++i)
                for (size_t j = 0; j < still.size(); ++j)
                    if (out[i][j] != still[j]) {
                        ADD_FAILURE() << "parameter " << parameter << (fast ? ", vector form" : ", per pixel")
                                      << ", frame " << i << ", row " << j / stride << ", channel " << j % stride % 3
                                      << ": byte " << int(still[j]) << " became " << int(out[i][j]);
                        break;
                    }
        }
}

// The selective smoothing's vector form against the processor kernel's
// plain form (the fast path's border of the radius keeps the source, so the
// effect with the fast path off, which smooths the border too, is no
// reference for it).
TEST(NeighbourKernelForms, SelectiveSmoothingGivesThePlainKernelsBytes)
{
    ASSERT_TRUE(NeighbourKernelsRun(KernelVariant::Sse2));
    std::mt19937 random(74);
    for (Shape s : kShapes)
        for (int32_t radius : { 1, 2 })
            for (int32_t threshold : { 1, 4, 37, 255 }) {
                SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height) + ", radius "
                    + std::to_string(radius) + ", threshold " + std::to_string(threshold));
                if (s.width < 2 * radius + 1 || s.height < 2 * radius + 1)
                    continue;
                std::vector<uint8_t> const source = PictureBytes(s, 24, random);
                Layer from = NewLayer(s, 24, source);
                Layer plain = NewLayer(s, 24, source);
                Layer vector = NewLayer(s, 24, source);
                SelectiveSmooth24(from.get(), PackedDIBPixels(from.get()), plain.get(), PackedDIBPixels(plain.get()),
                    threshold, radius, KernelVariant::Plain);
                ASSERT_TRUE(SelectiveSmoothInterior(PackedDIBPixels(from.get()), PackedDIBPixels(vector.get()),
                    DIBRowStride(s.width, 24), s.width, s.height, threshold, radius, KernelVariant::Sse2));
                EXPECT_EQ(BytesOf(vector.get()), BytesOf(plain.get()));
            }
}

// "Blur" with its vector form against the float filter it stands for (the
// fast path off), on pictures of one and three channels with padded rows:
// widths and heights around the vector form's runs of 32 bytes and 16 sums
// and below the kernel's size (every row and column an edge), each kernel
// size and ring weight, and a 1080p photo. The pictures mix smooth ramps with
// noise, so some sums fall within the vector form's doubt of a tie between two
// bytes and take the filter's own chain.
TEST_F(NeighbourKernels, BlurGivesTheFloatFiltersBytesOnEverySize)
{
    ASSERT_TRUE(NeighbourKernelsRun(KernelVariant::Sse2));
    Shape const shapes[] = { { 1, 1 }, { 2, 9 }, { 5, 2 }, { 7, 7 }, { 8, 3 }, { 13, 11 }, { 14, 5 }, { 15, 8 },
        { 16, 16 }, { 17, 6 }, { 19, 13 }, { 22, 4 }, { 33, 21 }, { 38, 9 }, { 47, 30 }, { 64, 12 }, { 65, 17 },
        { 301, 23 }, { 1920, 1080 } };
    int32_t const values[] = { 0, -32768 + 24999, -32768 + 25000, -32768, 32767, -20000, 12345 };
    std::mt19937 random(1080);
    for (Shape s : shapes)
        for (int32_t channels : { 1, 3 })
            for (int32_t v : values) {
                if (s.width == 1920 && (channels == 1 || (v != 0 && v != 32767)))
                    continue; // the large picture for the bench's effect and the widest kernel
                SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height) + ", "
                    + std::to_string(channels) + " channels, value " + std::to_string(v));
                size_t const step = size_t(s.width * channels + 5);
                std::vector<uint8_t> bytes(step * size_t(s.height));
                for (int32_t y = 0; y < s.height; ++y)
                    for (int32_t i = 0; i < s.width * channels; ++i)
                        bytes[size_t(y) * step + size_t(i)] = uint8_t(
                            random() % 8 == 0 ? random() : std::clamp(i * 2 + y * 3 + int(random() % 9) - 4, 0, 255));
                std::vector<uint8_t> plainBytes = bytes, vectorBytes = bytes;
                cv::Mat plain(s.height, s.width, CV_8UC(channels), plainBytes.data(), step);
                cv::Mat vector(s.height, s.width, CV_8UC(channels), vectorBytes.data(), step);
                TheProcessorFeatures().sseEnabled = false;
                BlurKernelFilter(plain, v);
                TheProcessorFeatures().sseEnabled = true;
                BlurKernelFilter(vector, v);
                ASSERT_EQ(vectorBytes, plainBytes);
                if (s.width * s.height > 4 && v != -32768) { // -32768: the 3 x 3 kernel of its centre alone
                    EXPECT_NE(plainBytes, bytes) << "the blur changed nothing";
                }
            }
}

// The blur's vector sums against OpenCV's float filter, bit for bit, on
// pictures of one and three channels: the blur takes its vector form only
// where they agree, so a form that lost the agreement would show as a
// blur that never runs fast.
TEST(NeighbourKernelForms, BlurSumsAreTheFloatFiltersBitForBit)
{
    ASSERT_TRUE(NeighbourKernelsRun(KernelVariant::Sse2));
    std::mt19937 random(19);
    for (Shape s : kShapes)
        for (int32_t channels : { 1, 3 })
            for (int32_t n : { 3, 5, 7 }) {
                SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height) + ", " + std::to_string(channels)
                    + " channels, " + std::to_string(n) + " x " + std::to_string(n));
                cv::Mat picture(s.height, s.width, CV_8UC(channels)), floats, sums;
                for (int32_t y = 0; y < s.height; ++y)
                    for (int32_t i = 0; i < s.width * channels; ++i)
                        picture.ptr<uint8_t>(y)[i] = uint8_t(random());
                double const c = 0.3 / (n * n), d = (1 - (4 * n - 4) * c) / ((n - 2) * (n - 2));
                cv::Mat kernel(n, n, CV_64F, cv::Scalar(c));
                kernel(cv::Rect(1, 1, n - 2, n - 2)).setTo(d);
                std::vector<float> weights(size_t(n * n));
                for (int32_t i = 0; i < n * n; ++i)
                    weights[size_t(i)] = float(kernel.at<double>(i / n, i % n));
                picture.convertTo(floats, CV_32F);
                cv::filter2D(floats, sums, CV_32F, kernel, cv::Point(-1, -1), 0, cv::BORDER_CONSTANT);
                std::vector<float> mine(size_t(s.width) * s.height * channels);
                ASSERT_TRUE(BlurSums(picture.data, int64_t(picture.step), s.width, s.height, channels, weights.data(), n,
                    mine.data(), KernelVariant::Sse2));
                EXPECT_EQ(std::memcmp(mine.data(), sums.data, mine.size() * sizeof(float)), 0);
            }
}

} // namespace
} // namespace vistrel
