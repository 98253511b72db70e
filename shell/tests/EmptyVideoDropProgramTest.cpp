// Videos that hold no picture, made by ffmpeg, dragged from the running file
// manager onto the storyboard: an AVI whose video stream holds no frames and
// an MPEG transport stream cut short before its first whole picture. The
// drop places nothing on any track and says which file it could not use.

#include "controls/tests/SkinTestSupport.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/tests/FileManagerSupport.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/NothingToSave.h"
#include "shell/tests/StoryboardSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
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
};

const EmptyVideoCase kEmptyVideoCases[] = {
    { "AviStreamWithoutFrames", "Nothing.avi",
        { "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2", "-vf", "trim=end_frame=0", "-c:v",
            "mpeg4" },
        0 },
    // The table of programs, the stream's header and the start of its first
    // picture: three packets of 188 bytes.
    { "TransportStreamCutShort", "Cut.ts",
        { "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2", "-c:v", "mpeg2video", "-f", "mpegts" },
        3 * 188 },
};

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
    // ffmpeg finds the video stream but no picture in it.
    std::string frames;
    ASSERT_EQ(RunProgram({ "ffprobe", "-v", "quiet", "-select_streams", "v", "-count_frames", "-show_entries",
                             "stream=codec_type,nb_read_frames", "-of", "csv=p=0", path },
                  &frames),
        0);
    EXPECT_EQ(frames.substr(0, 5), "video") << frames;
    EXPECT_EQ(frames.find_first_of("123456789"), std::string::npos) << "no picture: " << frames;

    ui::ScriptedRequesters requesters;
    WithFileListAt(folder, [&](CMainFrame&, CAppListView& list) {
        vistrel::testing::NothingToSave forget;
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        shell::CRud4View* view = vistrel::testing::ArrangerOf(project);
        ASSERT_NE(view, nullptr);
        QModelIndex const row = list.Model().IndexOfPath(path);
        ASSERT_TRUE(row.isValid()) << "the file manager lists it";
        vistrel::testing::ClickRow(list.ActiveView(), row);
        list.StopAllPreviews();
        size_t const before = requesters.Shown().size();
        ViewRegion const board = TrackViewRegion(vistrel::testing::StoryboardRow(project), 0);
        DropListSelection(list, view, { board.left + 8, board.top + board.height / 2 });

        for (int t = 0; t < project->trackCount; ++t)
            EXPECT_TRUE(TrackObjects(TrackAt(project, t)).empty()) << "track " << t;
        std::vector<std::string> texts;
        for (size_t i = before; i < requesters.Shown().size(); ++i)
            texts.push_back(requesters.Shown()[i].text);
        ASSERT_EQ(texts.size(), 1u) << "one message";
        EXPECT_NE(texts[0].find(c.file), std::string::npos) << texts[0];
    });
}

INSTANTIATE_TEST_SUITE_P(EmptyVideoDrops, EmptyVideoDrops, ::testing::ValuesIn(kEmptyVideoCases),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
