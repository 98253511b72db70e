// Files a user opens or drops that the program cannot read, in the whole
// program: each gives one message, and the message names the file and says
// what is wrong with it. A text file named like a slideshow and loaded with
// File > Load slideshow..., a JPEG cut short and a JPEG of 12-bit samples
// dropped on the storyboard.

#include "controls/tests/SkinTestSupport.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Projects.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/MainToolBar.h"
#include "shell/tests/DiscSupport.h"
#include "shell/tests/FileBytes.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/NothingToSave.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace vistrel;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgramInProcess;

namespace fs = std::filesystem;

using vistrel::testing::FileBytes;

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

using vistrel::testing::ChooseFileMenuItem;

// The texts shown from `first` on.
std::vector<std::string> ShownSince(const ui::ScriptedRequesters& requesters, size_t first)
{
    std::vector<std::string> texts;
    for (size_t i = first; i < requesters.Shown().size(); ++i)
        texts.push_back(requesters.Shown()[i].text);
    return texts;
}

TEST(BadFiles, EachGivesOneMessageThatNamesTheFileAndWhatIsWrong)
{
    ProgramHome home;
    const fs::path folder = home.Path() / "Holiday";
    fs::create_directories(folder);
    // A text file that only its name calls a slideshow.
    const fs::path notes = folder / "notes.dsq";
    std::ofstream(notes) << "Slides for the holiday: beach, forest, harbour\n";
    // A photo whose end was lost in a copy.
    const fs::path photo = folder / "photo.jpg";
    ASSERT_EQ(vistrel::testing::RunProgram({ "convert", "-size", "320x240", "gradient:#2F7FE0-#F4D35E",
                  photo.string() }),
        0);
    const std::vector<uint8_t> whole = FileBytes(photo);
    ASSERT_GT(whole.size(), 1000u);
    const fs::path cut = folder / "cut.jpg";
    WriteBytes(cut, std::vector<uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2)));
    // A photo whose frame header declares 12-bit samples, as a scanner or a
    // camera's raw converter writes them (djpeg refuses it as well).
    std::vector<uint8_t> deep = whole;
    for (size_t i = 2; i + 4 < deep.size(); ++i)
        if (deep[i] == 0xFF && deep[i + 1] == 0xC0) {
            deep[i + 4] = 12;
            break;
        }
    const fs::path twelve = folder / "scan12.jpg";
    WriteBytes(twelve, deep);
    ASSERT_NE(vistrel::testing::RunProgram({ "djpeg", "-outfile", "/dev/null", twelve.string() }), 0);

    ui::ScriptedRequesters requesters;
    const int code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        vistrel::testing::NothingToSave const unchanged;

        requesters.QueueFileDialogAnswer({ true, { notes.string() }, 0 });
        size_t first = requesters.Shown().size();
        ChooseFileMenuItem(frame, "Load slideshow...");
        QCoreApplication::processEvents();
        std::vector<std::string> shown = ShownSince(requesters, first);
        // The file dialog, then one message.
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[1], "Bad file format!\n\n" + notes.string() + "\n\nis not an ORVEL Vistrel slideshow.");
        EXPECT_EQ(GetActiveProjekt(), project) << "the open slideshow stays";

        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        first = requesters.Shown().size();
        vistrel::testing::DropFiles(*view, { cut.string() });
        shown = ShownSince(requesters, first);
        ASSERT_EQ(shown.size(), 1u) << shown.back();
        EXPECT_EQ(shown[0], "Error Reading Input File\n\n" + cut.string() + "\n\nThe JPEG picture is damaged or cut short.");

        first = requesters.Shown().size();
        vistrel::testing::DropFiles(*view, { twelve.string() });
        shown = ShownSince(requesters, first);
        ASSERT_EQ(shown.size(), 1u) << shown.back();
        EXPECT_EQ(shown[0], "Error Reading Input File\n\n" + twelve.string()
                + "\n\nThe picture is a JPEG with 12-bit samples; ORVEL Vistrel reads JPEG pictures of 8 bits a sample.");
    });
    EXPECT_EQ(code, 0);
}

} // namespace
