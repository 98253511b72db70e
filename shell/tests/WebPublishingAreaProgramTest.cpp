// "Web publishing area..." in the running program's File menu opens the
// service's index page (the setting in the program's ini file) in the web
// browser, through the desktop's xdg-open (a stand-in that notes the page).

#include "controls/tests/SkinTestSupport.h"
#include "platform/ProgramFolder.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"
#include "platform/win/Profile.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/ToolBarHost.h"
#include "shell/tests/PopupMenuSupport.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/Settle.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace vistrel;
namespace fs = std::filesystem;

// An "xdg-open" first in PATH that writes its arguments into a file.
class NotingBrowser {
public:
    NotingBrowser()
    {
        fs::path const script = m_bin / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << Noted().string() << "'\n";
        fs::permissions(script, fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        m_oldPath = path ? path : "";
        ::setenv("PATH", (m_bin.Path().string() + ":" + m_oldPath).c_str(), 1);
    }
    ~NotingBrowser() { ::setenv("PATH", m_oldPath.c_str(), 1); }
    fs::path Noted() const { return m_bin / "opened.txt"; }
    // What the browser was asked to open, once it was (by the deadline of a state).
    std::string Opened() const
    {
        vistrel::testing::SettleUntil([&] { return fs::exists(Noted()); }, vistrel::testing::kStateDeadlineMs);
        std::ifstream in(Noted());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    vistrel::testing::TempDir m_bin;
    std::string m_oldPath;
};

TEST(WebPublishingAreaProgram, TheFileMenuOpensTheServicesIndexPage)
{
    vistrel::testing::ProgramHome home;
    win::WritePrivateProfileString("WebPublishing", "IndexPage", "https://publish.example/area/",
        ProgramIniPath().string().c_str());
    ui::ScriptedRequesters requesters;
    NotingBrowser browser;
    bool chosen = false;
    EXPECT_EQ(vistrel::testing::RunProgramInProcess({}, [&](CMainFrame& frame) {
        vistrel::testing::WhenMenuOpens([&](QMenu& menu) {
            for (QAction* action : menu.actions())
                if (action->text() == QStringLiteral("Web publishing area...")) {
                    chosen = true;
                    menu.setActiveAction(action);
                    QTest::keyClick(&menu, Qt::Key_Return);
                    return;
                }
            menu.close();
        });
        const QRect button = frame.ToolBar()->ButtonScreenRect(0);
        QWidget* target = QApplication::widgetAt(button.center());
        if (!target || target->window() != &frame)
            target = frame.childAt(frame.mapFromGlobal(button.center()));
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFromGlobal(button.center()));
        QCoreApplication::processEvents();
        EXPECT_TRUE(chosen) << "the File menu has no \"Web publishing area...\"";
        EXPECT_EQ(browser.Opened(), "https://publish.example/area/\n");
    }), 0);
    EXPECT_TRUE(requesters.Shown().empty()) << "no \"not available\" message";
}

} // namespace
