// The bookmark bar's links in the running program: three made through its
// context menu and the second deleted leave exactly two numbered links in
// the ini file after the exit (read with python's configparser); a mouse
// resting on a button for a second names its folder and digit in the
// status line; the key 0 presses the tenth button.

#include "controls/dialogs/DirDialog.h"
#include "controls/tests/SkinTestSupport.h"
#include "explorer/frame/DirectoryView.h"
#include "explorer/frame/InputFrameWnd.h"
#include "explorer/frame/ResourceDisplay.h"
#include "explorer/list/AppListView.h"
#include "platform/ProgramFolder.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/FileManagerSupport.h"
#include "shell/tests/PopupMenuSupport.h"
#include "shell/tests/ProgramInProcess.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <filesystem>
#include <fstream>

namespace {

using vistrel::testing::ChooseFromMenu;
using vistrel::testing::ProgramHome;

// A point inside button `index` of the bar; null when it has none.
QPoint ButtonPoint(vistrel::CDirectoryView* bar, int index)
{
    // Scans the middle column downwards, so the first hit is the button's top edge; four pixels
    // more lead inside it.
    for (int y = 0; y < bar->height(); ++y)
        if (bar->HitTestButton(QPoint(bar->width() / 2, y)) == index)
            return QPoint(bar->width() / 2, y + 4);
    return {};
}

// Runs the event loop until `done` or the deadline of a state went by.
bool WaitForLink(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > vistrel::testing::kStateDeadlineMs)
            return false;
        // The 10 milliseconds limit one round of event handling, so the condition and the clock
        // are looked at again soon even when events keep coming.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

TEST(FileManagerLinks, ThreeLinksTheSecondDeletedLeaveTwoNumberedKeysAndHoverNamesTheShortcut)
{
    ProgramHome home;
    std::filesystem::path const folders[] = { home.Path() / "Alps", home.Path() / "Beach", home.Path() / "City" };
    for (const auto& folder : folders)
        std::filesystem::create_directories(folder);
    ui::ScriptedRequesters requesters;
    // Set on the last line of the lambda, so it stays false if the program never calls the lambda
    // or an ASSERT leaves it early.
    bool looked = false;
    EXPECT_EQ(vistrel::testing::RunProgramInProcess({}, [&](vistrel::CMainFrame& frame) {
        vistrel::CDirectoryView* bar = vistrel::GetInputFrame(0)->PaneHost()->GetBookmarkPane();
        ASSERT_NE(bar, nullptr);
        // The three buttons of a fresh program come first, so the new links take indexes 3 (Alps),
        // 4 (Beach) and 5 (City).
        ASSERT_EQ(bar->Buttons().size(), 3u);
        for (const auto& folder : folders) {
            // The runner answers the dialog in place of a user. It holds the loop's folder by
            // reference, so it is set anew each round and cleared after the loop.
            vistrel::CDirDialog::SetRunner([&](vistrel::CDirDialog& picker) {
                picker.FolderEdit()->setText(QString::fromStdString(folder.string()));
                if (auto* name = picker.findChild<QLineEdit*>(QStringLiteral("1284")))
                    name->setText(QString::fromStdString("Link " + folder.filename().string()));
                // The folder and name must be filled in before this call, and the result is read
                // only after it.
                picker.OnSelectFolder();
                return int(picker.result());
            });
            // Four pixels above the bottom edge lies below the buttons, so the menu opens on the
            // bar's free area and not on a link.
            EXPECT_TRUE(ChooseFromMenu(bar, QPoint(bar->width() / 2, bar->height() - 4), "Create link"));
        }
        vistrel::CDirDialog::SetRunner({});
        ASSERT_EQ(bar->Buttons().size(), 6u);
        // Index 4 is Beach; once it is gone, City moves from 5 to 4.
        EXPECT_TRUE(ChooseFromMenu(bar, ButtonPoint(bar, 4), "Delete link"));
        ASSERT_EQ(bar->Buttons().size(), 5u);
        EXPECT_EQ(bar->Buttons()[4].text, "Link City");

        // The mouse rests on the first link: after a second the status line
        // names its folder and digit.
        frame.SetStatusText("");
        // Index 3 is the fourth button, hence the digit 4 expected in the status text.
        QPoint const at = ButtonPoint(bar, 3);
        QMouseEvent move(QEvent::MouseMove, at, bar->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &move);
        QCoreApplication::processEvents();
        EXPECT_EQ(frame.StatusText(), "") << "not before the second is over";
        // Waits for any text at all, so that a wrong text fails in the comparison below and not as
        // a timeout.
        ASSERT_TRUE(WaitForLink([&] { return !frame.StatusText().empty(); }));
        EXPECT_EQ(frame.StatusText(), folders[0].string() + " (Shortcut 4)");
        // Leaving the buttons empties it again.
        QPoint const below(bar->width() / 2, bar->height() - 4);
        QMouseEvent away(QEvent::MouseMove, below, bar->mapToGlobal(below), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &away);
        // Checked without running the event loop: the text must be cleared while the move itself
        // is handled.
        EXPECT_EQ(frame.StatusText(), "");
        looked = true;
    }), 0);
    EXPECT_TRUE(looked);
    vistrel::testing::ExpectNoMessages(requesters);

    std::filesystem::path const out = home.Path() / "keys.txt";
    // By default configparser would lower the case of keys, expand percent signs and refuse
    // duplicates; the settings turn this off. Both prefixes are eight characters long, which is
    // why k[:8] can be compared with either.
    const char* script = "import configparser,sys\n"
                         "c=configparser.RawConfigParser(strict=False,interpolation=None)\n"
                         "c.optionxform=str\n"
                         "c.read(sys.argv[1])\n"
                         "s=c['Input Section 0']\n"
                         "open(sys.argv[2],'w').write('\\n'.join(k+'='+s[k] for k in sorted(s) if k[:8] in ('PathName','BtnText_')))\n";
    // Runs after the program has ended, because the links are checked as they stand in the ini
    // file after the exit.
    ASSERT_EQ(vistrel::testing::RunProgram({ "python3", "-c", script, vistrel::ProgramIniPath().string(), out.string() }),
        0);
    std::ifstream in(out);
    // The extra parentheses keep the line from being read as a function declaration.
    std::string const keys((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // City must have moved from number 2 to 1. The whole text is compared, so a leftover key of a
    // third link would fail too.
    EXPECT_EQ(keys,
        "BtnText_0=Link Alps\nBtnText_1=Link City\nPathName_0=" + folders[0].string() + "\nPathName_1="
            + folders[2].string());
}

TEST(FileManagerLinks, TheKeyZeroPressesTheTenthButton)
{
    ProgramHome home;
    std::vector<std::filesystem::path> folders;
    // Six folders bring the bar from three buttons to nine; the seventh makes the tenth.
    for (int i = 0; i < 7; ++i) {
        folders.push_back(home.Path() / ("Folder " + std::to_string(i)));
        std::filesystem::create_directories(folders.back());
    }
    ui::ScriptedRequesters requesters;
    bool looked = false;
    EXPECT_EQ(vistrel::testing::RunProgramInProcess({}, [&](vistrel::CMainFrame&) {
        vistrel::CResourceDisplay* panes = vistrel::GetInputFrame(0)->PaneHost();
        vistrel::CDirectoryView* bar = panes->GetBookmarkPane();
        vistrel::CAppListView* list = panes->GetListPane();
        ASSERT_TRUE(bar && list);
        // The digits go to the list's view and not to the bar, so the test also covers their way
        // from one pane to the other.
        auto key = [&](int code, const char* text) {
            QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, QString::fromLatin1(text));
            QCoreApplication::sendEvent(list->ActiveView(), &press);
        };
        // Six links by Ctrl+Q: nine buttons, and 0 presses nothing.
        for (int i = 0; i < 6; ++i) {
            // Each round lists another folder first, so that every link gets a folder of its own.
            list->ListFolder(vistrel::xAppPath(folders[size_t(i)].string(), 0));
            QKeyEvent ctrlQ(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier);
            QCoreApplication::sendEvent(list->ActiveView(), &ctrlQ);
        }
        ASSERT_EQ(bar->Buttons().size(), 9u);
        // Gives a known current button, so that an unchanged 0 shows the next key did nothing.
        key(Qt::Key_1, "1");
        ASSERT_EQ(bar->CurrentButton(), 0);
        key(Qt::Key_0, "0");
        EXPECT_EQ(bar->CurrentButton(), 0) << "no tenth button";
        list->ListFolder(vistrel::xAppPath(folders[6].string(), 0));
        QKeyEvent ctrlQ(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier);
        QCoreApplication::sendEvent(list->ActiveView(), &ctrlQ);
        ASSERT_EQ(bar->Buttons().size(), 10u);
        // The list already shows the seventh folder, so 1 first leads away from it; otherwise the
        // folder check below would pass without the key 0.
        key(Qt::Key_1, "1");
        key(Qt::Key_0, "0");
        // Index 9 is the tenth button.
        EXPECT_EQ(bar->CurrentButton(), 9);
        EXPECT_EQ(list->CurrentFolder().Path(), folders[6].string());
        looked = true;
    }), 0);
    EXPECT_TRUE(looked);
}

} // namespace
