// A slideshow saved, removed, loaded and saved again, through File > Save
// slideshow, Remove slideshow and Load slideshow as a user does: every
// later save writes the bytes of the first (the save time held still),
// whatever the photos' shapes and their pans.

#include "controls/tests/SkinTestSupport.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/testing/FrozenClock.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/DiscSupport.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/StoryboardSupport.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace vistrel;
using vistrel::testing::ChooseFromSlideMenu;
using vistrel::testing::ChooseFromToolMenu;
using vistrel::testing::DropFiles;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::RunProgramInProcess;
using vistrel::testing::Slides;

namespace fs = std::filesystem;

std::string FileBytesOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Where two byte strings first differ, for a failure message.
std::string FirstDifference(const std::string& a, const std::string& b)
{
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at byte "
        + std::to_string(at);
}

TEST(SaveLoadCycleProgram, LoadAndSaveAgainWritesTheBytesOfTheFirstSave)
{
    ProgramHome home;
    const fs::path media = home.Path() / "Pictures";
    fs::create_directories(media);
    // Landscape, portrait and wide photos: the pan of each is kept in the
    // photo's own pixels.
    const std::vector<std::pair<std::string, std::string>> shapes
        = { { "Wide.jpg", "1000x450" }, { "Tall.jpg", "400x700" }, { "Plain.jpg", "640x480" } };
    std::vector<std::string> photos;
    for (const auto& [name, size] : shapes) {
        photos.push_back((media / name).string());
        ASSERT_EQ(RunProgram({ "convert", "-size", size, "gradient:#2F7FE0-#F4D35E", photos.back() }), 0);
    }
    const fs::path dsq = home.Path() / "Cycle.dsq";

    ui::ScriptedRequesters requesters;
    std::vector<std::string> saves;
    const int code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        vistrel::testing::FrozenClock clock;
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, photos));
        ASSERT_EQ(Slides(project).size(), 3u);
        const QStringList moves[] = { { "Movement", "50 % left -> right" }, { "Movement", "Zoom in" },
            { "Movement", "50 % left -> right" } };
        for (size_t i = 0; i < 3; ++i)
            ChooseFromSlideMenu(view, project, Slides(project)[i], kSpotEffectsButton, moves[i]);
        requesters.QueueFileDialogAnswer({ true, { dsq.string() }, 0 });
        ChooseFromToolMenu(frame, 0, { "Save slideshow..." });
        saves.push_back(FileBytesOf(dsq));
        for (int cycle = 0; cycle < 3; ++cycle) {
            ChooseFromToolMenu(frame, 0, { "Remove slideshow..." });
            QCoreApplication::processEvents();
            ASSERT_EQ(GetActiveProjekt(), nullptr);
            requesters.QueueFileDialogAnswer({ true, { dsq.string() }, 0 });
            ChooseFromToolMenu(frame, 0, { "Load slideshow..." });
            ProjektInfo* loaded = GetActiveProjekt();
            ASSERT_NE(loaded, nullptr);
            ASSERT_EQ(Slides(loaded).size(), 3u);
            ChooseFromToolMenu(frame, 0, { "Save slideshow..." });
            saves.push_back(FileBytesOf(dsq));
        }
        if (ProjektInfo* last = GetActiveProjekt())
            last->changeCounter = 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(requesters.PendingAnswers(), 0u);
    ASSERT_EQ(saves.size(), 4u);
    ASSERT_FALSE(saves[0].empty());
    for (size_t i = 1; i < saves.size(); ++i)
        EXPECT_TRUE(saves[i] == saves[0]) << "save " << i + 1 << ": " << FirstDifference(saves[0], saves[i]);
    for (const ui::ShownRequest& shown : requesters.Shown())
        if (shown.kind != ui::RequestKind::FileDialog)
            ADD_FAILURE() << "shown: " << shown.text;
}

} // namespace
