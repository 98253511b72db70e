// "Save as user transition..." of the storyboard's transition popup: a
// CrossFade and a Thru Black chosen between two photos are written as
// ".trp" files whose record Python's struct module reads: the kind, the
// length in milliseconds at offset 8 and the two part lengths (one second
// each for a cross-fade, half a second for a fade through black).

#include "controls/tests/SkinTestSupport.h"
#include "editing/StoryboardLayout.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Tracks.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/StoryboardSupport.h"

#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace vistrel;
using vistrel::testing::DropFiles;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::RunProgramInProcess;
using vistrel::testing::Slides;
using vistrel::testing::ChooseFromSlideMenu;

// Kind, length and the two part lengths of a transition file's "trni".
std::string Record(const std::string& path)
{
    std::string out;
    // The offsets 8, 288 and 296 count from p, eight bytes past the start of the tag, where the
    // kind itself is read. The '<' fixes little-endian order without padding, so the result does
    // not depend on the host.
    EXPECT_EQ(RunProgram({ "/usr/bin/python3", "-c",
                  "import struct,sys\n"
                  "d=open(sys.argv[1],'rb').read(); p=d.find(b'trni')+8\n"
                  "k=struct.unpack_from('<i',d,p)[0]\n"
                  "l,a,b=[struct.unpack_from('<d',d,p+o)[0] for o in (8,288,296)]\n"
                  "print('%d %.1f %.1f %.1f'%(k,l,a,b))",
                  path },
                  &out),
        0);
    // Python's print ends the line with a newline, which would break both the exact comparison and
    // the cut from the end of the string in the test.
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

TEST(SaveTransitionProgram, TheTransitionBetweenTwoPhotosIsSavedAsAFile)
{
    ProgramHome home;
    const std::filesystem::path media = home.Path() / "Pictures";
    std::filesystem::create_directories(media);
    const std::string first = (media / "A.jpg").string();
    const std::string second = (media / "B.jpg").string();
    ASSERT_EQ(RunProgram({ "convert", "-size", "320x240", "xc:red", first }), 0);
    ASSERT_EQ(RunProgram({ "convert", "-size", "320x240", "xc:blue", second }), 0);
    const std::filesystem::path saved = home.Path() / "Saved";
    std::filesystem::create_directories(saved);

    ui::ScriptedRequesters requesters;
    // The answers are queued before the program runs and used up in this order. The first name has
    // no extension and the second a wrong one; both files are looked for as ".trp" later.
    requesters.QueueFileDialogAnswer({ true, { (saved / "Soft").string() }, 0 });
    requesters.QueueFileDialogAnswer({ true, { (saved / "Dark.txt").string() }, 0 });
    int32_t rate = 0;
    // A failed ASSERT in the lambda returns from the lambda only, so the checks below it still
    // run, with the rate left at 0.
    const int code = RunProgramInProcess({}, [&](CMainFrame&) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        vistrel::testing::Unchanged unchanged { project };
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, { first, second }));
        ASSERT_EQ(Slides(project).size(), 2u);
        rate = project->rate;
        // Each choice is saved before the next replaces it on the same slide, so the order of the
        // four commands decides which kind lands in which file. The slide is looked up again for
        // each command instead of keeping a pointer across them.
        ChooseFromSlideMenu(view, project, Slides(project)[0], kSpotTransition, { "CrossFade" });
        ChooseFromSlideMenu(view, project, Slides(project)[0], kSpotTransition, { "Save as user transition..." });
        ChooseFromSlideMenu(view, project, Slides(project)[0], kSpotTransition, { "Thru Black" });
        ChooseFromSlideMenu(view, project, Slides(project)[0], kSpotTransition, { "Save as user transition..." });
    });
    EXPECT_EQ(code, 0);
    // A save command that opened no file dialog would leave its answer in the queue.
    EXPECT_EQ(requesters.PendingAnswers(), 0u);
    ASSERT_TRUE(std::filesystem::exists(saved / "Soft.trp"));
    ASSERT_TRUE(std::filesystem::exists(saved / "Dark.trp")) << "the extension is set to .trp";
    EXPECT_EQ(Record((saved / "Soft.trp").string()), "3 1000.0 1000.0 1000.0") << "at " << rate << " Hz";
    // Only the kind and the two part lengths are compared here. "500.0 500.0" has 11 characters,
    // so the cut at size minus 11 leaves out the total length that stands before them.
    EXPECT_EQ(Record((saved / "Dark.trp").string()).substr(0, 2), "4 ");
    EXPECT_EQ(Record((saved / "Dark.trp").string()).substr(Record((saved / "Dark.trp").string()).size() - 11),
        "500.0 500.0");
    for (const ui::ShownRequest& shown : requesters.Shown())
        if (shown.kind != ui::RequestKind::FileDialog)
            ADD_FAILURE() << "shown: " << shown.text;
}

} // namespace
