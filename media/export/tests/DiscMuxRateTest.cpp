// Disc films multiplexed at their disc's own rate: a slideshow of large
// detailed photos, each zoomed into over its second, exported to a PAL DVD,
// SVCD and VCD. Every pack header of the file carries the disc's mux rate,
// libavformat's multiplexer never reports that the player's buffer would
// run dry, and dvdauthor takes the DVD film without a warning.

#include "media/export/tests/ExportFixture.h"

#include "engine/core/ProgramSettings.h"
#include "media/export/ExportDriver.h"
#include "media/helpers/TVNorm.h"
#include "media/writers/mpeg/GoMotionExport.h"
#include "media/writers/mpeg/MpegParams.h"
#include "video/VideoFields.h"

extern "C" {
#include <libavutil/log.h>
}

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>
#include <algorithm>
#include <string>

namespace vistrel::testing {
namespace {

// What libavformat and libavcodec log while a film is written.
std::mutex s_muxLogLock;
std::string s_muxLog;
std::atomic<int> s_underflows { 0 };

void KeepMuxLog(void*, int level, const char* format, va_list args)
{
    if (level > AV_LOG_WARNING)
        return;
    char line[1024];
    std::vsnprintf(line, sizeof line, format, args);
    if (std::strstr(line, "buffer underflow"))
        ++s_underflows;
    std::lock_guard lock(s_muxLogLock);
    if (s_muxLog.size() < 4096)
        s_muxLog += line;
}

struct MuxRateCase {
    const char* name;
    int32_t flag;
    int packSize; // bytes from one pack header to the next
    int64_t muxRate; // bit/s, as the pack headers give it
    double videoPeak; // the disc's highest video rate, bit/s
    double videoBuffer; // its video decoder's buffer, bits
};

const MuxRateCase kMuxRates[] = {
    { "Dvd", kMpegFlagDvd, 2048, 10080000, 9800000, 224 * 1024 * 8 },
    { "Svcd", kMpegFlagSvcd, 2324, 2788800, 2600000, 224 * 1024 * 8 },
    { "Vcd", kMpegFlagVcd, 2324, 1411200, 1151929, 40 * 1024 * 8 },
};

// The mux rate of every pack header at the start of each `packSize` bytes:
// MPEG-2 packs (22 bits after the SCR) and MPEG-1 packs (22 bits after the
// SCR's 5 bytes), in bit/s; -1 for a pack that does not start a slot.
std::set<int64_t> PackMuxRates(const std::vector<uint8_t>& file, int packSize)
{
    std::set<int64_t> rates;
    for (size_t at = 0; at + 16 <= file.size(); at += size_t(packSize)) {
        const uint8_t* p = file.data() + at;
        if (p[0] != 0 || p[1] != 0 || p[2] != 1 || p[3] != 0xBA) {
            rates.insert(-1);
            continue;
        }
        int64_t units = 0;
        if ((p[4] & 0xC0) == 0x40) // MPEG-2
            units = (int64_t(p[10]) << 14) | (int64_t(p[11]) << 6) | (p[12] >> 2);
        else // MPEG-1
            units = (int64_t(p[9] & 0x7F) << 15) | (int64_t(p[10]) << 7) | (p[11] >> 1);
        rates.insert(units * 50 * 8);
    }
    return rates;
}

class DiscMuxRate : public ExportTest, public ::testing::WithParamInterface<MuxRateCase> {
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        m_flags = Settings().Flags3;
        Settings().Flags3 = kFlags3PAL;
        ResetStoredMpegParams();
        s_underflows = 0;
        s_muxLog.clear();
        av_log_set_callback(&KeepMuxLog);
    }
    void TearDown() override
    {
        av_log_set_callback(&av_log_default_callback);
        Settings().Flags3 = m_flags;
        ResetStoredMpegParams();
        ExportTest::TearDown();
    }

private:
    int32_t m_flags = 0;
};

TEST_P(DiscMuxRate, PacksCarryTheDiscsRateAndTheBufferNeverRunsDry)
{
    MuxRateCase const& c = GetParam();
    // Ten seconds of photos, each panned across while it is zoomed into
    // from its whole to about 1.6 times: fine noise, where every frame is
    // new to the encoder, and now and then a smooth gradient, after which
    // the encoder has bits to spare.
    int32_t const second = 44100;
    int32_t const photos = 10;
    MakeTone(photos * second, 2);
    for (int k = 0; k < photos; ++k) {
        std::string const source = PathOf("noise" + std::to_string(k) + ".png");
        if (k % 3 == 2)
            ASSERT_EQ(RunProgram({ "convert", "-size", "2400x1600", "gradient:gray20-gray60", source }), 0);
        else
            ASSERT_EQ(RunProgram({ "convert", "-size", "2400x1600", "-seed", std::to_string(k + 1), "plasma:",
                          "-attenuate", "0.6", "+noise", "Gaussian", source }),
                0);
        Picture(k, source, 2400, 1600, k * second, (k + 1) * second);
        PlayListEntry* shown = nullptr;
        for (ListNode* n = FirstNode(&slideshow->Track(1)->playList); n; n = NextNode(n))
            shown = AsEntry(n);
        ASSERT_NE(shown, nullptr);
        LineCurve(shown, kParamZoom, 0, 20000);
        LineCurve(shown, kParamXPos, -12000, 12000);
    }

    std::string const film = PathOf("show.mpg");
    char name[kExportFileNameBytes] = {};
    std::strncpy(name, film.c_str(), sizeof name - 1);
    ASSERT_EQ(ExportSlideshow(slideshow->Project(), &CreateGoMotionExport, 0, ".mpg", ".mp2", 1, c.flag, nullptr,
                  nullptr, name, 0, 0, nullptr),
        0);
    ASSERT_TRUE(std::filesystem::exists(film));
    EXPECT_EQ(s_underflows.load(), 0) << s_muxLog;

    std::set<int64_t> const rates = PackMuxRates(ReadBytes(film), c.packSize);
    EXPECT_EQ(rates, (std::set<int64_t> { c.muxRate })) << "the pack headers' mux rates (-1: no pack there)";

    // The video keeps to its disc's peak rate and decoder buffer: over any
    // run of pictures it brings no more bits than the peak rate delivers
    // in their time, plus one full buffer.
    std::string packets;
    ASSERT_EQ(RunProgram({ "ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=dts_time,size",
                  "-of", "csv=p=0", film },
                  &packets),
        0);
    std::vector<std::pair<double, int64_t>> pictures;
    std::istringstream lines(packets);
    std::string line;
    while (std::getline(lines, line)) {
        double time = 0;
        long long size = 0;
        if (std::sscanf(line.c_str(), "%lf,%lld", &time, &size) == 2)
            pictures.emplace_back(time, size * 8);
    }
    ASSERT_GT(pictures.size(), 100u);
    double worst = 0;
    for (size_t i = 0; i < pictures.size(); ++i) {
        int64_t bits = 0;
        for (size_t j = i; j < pictures.size(); ++j) {
            bits += pictures[j].second;
            double const allowed = c.videoPeak * (pictures[j].first - pictures[i].first + 0.04) + c.videoBuffer;
            worst = std::max(worst, bits / allowed);
        }
    }
    EXPECT_LE(worst, 1.0) << "the video's bits over what its peak rate and buffer allow";

    if (c.flag == kMpegFlagDvd) {
        std::string said;
        std::filesystem::path const disc = dir / "disc";
        EXPECT_EQ(RunProgram({ "sh", "-c", "VIDEO_FORMAT=PAL dvdauthor -o \"$1\" -t \"$2\" 2>&1", "sh",
                      disc.string(), film },
                      &said),
            0)
            << said;
        EXPECT_EQ(said.find("WARN"), std::string::npos) << said;
        EXPECT_EQ(said.find("ERR"), std::string::npos) << said;
    }
}

INSTANTIATE_TEST_SUITE_P(ExportDriver, DiscMuxRate, ::testing::ValuesIn(kMuxRates),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vistrel::testing
