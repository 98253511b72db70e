// A streaming file of a slideshow through the render loop: the silent
// Windows Media writer gets the mixed sound and the composed frames of the
// whole arrangement; a cancelled export leaves an earlier file of the same
// name as it was and nothing beside it.

#include "media/export/tests/ExportFixture.h"

#include "editing/ArrangementQueries.h"
#include "media/export/ExportWriterSlot.h"
#include "media/writers/tests/WriterTestSupport.h"
#include "media/writers/wm/WMVExport.h"
#include "media/writers/wm/WebStreamExport.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vistrel::testing {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kShowSamples = 88200; // two seconds

// Says "stop" once the render loop asked `after` times.
class CancelAfter final : public UserInterfaceCallbackBase {
public:
    explicit CancelAfter(int after)
        : m_after(after)
    {
    }
    win::HRESULT SetStatusText(const char*, int32_t) override { return 0; }
    win::HRESULT BeginProgress(const char*, int32_t, int32_t) override { return 0; }
    win::HRESULT SetProgress(int32_t) override { return 0; }
    win::HRESULT EndProgress() override { return 0; }
    win::HRESULT IsCancelled() override { return ++asked > m_after ? 1 : 0; }
    win::HRESULT ShowMessage(const char*, int32_t) override { return 0; }
    int asked = 0;

private:
    int m_after;
};

std::string Contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

using WebStream = ExportTest;

TEST_F(WebStream, TheSlideshowBecomesAStreamAndACancelledOneLeavesTheEarlierFile)
{
    MakeShow(kShowSamples);
    fs::path const out = dir / "web";
    fs::create_directory(out);
    fs::path const clip = out / "clip.wmv";

    IOVVideoExport* writer = CreateWindowsMediaExporter();
    CancelAfter never(1 << 30);
    ASSERT_EQ(ExportWebStream(slideshow->Project(), writer, 0x20, clip.string(), &never), win::S_OK);
    writer->Release();
    std::string const video = ProbeStream(clip.string(), "v:0", "codec_name,width,height,nb_read_frames", true);
    EXPECT_EQ(ProbeValue(video, "codec_name"), "wmv2");
    EXPECT_EQ(ProbeValue(video, "width"), "320");
    EXPECT_EQ(ProbeValue(video, "nb_read_frames"), "30") << "two seconds at 15 frames a second";
    std::string const audio = ProbeStream(clip.string(), "a:0", "codec_name,sample_rate");
    EXPECT_EQ(ProbeValue(audio, "sample_rate"), "22050");
    EXPECT_GT(never.asked, 0) << "the loop asked the callback";
    EXPECT_EQ(ProjektExportWriter(slideshow->Project()), nullptr) << "the slot is cleared";

    std::string const earlier = Contents(clip);
    writer = CreateWindowsMediaExporter();
    CancelAfter soon(3);
    EXPECT_EQ(ExportWebStream(slideshow->Project(), writer, 0x20, clip.string(), &soon), win::E_FAIL);
    writer->Release();
    EXPECT_EQ(Contents(clip), earlier) << "the earlier file is untouched";
    for (const auto& entry : fs::directory_iterator(out))
        EXPECT_EQ(entry.path(), clip) << "left behind";

    // A rates word outside the table ends before anything is written.
    writer = CreateWindowsMediaExporter();
    EXPECT_EQ(ExportWebStream(slideshow->Project(), writer, 0x3, (out / "none.wmv").string(), nullptr), win::E_FAIL);
    writer->Release();
    EXPECT_FALSE(fs::exists(out / "none.wmv"));
}

} // namespace
} // namespace vistrel::testing
