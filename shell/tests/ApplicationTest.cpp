#include "shell/Application.h"
#include "platform/ui/Requesters.h"
#include "shell/StartWindow.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

TEST(Application, StartsOffscreenAndEndsWithZeroWhenItsWindowCloses)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    shell::Application application(*app, { "show.dsq" });
    EXPECT_EQ(QCoreApplication::applicationName(), "Vistrel");
    EXPECT_EQ(QCoreApplication::organizationName(), "Vistrel");
    EXPECT_EQ(application.Arguments(), QStringList({ "show.dsq" }));
    EXPECT_EQ(ui::InstalledRequesterBackend(), nullptr) << "offscreen, no Qt dialog may wait for an answer";

    QString title;
    bool visible = false;
    bool hasCentralArea = false;
    QTimer::singleShot(0, [&] {
        shell::StartWindow* window = application.Window();
        ASSERT_NE(window, nullptr);
        title = window->windowTitle();
        visible = window->isVisible();
        hasCentralArea = window->centralWidget() != nullptr;
        window->close();
    });
    EXPECT_EQ(application.Run(), 0);
    EXPECT_EQ(title, "Vistrel");
    EXPECT_TRUE(visible);
    EXPECT_TRUE(hasCentralArea);
    EXPECT_EQ(application.Window(), nullptr);
}

TEST(Application, RunApplicationReturnsTheLoopsExitCode)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    QTimer::singleShot(0, [] { QCoreApplication::exit(3); });
    EXPECT_EQ(shell::RunApplication(*app, {}), 3);
}
