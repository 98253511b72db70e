#include "media/writers/mpeg/GoMotionExport.h"

#include "engine/core/ProgramSettings.h"
#include "imaging/ProcessorFeatures.h"
#include "media/helpers/TVNorm.h"
#include "media/writers/tests/WriterTestSupport.h"
#include "platform/testing/TestMain.h"
#include "media/readers/VideoConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace vistrel {
namespace {

using namespace vistrel::testing;

// A cached TV norm for one test, and a fresh parameter store.
class NormScope {
public:
    explicit NormScope(int32_t norm) : m_flags(Settings().Flags3)
    {
        Settings().Flags3 = norm == kTVNormNTSC ? kFlags3NTSC : kFlags3PAL;
        ResetStoredMpegParams();
    }
    ~NormScope() { Settings().Flags3 = m_flags; }

private:
    int32_t m_flags;
};

struct PresetCase {
    const char* name;
    int32_t norm;
    int32_t flag;
    const char* codec;
    int32_t width;
    int32_t height;
    double rate;
    const char* probeRate;
    uint32_t audioRate;
};
const PresetCase kPresets[] = {
    { "DvdPal", kTVNormPAL, kMpegFlagDvd, "mpeg2video", 720, 576, 25.0, "25/1", 48000 },
    { "SvcdNtsc", kTVNormNTSC, kMpegFlagSvcd, "mpeg2video", 480, 480, 29.97, "30000/1001", 44100 },
    { "VcdPal", kTVNormPAL, kMpegFlagVcd, "mpeg1video", 352, 288, 25.0, "25/1", 44100 },
};

class MpegPresets : public ::testing::TestWithParam<PresetCase> {};

// The render loop's road: configure, learn the formats, open with a YUY2
// frame format, then RGB frames (converted by the writer) and the sound
// blocks in the writer's own format.
TEST_P(MpegPresets, WriterMakesTheDiscFormatFfprobeReads)
{
    PresetCase const& c = GetParam();
    NormScope norm(c.norm);
    WriterPtr writer(CreateGoMotionExport());
    ASSERT_EQ(writer->Configure(nullptr, 0, 1, c.flag, nullptr), win::S_OK);
    ExportVideoInfo info;
    uint8_t audio[20] = {};
    ASSERT_EQ(writer->GetFormats(&info, audio, nullptr), win::S_OK);
    EXPECT_EQ(info.outputKind, 4);
    EXPECT_EQ(info.frameRect.right, c.width);
    EXPECT_EQ(info.frameRect.bottom, c.height);
    EXPECT_NEAR(info.framesPerSecond, c.rate, 1e-5);
    WAVEFORMATEX pcm;
    std::memcpy(&pcm, audio, sizeof pcm);
    EXPECT_EQ(pcm.nSamplesPerSec, c.audioRate);
    EXPECT_EQ(pcm.nChannels, 2);
    EXPECT_EQ(pcm.cbSize, 18);

    std::string const path = (ScratchFolder(c.name) / "out.mpg").string();
    win::BITMAPINFOHEADER yuy2 = RgbFrameFormat(c.width, c.height);
    yuy2.biBitCount = 16;
    yuy2.biCompression = kCompressionYuy2;
    yuy2.biSizeImage = static_cast<win::DWORD>(c.width * c.height * 2);
    auto const samplesPerFrame = static_cast<int64_t>(pcm.nSamplesPerSec / c.rate);
    ASSERT_EQ(writer->Open(path.c_str(), &yuy2, samplesPerFrame, &pcm, 0), win::S_OK);
    int64_t delivered = 0;
    for (int32_t k = 0; k < 30; ++k) {
        PackedDIB* frame = MakeMovingFrame(c.width, c.height, k);
        EXPECT_EQ(writer->WriteVideoFrame(4, k, frame, nullptr), win::S_OK);
        FreeFrameDIB(frame);
        auto const end = static_cast<int64_t>(std::llround((k + 1) * pcm.nSamplesPerSec / c.rate));
        std::vector<int16_t> const tone = MakeTone(delivered, static_cast<int32_t>(end - delivered),
                                                   static_cast<int32_t>(pcm.nSamplesPerSec));
        EXPECT_EQ(writer->WriteAudio(4, delivered, tone.data(), static_cast<int32_t>(end - delivered), nullptr),
                  win::S_OK);
        delivered = end;
    }
    ASSERT_EQ(writer->Close(), win::S_OK);

    std::string const video
        = ProbeStream(path, "v:0", "codec_name,width,height,r_frame_rate,bit_rate,nb_read_frames", true);
    EXPECT_EQ(ProbeValue(video, "codec_name"), c.codec) << video;
    EXPECT_EQ(ProbeValue(video, "width"), std::to_string(c.width));
    EXPECT_EQ(ProbeValue(video, "height"), std::to_string(c.height));
    EXPECT_EQ(ProbeValue(video, "r_frame_rate"), c.probeRate);
    EXPECT_EQ(ProbeValue(video, "nb_read_frames"), "30");
    if (c.flag == kMpegFlagVcd) {
        EXPECT_EQ(ProbeValue(video, "bit_rate"), "1150000");
    }
    std::string const sound = ProbeStream(path, "a:0", "codec_name,sample_rate,channels");
    EXPECT_EQ(ProbeValue(sound, "codec_name"), "mp2") << sound;
    EXPECT_EQ(ProbeValue(sound, "sample_rate"), std::to_string(c.audioRate));
    EXPECT_EQ(ProbeValue(sound, "channels"), "2");
}

INSTANTIATE_TEST_SUITE_P(GoMotionExport, MpegPresets, ::testing::ValuesIn(kPresets),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GoMotionExport, SvcdNtscParameters)
{
    NormScope norm(kTVNormNTSC);
    WriterPtr writer(CreateGoMotionExport());
    ASSERT_EQ(writer->Configure(nullptr, 0, 1, kMpegFlagSvcd, nullptr), win::S_OK);
    auto* mpeg = static_cast<GoMotionExport*>(writer.get());
    EXPECT_EQ(mpeg->Params().Get(16), 2520000);
    EXPECT_EQ(mpeg->Params().Get(8), 4);
    EXPECT_EQ(mpeg->Params().Get(12), 4);
    ExportSettingsBlob blob;
    std::vector<uint8_t> bytes(220);
    blob.data = bytes.data();
    blob.size = 220;
    ASSERT_EQ(writer->GetFormats(nullptr, nullptr, &blob), win::S_OK);
    int32_t word16 = 0;
    std::memcpy(&word16, bytes.data() + 16, 4);
    EXPECT_EQ(word16, 2520000);
}

// A second configuration with the DVD flag finds the DVD code stored and
// keeps what was changed in the store since.
TEST(GoMotionExport, SecondDvdConfigureKeepsTheStoredParameters)
{
    NormScope norm(kTVNormPAL);
    WriterPtr writer(CreateGoMotionExport());
    ASSERT_EQ(writer->Configure(nullptr, 0, 1, kMpegFlagDvd, nullptr), win::S_OK);
    MpegParams params;
    MpegAudioParams audio;
    GetParams(&params, &audio, MpegRegistryInfo {});
    EXPECT_EQ(params.Get(76), 7000000);
    params.Set(76, 5000000);
    SetParams(&params, &audio);
    ASSERT_EQ(writer->Configure(nullptr, 0, 1, kMpegFlagDvd, nullptr), win::S_OK);
    EXPECT_EQ(static_cast<GoMotionExport*>(writer.get())->Params().Get(76), 5000000);
}

TEST(GoMotionExport, RgbToYuy2Levels)
{
    // One pair of white and one of black pixels, rows bottom-up.
    uint8_t rgb[2 * 8] = {};
    std::memset(rgb, 255, 6); // bottom row white
    uint8_t yuy2[2 * 4] = {};
    Rgb24ToYuy2(rgb, yuy2, 2, 2);
    // Top output row is the black (top) source row.
    EXPECT_EQ(yuy2[0], 16);
    EXPECT_EQ(yuy2[1], 128);
    EXPECT_EQ(yuy2[3], 128);
    EXPECT_EQ(yuy2[4], 235);
    EXPECT_EQ(yuy2[6], 235);
    EXPECT_EQ(yuy2[5], 128);
}

// The studio-range formula in doubles: a pair's chroma from its summed blue
// or red against its summed luma (each luma less 16), rounded and clamped.
long StudioRangeChroma(int colourSum, int lumaSum, double weight)
{
    double const ySum = lumaSum * 255.0 / 219.0;
    double const c = 128 + weight * (colourSum - ySum) * 224.0 / 255.0 / 2.0;
    return std::clamp(std::lround(c), 16L, 240L);
}

constexpr double kUWeight = 0.5643, kVWeight = 0.7133;

int StudioRangeLuma(int b, int g, int r) { return (16829 * r + 33039 * g + 6416 * b + 32768) >> 16; }

// Every YUY2 pair of `yuy2` against the formula for the bottom-up `rgb`.
void ExpectStudioRangeYuy2(
    const std::vector<uint8_t>& rgb, const std::vector<uint8_t>& yuy2, int32_t width, int32_t height)
{
    int64_t const srcStride = DIBRowStride(width, 24), dstStride = DIBRowStride(width, 16);
    for (int32_t row = 0; row < height; ++row)
        for (int32_t x = 0; x + 1 < width; x += 2) {
            const uint8_t* p = rgb.data() + (height - 1 - row) * srcStride + 3 * x;
            int const y0 = StudioRangeLuma(p[0], p[1], p[2]);
            int const y1 = StudioRangeLuma(p[3], p[4], p[5]);
            const uint8_t* d = yuy2.data() + row * dstStride + 2 * x;
            long const u = StudioRangeChroma(p[0] + p[3], y0 + y1, kUWeight);
            long const v = StudioRangeChroma(p[2] + p[5], y0 + y1, kVWeight);
            ASSERT_EQ(d[0], y0 + 16) << "pixel " << x << " of row " << row;
            ASSERT_EQ(d[1], u) << "pixel " << x << " of row " << row;
            ASSERT_EQ(d[2], y1 + 16) << "pixel " << x << " of row " << row;
            ASSERT_EQ(d[3], v) << "pixel " << x << " of row " << row;
        }
}

// The user's fast-path option for one test.
class Yuy2FastPathScope {
public:
    explicit Yuy2FastPathScope(bool on) : m_saved(TheProcessorFeatures().sseEnabled)
    {
        SetFastPathOption(TheProcessorFeatures(), on);
    }
    ~Yuy2FastPathScope() { TheProcessorFeatures().sseEnabled = m_saved; }

private:
    uint8_t m_saved;
};

TEST(GoMotionExport, RgbToYuy2FollowsTheStudioRangeFormulaAtEveryWidth)
{
    std::mt19937 random(7);
    for (bool const fast : { true, false }) {
        Yuy2FastPathScope const option(fast);
        for (int32_t const width : { 1, 2, 3, 8, 10, 11, 12, 19, 26, 33, 720 }) {
            SCOPED_TRACE(::testing::Message() << "width " << width << (fast ? ", fast" : ", plain") << " path");
            int32_t const height = 3;
            int64_t const srcStride = DIBRowStride(width, 24), dstStride = DIBRowStride(width, 16);
            std::vector<uint8_t> rgb(size_t(srcStride * height));
            for (uint8_t& b : rgb)
                b = uint8_t(random() % 4 ? random() % 256 : (random() % 2 ? 255 : 0));
            std::vector<uint8_t> yuy2(size_t(dstStride * height), 0);
            Rgb24ToYuy2(rgb.data(), yuy2.data(), width, height);
            ExpectStudioRangeYuy2(rgb, yuy2, width, height);
            // A last odd pixel has no pair and is left alone.
            if (width % 2) {
                for (int32_t row = 0; row < height; ++row)
                    EXPECT_EQ(yuy2[size_t(row * dstStride + 2 * (width - 1))], 0);
            }
        }
    }
}

// Pairs that between them have every blue sum with every luma sum a pair
// can have beside it, and every red sum likewise: the chroma's rounding
// meets every case the formula can give.
TEST(GoMotionExport, RgbToYuy2ChromaFollowsTheFormulaForEveryPairSum)
{
    // For one channel (0 blue, 2 red) at each value: a pixel for every luma
    // it can have, by green and the third channel.
    auto const pixelsByLuma = [](int channel) {
        std::vector<std::vector<std::array<uint8_t, 3>>> byValue(256);
        for (int value = 0; value < 256; ++value) {
            std::vector<std::array<uint8_t, 3>>& pixels = byValue[size_t(value)];
            pixels.assign(220, { 0, 0, 0 });
            std::vector<bool> found(220, false);
            for (int other : { 0, 255 })
                for (int g = 0; g < 256; ++g) {
                    std::array<uint8_t, 3> px {};
                    px[size_t(channel)] = uint8_t(value);
                    px[1] = uint8_t(g);
                    px[size_t(2 - channel)] = uint8_t(other);
                    int const y = StudioRangeLuma(px[0], px[1], px[2]);
                    if (!found[size_t(y)])
                        found[size_t(y)] = true, pixels[size_t(y)] = px;
                }
            // Every luma from the least to the most is there.
            auto const first = std::find(found.begin(), found.end(), true);
            auto const last = std::find(first, found.end(), false);
            EXPECT_TRUE(std::find(last, found.end(), true) == found.end()) << value;
            pixels.erase(pixels.begin() + (last - found.begin()), pixels.end());
            pixels.erase(pixels.begin(), pixels.begin() + (first - found.begin()));
            pixels.shrink_to_fit();
            // The luma of pixels[i] is the least luma + i.
        }
        return byValue;
    };
    std::vector<uint8_t> pairs; // B G R B G R each
    size_t combinations = 0;
    for (int const channel : { 0, 2 }) {
        auto const byValue = pixelsByLuma(channel);
        auto const leastLuma = [&](int value) {
            std::array<uint8_t, 3> const& px = byValue[size_t(value)].front();
            return StudioRangeLuma(px[0], px[1], px[2]);
        };
        for (int sum = 0; sum <= 510; ++sum)
            for (int luma = 0; luma <= 438; ++luma)
                for (int a = std::max(0, sum - 255); a <= std::min(255, sum); ++a) {
                    int const b = sum - a;
                    int const aLeast = leastLuma(a), bLeast = leastLuma(b);
                    int const aCount = int(byValue[size_t(a)].size());
                    int const bCount = int(byValue[size_t(b)].size());
                    int const aLuma = std::clamp(luma - bLeast, aLeast, aLeast + aCount - 1);
                    int const bLuma = luma - aLuma;
                    if (bLuma < bLeast || bLuma >= bLeast + bCount)
                        continue;
                    for (const auto& px : { byValue[size_t(a)][size_t(aLuma - aLeast)],
                             byValue[size_t(b)][size_t(bLuma - bLeast)] })
                        pairs.insert(pairs.end(), px.begin(), px.end());
                    ++combinations;
                    break;
                }
    }
    // Most of the 511 x 439 combinations of each channel can be made.
    EXPECT_GT(combinations, size_t(2 * 150000));
    int32_t const width = 720;
    int32_t const height = int32_t((pairs.size() / 6 + width / 2 - 1) / (width / 2));
    std::vector<uint8_t> rgb(size_t(DIBRowStride(width, 24) * height), 0);
    std::copy(pairs.begin(), pairs.end(), rgb.begin());
    for (bool const fast : { true, false }) {
        SCOPED_TRACE(fast ? "fast path" : "plain path");
        Yuy2FastPathScope const option(fast);
        std::vector<uint8_t> yuy2(size_t(DIBRowStride(width, 16) * height), 0);
        Rgb24ToYuy2(rgb.data(), yuy2.data(), width, height);
        ExpectStudioRangeYuy2(rgb, yuy2, width, height);
    }
}

// The encoder codes the pictures handed to it where they lie and keeps each
// until it has coded it (B frames after the frame that follows them): every
// frame of a DVD film shows its own picture, none the next one's. Flat
// frames, each of its own grey, read back by ffmpeg.
TEST(GoMotionExport, EveryDvdFrameShowsItsOwnPicture)
{
    NormScope norm(kTVNormPAL);
    WriterPtr writer(CreateGoMotionExport());
    ASSERT_EQ(writer->Configure(nullptr, 0, 1, kMpegFlagDvd, nullptr), win::S_OK);
    int32_t const width = 720, height = 576, count = 30;
    std::string const path = (ScratchFolder("dvd-frames") / "out.mpg").string();
    win::BITMAPINFOHEADER yuy2 = RgbFrameFormat(width, height);
    yuy2.biBitCount = 16;
    yuy2.biCompression = kCompressionYuy2;
    yuy2.biSizeImage = static_cast<win::DWORD>(width * height * 2);
    ASSERT_EQ(writer->Open(path.c_str(), &yuy2, 1920, nullptr, 0), win::S_OK);
    auto const level = [](int32_t k) { return (k * 97) % 200 + 20; };
    for (int32_t k = 0; k < count; ++k) {
        PackedDIB* frame = MakeMovingFrame(width, height, 0);
        ASSERT_NE(frame, nullptr);
        std::memset(PackedDIBPixels(frame), level(k), size_t(DIBRowStride(width, 24) * height));
        EXPECT_EQ(writer->WriteVideoFrame(4, k, frame, nullptr), win::S_OK) << k;
        FreeFrameDIB(frame);
    }
    ASSERT_EQ(writer->Close(), win::S_OK);

    std::string planes;
    std::vector<std::string> const decode {
        "ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "yuv420p", "-"
    };
    ASSERT_EQ(testing::RunProgram(decode, &planes), 0);
    size_t const lumaBytes = size_t(width) * height, frameBytes = lumaBytes * 3 / 2;
    ASSERT_EQ(planes.size(), frameBytes * count);
    for (int32_t k = 0; k < count; ++k) {
        double sum = 0;
        for (size_t i = 0; i < lumaBytes; ++i)
            sum += uint8_t(planes[size_t(k) * frameBytes + i]);
        int const grey = level(k);
        EXPECT_NEAR(sum / double(lumaBytes), StudioRangeLuma(grey, grey, grey) + 16, 1.0) << "frame " << k;
    }
}

} // namespace
} // namespace vistrel
