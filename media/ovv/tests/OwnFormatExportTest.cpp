// A three-second slideshow exported to the own video format through the
// export driver: an outside reader in Python walks the file and djpeg
// decodes every frame at the exported size; the frame table has one entry
// more than the frames and never falls; the sound file beside it is what
// soxi reads (44100 Hz, 2 channels, 16 bits, the mixed length) with a
// "fact" chunk; the HD project beside it names the video.

#include "media/export/tests/ExportFixture.h"
#include "platform/testing/TestPaths.h"

#include "media/export/ExportDriver.h"
#include "media/ovv/JpegVideoExport.h"
#include "media/ovv/OvvChunks.h"
#include "engine/testing/SampleStoreFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

namespace vistrel::testing {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kThreeSeconds = 3 * 44100;

// The own-format header the settings would give: 160 x 120 at 25 frames
// per second, quality 80.
ExportSettingsBlob* OwnFormatSettings()
{
    OvvHeader header;
    header.width = 160;
    header.height = 120;
    header.framesPerSecond = 25.0;
    header.quality = 80;
    auto* blob = new ExportSettingsBlob;
    auto* bytes = new uint8_t[kOvvHeaderRecordBytes];
    StoreOvvHeader(header, bytes);
    blob->data = bytes;
    blob->size = int32_t(kOvvHeaderRecordBytes);
    return blob;
}

std::string Soxi(const std::string& option, const std::string& path)
{
    std::string out;
    RunProgram({ "soxi", option, path }, &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

bool Holds(const std::vector<uint8_t>& bytes, const std::string& text)
{
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

class OwnFormatExport : public ExportTest {};

TEST_F(OwnFormatExport, ThreeSecondsReadBackByOutsideReaders)
{
    ASSERT_TRUE(HaveProgram("djpeg") && HaveProgram("soxi")) << "libjpeg-turbo-progs and sox: scripts/setup";
    MakeShow(kThreeSeconds);
    fs::path const out = dir / "film";
    fs::create_directory(out);
    char name[kExportFileNameBytes] = {};
    std::strncpy(name, (out / "x").c_str(), sizeof name - 1);
    ASSERT_EQ(ExportSlideshow(slideshow->Project(), &CreateJpegVideoExporter, 2279, ".ovv", ".WAV", 1, 0, nullptr,
                  &OwnFormatSettings, name, 1, 0, nullptr),
        0);
    std::string const video = (out / "x.ovv").string();
    ASSERT_TRUE(fs::exists(video));

    fs::create_directory(dir / "frames");
    std::string walked;
    ASSERT_EQ(RunProgram({ "python3", std::string(VISTREL_SOURCE_DIR) + "/media/ovv/tests/ovv_walk.py", video,
                  (dir / "frames").string() },
                  &walked),
        0)
        << walked;
    EXPECT_EQ(walked, "chunks=75 slots=75\n") << "3 s at 25 frames per second, no repeats";
    for (int i = 0; i < 75; ++i) {
        char frame[32];
        std::snprintf(frame, sizeof frame, "frame%04d.jpg", i);
        std::string ppm;
        ASSERT_EQ(RunProgram({ "djpeg", "-pnm", (dir / "frames" / frame).string() }, &ppm), 0) << frame;
        EXPECT_EQ(ppm.substr(0, 11), "P6\n160 120\n") << frame;
    }

    std::string const wave = (out / "x.WAV").string();
    EXPECT_EQ(Soxi("-r", wave), "44100");
    EXPECT_EQ(Soxi("-c", wave), "2");
    EXPECT_EQ(Soxi("-b", wave), "16");
    EXPECT_EQ(Soxi("-s", wave), std::to_string(kThreeSeconds)) << "the mixed length";
    EXPECT_TRUE(Holds(ReadBytes(wave), "fact"));

    std::vector<uint8_t> const project = ReadBytes((out / "x.HDP").string());
    EXPECT_TRUE(Holds(project, "HOVN"));
    EXPECT_TRUE(Holds(project, video + '\0')) << "the HD project names the placed video, not the staged one";

    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(out))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    // x.H0 is the sound's overview, which the HD project keeps beside it.
    EXPECT_EQ(left, (std::vector<std::string> { "x.H0", "x.HDP", "x.WAV", "x.ovv" })) << "no temporary file stays";
}

} // namespace
} // namespace vistrel::testing
