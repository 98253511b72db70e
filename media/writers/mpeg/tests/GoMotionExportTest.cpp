#include "media/writers/mpeg/GoMotionExport.h"

#include "engine/core/ProgramSettings.h"
#include "media/helpers/TVNorm.h"
#include "media/writers/tests/WriterTestSupport.h"
#include "media/readers/VideoConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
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

TEST(GoMotionExport, RgbToYuy2FollowsTheStudioRangeFormulaAtEveryWidth)
{
    std::mt19937 random(7);
    for (int32_t const width : { 2, 3, 8, 10, 11, 12, 19, 26, 33, 720 }) {
        SCOPED_TRACE(width);
        int32_t const height = 3;
        int64_t const srcStride = DIBRowStride(width, 24), dstStride = DIBRowStride(width, 16);
        std::vector<uint8_t> rgb(size_t(srcStride * height));
        for (uint8_t& b : rgb)
            b = uint8_t(random() % 4 ? random() % 256 : (random() % 2 ? 255 : 0));
        std::vector<uint8_t> yuy2(size_t(dstStride * height), 0);
        Rgb24ToYuy2(rgb.data(), yuy2.data(), width, height);
        for (int32_t row = 0; row < height; ++row)
            for (int32_t x = 0; x + 1 < width; x += 2) {
                const uint8_t* p = rgb.data() + (height - 1 - row) * srcStride + 3 * x;
                int const y0 = ((16829 * p[2] + 33039 * p[1] + 6416 * p[0] + 32768) >> 16) + 16;
                int const y1 = ((16829 * p[5] + 33039 * p[4] + 6416 * p[3] + 32768) >> 16) + 16;
                double const ySum = (y0 - 16 + y1 - 16) * 255.0 / 219.0;
                double const u = 128 + 0.5643 * ((p[0] + p[3]) - ySum) * 224.0 / 255.0 / 2.0;
                double const v = 128 + 0.7133 * ((p[2] + p[5]) - ySum) * 224.0 / 255.0 / 2.0;
                const uint8_t* d = yuy2.data() + row * dstStride + 2 * x;
                ASSERT_EQ(d[0], y0) << "pixel " << x << " of row " << row;
                ASSERT_EQ(d[1], std::clamp(std::lround(u), 16L, 240L)) << "pixel " << x << " of row " << row;
                ASSERT_EQ(d[2], y1) << "pixel " << x << " of row " << row;
                ASSERT_EQ(d[3], std::clamp(std::lround(v), 16L, 240L)) << "pixel " << x << " of row " << row;
            }
    }
}

} // namespace
} // namespace vistrel
