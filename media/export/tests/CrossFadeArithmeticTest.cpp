// The cross-fade between two photos, as the preview composes it (with the
// processor's fast kernels and without) and as the export writes it: one
// arithmetic, the same bytes on every path, and each byte within a level
// and a half of the two photos mixed by the fade's share, A x (1 - t) +
// B x t, with no bias beyond the rounding of the two faded pictures (at
// most half a level, at the shares where both round a half up). The
// photos are read by Qt from ImageMagick's files and the mix is computed
// here in floating point; a mix that drops fractions (which darkens a fade
// of white into white by a level or two) is a level low on average and
// fails.

#include "media/export/tests/ExportFixture.h"

#include "imaging/ProcessorFeatures.h"
#include "video/FrameRenderer.h"
#include "video/GraphicBuffers.h"

#include <QImage>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace vistrel::testing {
namespace {

constexpr int32_t kFadeWidth = 320;
constexpr int32_t kFadeHeight = 240;
constexpr int32_t kSamplesPerFrame = 1764; // 25 frames a second at 44.1 kHz
constexpr int32_t kOverlap = 12 * kSamplesPerFrame;

// A frame's bytes top row first, blue, green, red.
using FadeBytes = std::vector<uint8_t>;

FadeBytes FadePhotoBytes(const std::string& path)
{
    QImage const image = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB888);
    FadeBytes bytes;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QRgb const p = image.pixel(x, y);
            bytes.insert(bytes.end(), { uint8_t(qBlue(p)), uint8_t(qGreen(p)), uint8_t(qRed(p)) });
        }
    return bytes;
}

// A bottom-up 24-bit picture's bytes, top row first.
FadeBytes UprightFadeBytes(const uint8_t* pixels, int32_t width, int32_t height)
{
    size_t const stride = size_t(DIBRowStride(width, 24));
    FadeBytes bytes;
    for (int32_t row = height - 1; row >= 0; --row)
        bytes.insert(bytes.end(), pixels + size_t(row) * stride, pixels + size_t(row) * stride + 3 * size_t(width));
    return bytes;
}

struct FadeMixError {
    double mean = 0; // rendered less the exact mix, over every byte
    double largest = 0;
};

FadeMixError AgainstExactMix(const FadeBytes& rendered, const FadeBytes& a, const FadeBytes& b, double t)
{
    FadeMixError e;
    if (rendered.size() != a.size() || a.size() != b.size() || a.empty()) {
        e.largest = 1e9;
        return e;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        double const d = rendered[i] - (a[i] * (1 - t) + b[i] * t);
        e.mean += d;
        e.largest = std::max(e.largest, std::abs(d));
    }
    e.mean /= double(a.size());
    return e;
}

class CrossFadeArithmetic : public ExportTest {
protected:
    void TearDown() override
    {
        TheProcessorFeatures().sseEnabled = m_sse;
        ExportTest::TearDown();
    }

    bool m_sse = TheProcessorFeatures().sseEnabled;
};

TEST_F(CrossFadeArithmetic, EveryFrameOfTheFadeIsTheRoundedMixInPreviewFastPathsAndExport)
{
    // A [0, 24 frames) fades into B [12 frames, 36 frames): the fade takes
    // frames 12 to 23, B's share (time - 12 frames) / 12 frames.
    int32_t const length = 3 * kOverlap;
    MakeTone(length, 2);
    Picture(0, "gradient:#f0e0c8-#103050", kFadeWidth, kFadeHeight, 0, 2 * kOverlap);
    Picture(1, "plasma:white-gray70", kFadeWidth, kFadeHeight, kOverlap, length);
    // The fades the arranger gives a cross-fading pair.
    std::vector<PlayListEntry*> slides;
    for (ListNode* n = FirstNode(&slideshow->Track(1)->playList); n; n = NextNode(n))
        slides.push_back(AsEntry(n));
    ASSERT_EQ(slides.size(), 2u);
    slides[0]->fadeOut = kOverlap;
    slides[1]->fadeIn = kOverlap;
    FadeBytes const a = FadePhotoBytes(PathOf("pic0.png"));
    FadeBytes const b = FadePhotoBytes(PathOf("pic1.png"));
    ASSERT_EQ(a.size(), size_t(3 * kFadeWidth * kFadeHeight));

    // The preview, with the fast kernels and with the plain ones.
    CGraphicBuffers buffers;
    buffers.Resize(kFadeWidth, kFadeHeight);
    std::vector<FadeBytes> previews[2];
    for (bool fast : { true, false }) {
        TheProcessorFeatures().sseEnabled = fast;
        for (int frame = 13; frame < 24; ++frame) {
            SCOPED_TRACE(::testing::Message() << (fast ? "fast" : "plain") << " preview frame " << frame);
            PackedDIB* composed = ComposeFrame(slideshow->Project(), frame * kSamplesPerFrame, nullptr,
                { 0, 0, kFadeWidth, kFadeHeight }, buffers.Buffers(), nullptr);
            ASSERT_NE(composed, nullptr);
            double const t = double(frame * kSamplesPerFrame - kOverlap) / kOverlap;
            previews[fast].push_back(UprightFadeBytes(PackedDIBPixels(composed), kFadeWidth, kFadeHeight));
            FadeMixError const e = AgainstExactMix(previews[fast].back(), a, b, t);
            EXPECT_LE(std::abs(e.mean), 0.55) << "share " << t;
            EXPECT_LE(e.largest, 1.5) << "share " << t;
        }
    }

    ASSERT_EQ(previews[0].size(), 11u);
    ASSERT_EQ(previews[1].size(), 11u);

    // The export, its frames composed on the pool's threads.
    TheProcessorFeatures().sseEnabled = m_sse;
    std::vector<std::vector<uint8_t>> const frames = ExportBitmaps(2, "fade");
    ASSERT_EQ(frames.size(), size_t(36));
    for (int frame = 13; frame < 24; ++frame) {
        SCOPED_TRACE(::testing::Message() << "exported frame " << frame);
        ASSERT_EQ(frames[size_t(frame)].size(), 54u + 3 * kFadeWidth * kFadeHeight);
        double const t = double(frame * kSamplesPerFrame - kOverlap) / kOverlap;
        FadeBytes const exported = UprightFadeBytes(frames[size_t(frame)].data() + 54, kFadeWidth, kFadeHeight);
        EXPECT_TRUE(exported == previews[1][size_t(frame - 13)]) << "the export's bytes are the fast preview's";
        EXPECT_TRUE(exported == previews[0][size_t(frame - 13)]) << "the export's bytes are the plain preview's";
        FadeMixError const e = AgainstExactMix(exported, a, b, t);
        EXPECT_LE(std::abs(e.mean), 0.55) << "share " << t;
        EXPECT_LE(e.largest, 1.5) << "share " << t;
    }
}

} // namespace
} // namespace vistrel::testing
