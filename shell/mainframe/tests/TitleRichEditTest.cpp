// The main window's hidden title rich-edit control, made with the window.

#include "controls/RichEditCtrlEx.h"
#include "controls/tests/SkinTestSupport.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/app/Rud4App.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/ScreenMetrics.h"
#include "shell/mainframe/SplashWnd.h"
#include "shell/mainframe/TitleRichEdit.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

namespace vistrel {
namespace {

    // Runs the whole application and inspects the main window from inside its event loop, since
    // Run() returns only after the loop has ended. A timer waits for the loop, checks the control
    // and closes the window.
    TEST(TitleRichEdit, MainWindowMakesAHiddenMultiLineControlWithId1)
    {
        testing::ProgramHome home;
        ScreenInfo screen;
        screen.width = 1280;
        screen.height = 800;
        screen.workArea = { 0, 0, 1280, 800 };
        screen.bitsPerPixel = 32;
        // Set before the application is built, so that the main window is laid out for this
        // screen.
        SetScreenInfoForTests(&screen);
        CSplashWnd::ResetForTests();
        ui::ScriptedRequesters requesters;
        shell::CRud4App application;
        bool looked = false;
        QTimer poll;
        // An interval of 0 fires whenever the event loop has nothing else to do.
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!application.LoopRunning())
                return;
            poll.stop();
            if (CMainFrame* frame = GetMainFrame()) {
                CRichEditCtrlEx* edit = TitleRichEdit(frame);
                // An ASSERT here would return from the lambda before frame->close(), and Run()
                // would keep waiting.
                EXPECT_NE(edit, nullptr);
                if (edit) {
                    looked = true;
                    EXPECT_EQ(edit->GetDlgCtrlID(), kTitleRichEditId);
                    EXPECT_EQ(edit->parentWidget(), frame);
                    EXPECT_TRUE(edit->isHidden());
                    EXPECT_EQ(edit->geometry(), QRect(0, 0, 298, 225));
                    EXPECT_EQ(edit->lineWrapMode(), QTextEdit::WidgetWidth);
                    EXPECT_NE(edit->frameShape(), QFrame::NoFrame);
                }
                frame->close();
            }
        });
        poll.start();
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        EXPECT_EQ(application.Run(*app, {}), 0);
        SetScreenInfoForTests(nullptr);
        // Guards against a pass in which the checks inside the timer were never reached.
        EXPECT_TRUE(looked);
    }

} // namespace
} // namespace vistrel
