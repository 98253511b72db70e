// How the AVI writer spends a quality over a slideshow: four photos, each
// panning while it is shown and cross-fading into the next, written by the
// writer at quality 75 and by ffmpeg at that quality's one quantiser for
// every frame. A fade's frames cost twice a photo's at one quantiser; the
// writer spends the bits on the photos, which are watched at rest, so at no
// more bits in all their frames come out closer to the source.

#include "media/writers/AVIExport.h"
#include "media/writers/AviCompressors.h"
#include "media/writers/VideoExportSettings.h"
#include "media/writers/tests/WriterTestSupport.h"
#include "media/tests/MediaFixtures.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vistrel {
namespace {

using namespace vistrel::testing;

constexpr int32_t kSlideWidth = 256;
constexpr int32_t kSlideHeight = 144;
constexpr int32_t kSlidePhotos = 4;
constexpr int32_t kSlideShown = 125; // frames a photo is shown, fades included
constexpr int32_t kSlideFade = 25;
constexpr int32_t kSlideFrames = kSlidePhotos * kSlideShown - (kSlidePhotos - 1) * kSlideFade;
constexpr double kSlidePan = 1.0; // pixels a frame
constexpr int32_t kSlidePhotoWidth = kSlideWidth + 128;

// A photo of grain over soft shapes, wide enough to pan across, as
// top-down BGR rows.
std::vector<uint8_t> GrainyPhoto(int photo)
{
    std::vector<uint8_t> rows(size_t(kSlidePhotoWidth) * kSlideHeight * 3);
    uint32_t seed = 12345u + 7919u * uint32_t(photo);
    for (int32_t y = 0; y < kSlideHeight; ++y)
        for (int32_t x = 0; x < kSlidePhotoWidth; ++x)
            for (int c = 0; c < 3; ++c) {
                double const shape = 80 * std::sin(x * (0.09 + 0.03 * photo) + c) * std::cos(y * (0.11 - 0.02 * photo))
                    + 40 * std::sin((x - y) * 0.23 + 2 * c + photo);
                seed = seed * 1103515245u + 12345u;
                int const grain = int((seed >> 16) % 9) - 4;
                rows[(size_t(y) * kSlidePhotoWidth + size_t(x)) * 3 + size_t(c)]
                    = static_cast<uint8_t>(std::clamp(int(std::lround(128 + shape)) + grain, 0, 255));
            }
    return rows;
}

// The first frame of photo `p`; each fades in over the last frames of the
// one before.
int32_t PhotoStart(int32_t p) { return p * (kSlideShown - kSlideFade); }

// How much of frame `k` photo `p` makes.
double PhotoShare(int32_t p, int32_t k)
{
    int32_t const on = k - PhotoStart(p);
    if (on < 0 || on >= kSlideShown)
        return 0;
    if (p > 0 && on < kSlideFade)
        return double(on + 1) / (kSlideFade + 1);
    if (p + 1 < kSlidePhotos && on >= kSlideShown - kSlideFade)
        return 1 - double(on - (kSlideShown - kSlideFade) + 1) / (kSlideFade + 1);
    return 1;
}

// Frame `k` of the slideshow as top-down BGR rows: each photo pans by a
// fraction of a pixel a frame while it is shown.
std::vector<uint8_t> SlideFrame(const std::vector<std::vector<uint8_t>>& photos, int32_t k)
{
    std::vector<double> sum(size_t(kSlideWidth) * kSlideHeight * 3, 0.0);
    for (int32_t p = 0; p < kSlidePhotos; ++p) {
        double const share = PhotoShare(p, k);
        if (share <= 0)
            continue;
        double const offset = kSlidePan * (k - PhotoStart(p));
        int32_t const whole = int32_t(offset);
        double const part = offset - whole;
        const std::vector<uint8_t>& photo = photos[size_t(p)];
        for (int32_t y = 0; y < kSlideHeight; ++y)
            for (int32_t x = 0; x < kSlideWidth; ++x)
                for (int c = 0; c < 3; ++c) {
                    size_t const from = (size_t(y) * kSlidePhotoWidth + size_t(x + whole)) * 3 + size_t(c);
                    double const v = photo[from] * (1 - part) + photo[from + 3] * part;
                    sum[(size_t(y) * kSlideWidth + size_t(x)) * 3 + size_t(c)] += share * v;
                }
    }
    std::vector<uint8_t> frame(sum.size());
    for (size_t i = 0; i < sum.size(); ++i)
        frame[i] = static_cast<uint8_t>(std::clamp(std::lround(sum[i]), 0L, 255L));
    return frame;
}

// The top-down rows as a bottom-up 24-bit frame of the writer's input.
PackedDIB* SlideDib(const std::vector<uint8_t>& rows)
{
    PackedDIB* dib = AllocClearedFrameDIB(kSlideWidth, kSlideHeight, 24);
    uint8_t* bits = PackedDIBPixels(dib);
    int64_t const stride = DIBRowStride(kSlideWidth, 24);
    for (int32_t y = 0; y < kSlideHeight; ++y)
        std::copy_n(rows.data() + size_t(y) * kSlideWidth * 3, size_t(kSlideWidth) * 3,
                    bits + (kSlideHeight - 1 - y) * stride);
    return dib;
}

// The luma planes of every frame of a film (or of raw BGR frames), as the
// encoders' input format holds them.
std::vector<std::vector<uint8_t>> LumaPlanes(const QStringList& input)
{
    QStringList arguments { "-v", "error" };
    arguments << input << "-f" << "rawvideo" << "-pix_fmt" << "yuv420p" << "-";
    std::string const raw = RunTool("ffmpeg", arguments);
    size_t const luma = size_t(kSlideWidth) * kSlideHeight;
    std::vector<std::vector<uint8_t>> planes;
    for (size_t at = 0; at + luma * 3 / 2 <= raw.size(); at += luma * 3 / 2)
        planes.emplace_back(raw.begin() + std::ptrdiff_t(at), raw.begin() + std::ptrdiff_t(at + luma));
    return planes;
}

double PsnrY(const std::vector<uint8_t>& shown, const std::vector<uint8_t>& source)
{
    double sum = 0;
    for (size_t i = 0; i < shown.size(); ++i)
        sum += (double(shown[i]) - source[i]) * (double(shown[i]) - source[i]);
    return 10 * std::log10(255.0 * 255.0 / std::max(sum / double(shown.size()), 1e-10));
}

// The sizes of a film's video packets, in the order of its frames.
std::vector<int64_t> SlidePacketSizes(const std::string& path)
{
    std::istringstream sizes(RunTool("ffprobe", { "-v", "error", "-select_streams", "v:0", "-show_entries",
                                                  "packet=size", "-of", "csv=p=0", QString::fromStdString(path) }));
    std::vector<int64_t> out;
    int64_t n = 0;
    while (sizes >> n)
        out.push_back(n);
    return out;
}

// The video bit rate of a film: its video packets' bytes over its length.
int64_t SlideBitRate(const std::string& path)
{
    int64_t bytes = 0;
    for (int64_t n : SlidePacketSizes(path))
        bytes += n;
    return bytes * 8 * 25 / kSlideFrames;
}

TEST(AviQuality, PhotosBetweenFadesComeOutFinerThanOneQuantiserGivesAtNoMoreBits)
{
    std::filesystem::path const folder = ScratchFolder("quality");
    std::string const ours = (folder / "ours.avi").string();
    std::string const theirs = (folder / "ffmpeg.avi").string();
    std::string const source = (folder / "source.bgr").string();
    std::vector<std::vector<uint8_t>> photos;
    for (int32_t p = 0; p < kSlidePhotos; ++p)
        photos.push_back(GrainyPhoto(p));

    // The writer as an export runs it: the settings blob at quality 75, no
    // key-frame interval, the frames in order.
    VideoExportSettings settings;
    settings.width = kSlideWidth;
    settings.height = kSlideHeight;
    settings.framesPerSecond = 25.0;
    settings.quality = 75;
    uint8_t bytes[kVideoExportSettingsBytes];
    EncodeVideoExportSettings(settings, bytes);
    ExportSettingsBlob blob { bytes, kVideoExportSettingsBytes };
    WriterPtr writer(CreateAviExporter());
    ASSERT_EQ(writer->Configure(nullptr, 0, 1, 0, &blob), win::S_OK);
    WAVEFORMATEX const pcm = PcmFormat(44100, 2);
    ASSERT_EQ(writer->SetAudioFormat(&pcm, 0), win::S_OK);
    win::BITMAPINFOHEADER const format = RgbFrameFormat(kSlideWidth, kSlideHeight);
    ASSERT_EQ(writer->Open(ours.c_str(), &format, 1764, nullptr, 0), win::S_OK);
    {
        std::ofstream raw(source, std::ios::binary);
        for (int32_t k = 0; k < kSlideFrames; ++k) {
            std::vector<uint8_t> const rows = SlideFrame(photos, k);
            raw.write(reinterpret_cast<const char*>(rows.data()), std::streamsize(rows.size()));
            PackedDIB* frame = SlideDib(rows);
            ASSERT_EQ(writer->WriteVideoFrame(4, k, frame, nullptr), win::S_OK) << k;
            FreeFrameDIB(frame);
        }
    }
    ASSERT_EQ(writer->Close(), win::S_OK);

    // ffmpeg with the same codec at the quality's quantiser, one key frame
    // per 600 frames and no B-frames, as the writer.
    QStringList const rawInput { "-f", "rawvideo", "-pix_fmt", "bgr24", "-s",
                                 QString("%1x%2").arg(kSlideWidth).arg(kSlideHeight), "-r", "25", "-i",
                                 QString::fromStdString(source) };
    QString const quantiser = QString::number(QualityToQuantiser(settings.quality * 100));
    ASSERT_FALSE(RunTool("ffmpeg", QStringList { "-v", "error", "-y" } + rawInput
                                       + QStringList { "-c:v", "mpeg4", "-vtag", "FMP4", "-q:v", quantiser, "-g", "600",
                                                       "-bf", "0", QString::fromStdString(theirs) })
                         .empty());
    std::vector<std::vector<uint8_t>> const reference = LumaPlanes(rawInput);
    std::vector<std::vector<uint8_t>> const shownOurs = LumaPlanes({ "-i", QString::fromStdString(ours) });
    std::vector<std::vector<uint8_t>> const shownTheirs = LumaPlanes({ "-i", QString::fromStdString(theirs) });
    ASSERT_EQ(reference.size(), size_t(kSlideFrames));
    ASSERT_EQ(shownOurs.size(), size_t(kSlideFrames));
    ASSERT_EQ(shownTheirs.size(), size_t(kSlideFrames));
    // No more bits than the one quantiser spends (the key frames, a little
    // finer, and the lag of the complexity take a few percent).
    int64_t const ourRate = SlideBitRate(ours);
    int64_t const theirRate = SlideBitRate(theirs);
    EXPECT_LE(double(ourRate), 1.06 * double(theirRate)) << ourRate << " against " << theirRate << " bit/s";

    // The middles of the photos after the first.
    double psnrOurs = 0, psnrTheirs = 0;
    for (int32_t p = 1; p < kSlidePhotos; ++p) {
        size_t const k = size_t(PhotoStart(p) + kSlideShown / 2);
        psnrOurs += PsnrY(shownOurs[k], reference[k]) / (kSlidePhotos - 1);
        psnrTheirs += PsnrY(shownTheirs[k], reference[k]) / (kSlidePhotos - 1);
    }
    // A photo's frames, all alike, keep about one quantiser: a frame coded
    // finely makes the next cheap to predict, which must not swing the
    // quantisers from frame to frame (every other frame coarse).
    std::vector<int64_t> const packets = SlidePacketSizes(ours);
    ASSERT_EQ(packets.size(), size_t(kSlideFrames));
    for (int32_t p = 1; p < kSlidePhotos; ++p) {
        double even = 0, odd = 0;
        for (int32_t k = PhotoStart(p) + kSlideFade + 10; k < PhotoStart(p) + kSlideShown - kSlideFade; ++k)
            (k % 2 ? odd : even) += double(packets[size_t(k)]);
        EXPECT_LE(std::max(even, odd), 1.25 * std::min(even, odd)) << "photo " << p;
    }
    EXPECT_GE(psnrOurs, psnrTheirs + 0.2) << "Vistrel " << psnrOurs << " dB at " << ourRate << " bit/s, ffmpeg at q"
                                          << quantiser.toStdString() << " " << psnrTheirs << " dB at " << theirRate
                                          << " bit/s";
}

} // namespace
} // namespace vistrel
