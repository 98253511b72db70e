// The program's progress callback over the main window's status line: the
// status text, the progress display with the publishing title, messages,
// and never a cancel.

#include "publishing/GlobalUserInterface.h"

#include "engine/testing/ProgressShell.h"
#include "engine/testing/SampleStoreFixture.h"
#include "platform/ui/KeyTracker.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vistrel::testing {
namespace {

// Drives the program-wide progress callback and checks what reaches the main window through a
// shell that records it. Progress calls land in the base class's list and status texts in the one
// added here. The callback is never handed the shell; the test only has to create it first.
// Message boxes go to the scripted requesters instead.
class StatusShell : public ProgressShell {
public:
    void SetStatusText(const std::string& text) override { status.push_back(text); }
    std::vector<std::string> status;
};

using GlobalProgress = SampleStoreTest;

TEST_F(GlobalProgress, TextsAndProgressGoToTheStatusLineAndNothingIsEverCancelled)
{
    StatusShell shell;
    ui::ScriptedRequesters requesters;
    CGlobalUserInterface& progress = GlobalUserInterface();

    std::string const longText(300, 'x');
    EXPECT_EQ(progress.BeginProgress(longText.c_str(), 0, 1000), win::S_OK);
    EXPECT_EQ(shell.calls, std::vector<std::string> { "start 2440" }) << "\"Publishing Wizard Progress...\"";
    ASSERT_EQ(shell.status.size(), 1u);
    // Of the 300 characters 127 arrive; the rest is cut off.
    EXPECT_EQ(shell.status[0], std::string(127, 'x'));
    EXPECT_EQ(progress.SetProgress(500), win::S_OK);
    EXPECT_EQ(shell.calls.back(), "mark 500");
    EXPECT_EQ(progress.EndProgress(), win::S_OK);
    EXPECT_EQ(shell.calls.back(), "repaint");
    EXPECT_EQ(progress.BeginProgress(nullptr, 0, 10), win::S_OK);
    EXPECT_EQ(shell.status.size(), 1u) << "no text: the status line stays";
    progress.EndProgress();

    EXPECT_EQ(progress.SetStatusText(nullptr, 0), win::E_POINTER);
    EXPECT_EQ(progress.SetStatusText("connecting to server", 0), win::S_OK);
    EXPECT_EQ(shell.status.back(), "connecting to server");

    // Escape is held down to show that even this doesn't cancel. The keys are released afterwards
    // because their state isn't part of this test's own objects.
    ui::SetKeyDownForTests(ui::VK_ESCAPE, true);
    EXPECT_EQ(progress.IsCancelled(), 0);
    ui::ReleaseAllKeys();

    EXPECT_EQ(progress.ShowMessage("The FTP server refused the file.", 1), win::S_OK);
    ASSERT_EQ(requesters.Shown().size(), 1u);
    EXPECT_EQ(requesters.Shown()[0].text, "The FTP server refused the file.");

    void* face = nullptr;
    EXPECT_EQ(progress.QueryInterface(IID_IOVUserInterfaceCallback, &face), win::S_OK);
    EXPECT_EQ(face, static_cast<IOVUserInterfaceCallback*>(&progress));
    // The count reads 2 after AddRef and 1 after the matching Release, so the shared object is
    // left as it was.
    EXPECT_EQ(progress.AddRef(), 2u);
    EXPECT_EQ(progress.Release(), 1u);
}

} // namespace
} // namespace vistrel::testing
