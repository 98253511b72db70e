// Videos that hold no picture or no time, made by ffmpeg, dragged from the
// running file manager onto the storyboard: an AVI whose video stream holds
// no frames, an MPEG transport stream cut short before its first whole
// picture, and an MP4 whose headers state a length of 0 (its pictures still
// decode). The drop, and the same file's drop from another program, places
// nothing on any track and says which file it could not use.

#include "controls/tests/SkinTestSupport.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/FileManagerSupport.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/NothingToSave.h"
#include "shell/tests/StoryboardSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace vistrel;
using vistrel::testing::DropListSelection;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::TrackObjects;
using vistrel::testing::WithFileListAt;

namespace fs = std::filesystem;

struct EmptyVideoCase {
    const char* name;
    const char* file;
    std::vector<std::string> make; ///< ffmpeg's arguments before the output path
    uintmax_t keepBytes; ///< 0: the whole file, else the file is cut to this many bytes
    /// Boxes whose 32-bit field at the offset (from the box's type) is set to 0.
    std::vector<std::pair<std::string, size_t>> zeroed = {};
};

const EmptyVideoCase kEmptyVideoCases[] = {
    { "AviStreamWithoutFrames", "Nothing.avi",
        { "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2", "-vf", "trim=end_frame=0", "-c:v",
            "mpeg4" },
        0 },
    // The table of programs, the stream's header and the start of its first
    // picture: three packets of 188 bytes.
    { "TransportStreamCutShort", "Cut.ts",
        { "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2", "-c:v", "mpeg2video", "-f",
            "mpegts" },
        3 * 188 },
    // The durations of the movie header, the track header and the media
    // header (version 0 boxes).
    { "Mp4StatingNoLength", "Timeless.mp4",
        { "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2", "-c:v", "libx264", "-movflags",
            "faststart" },
        0, { { "mvhd", 20 }, { "tkhd", 24 }, { "mdhd", 20 } } },
};

// Sets the field at `offset` from each box type `box` of the file to 0.
void ZeroBoxFields(const std::string& path, const std::vector<std::pair<std::string, size_t>>& fields)
{
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    for (const auto& [box, offset] : fields)
        for (size_t at = bytes.find(box); at != std::string::npos; at = bytes.find(box, at + 4))
            if (at + offset + 4 <= bytes.size())
                bytes.replace(at + offset, 4, 4, '\0');
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

void PrintTo(const EmptyVideoCase& c, std::ostream* os) { *os << c.name; }

class EmptyVideoDrops : public ::testing::TestWithParam<EmptyVideoCase> { };

TEST_P(EmptyVideoDrops, PlaceNothingAndNameTheFile)
{
    const EmptyVideoCase& c = GetParam();
    ProgramHome home;
    fs::path const folder = home.Path() / "Videos";
    fs::create_directories(folder);
    std::string const path = (folder / c.file).string();
    std::vector<std::string> make { "ffmpeg", "-v", "error", "-y" };
    make.insert(make.end(), c.make.begin(), c.make.end());
    make.push_back(path);
    ASSERT_EQ(RunProgram(make), 0);
    if (c.keepBytes)
        fs::resize_file(path, c.keepBytes);
    ZeroBoxFields(path, c.zeroed);
    // ffmpeg finds the video stream, and no picture in it or no length.
    std::string facts;
    ASSERT_EQ(
        RunProgram({ "ffprobe", "-v", "quiet", "-select_streams", "v", "-count_frames", "-show_entries",
                       "stream=codec_type,nb_read_frames:format=duration", "-of", "default=nw=1", path },
            &facts),
        0);
    EXPECT_NE(facts.find("codec_type=video"), std::string::npos) << facts;
    if (c.zeroed.empty())
        EXPECT_TRUE(facts.find("nb_read_frames=N/A") != std::string::npos
            || facts.find("nb_read_frames=0\n") != std::string::npos)
            << "no picture: " << facts;
    else
        EXPECT_NE(facts.find("duration=0.000000"), std::string::npos) << "no length: " << facts;

    ui::ScriptedRequesters requesters;
    WithFileListAt(folder, [&](CMainFrame&, CAppListView& list) {
        vistrel::testing::NothingToSave forget;
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        shell::CRud4View* view = vistrel::testing::ArrangerOf(project);
        ASSERT_NE(view, nullptr);
        ASSERT_NO_FATAL_FAILURE(vistrel::testing::SelectListedFile(list, path));
        size_t const before = requesters.Shown().size();
        ViewRegion const board = TrackViewRegion(vistrel::testing::StoryboardRow(project), 0);
        DropListSelection(list, view, { board.left + 8, board.top + board.height / 2 });
        // The same file dragged from another program's window.
        ASSERT_TRUE(vistrel::testing::DropFiles(*view, { path }));

        for (int t = 0; t < project->trackCount; ++t)
            EXPECT_TRUE(TrackObjects(TrackAt(project, t)).empty()) << "track " << t;
        std::vector<std::string> texts;
        for (size_t i = before; i < requesters.Shown().size(); ++i)
            texts.push_back(requesters.Shown()[i].text);
        ASSERT_EQ(texts.size(), 2u) << "one message a drop";
        for (const std::string& text : texts)
            EXPECT_NE(text.find(c.file), std::string::npos) << text;
    });
}

INSTANTIATE_TEST_SUITE_P(EmptyVideoDrops, EmptyVideoDrops, ::testing::ValuesIn(kEmptyVideoCases),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
