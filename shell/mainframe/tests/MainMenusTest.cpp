// The main window's menus and accelerators, with the program running
// offscreen: the File button opens its skinned menu (a screenshot of it),
// File > New makes a slideshow, Ctrl+Z on the arranger undoes a dropped
// sound and Ctrl+Y on the main window redoes it, and the View menu and the
// windows follow the layout commands (screenshots of each layout).

#include "platform/testing/TestPaths.h"
#include "shell/mainframe/MainMenus.h"

#include "controls/tests/SkinTestSupport.h"
#include "editing/WindowCommands.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/ToolBarHost.h"
#include "shell/tests/PopupMenuSupport.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/ProjectObjects.h"
#include "video/monitor/VideoMonitor.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgramInProcess;

int CountSlideshows()
{
    int count = 0;
    for (vistrel::ListNode* n = vistrel::FirstNode(&vistrel::Engine()->slideshows); n; n = vistrel::NextNode(n))
        ++count;
    return count;
}

using vistrel::testing::CountObjects;

// The main window with its floating windows and an open popup painted over
// it where they are on the screen.
void SaveScreenshot(vistrel::CMainFrame& frame, const std::string& name, QWidget* popup = nullptr)
{
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    QImage image = frame.grab().toImage();
    QPainter painter(&image);
    if (vistrel::CGraphics* monitor = vistrel::VideoMonitor(); monitor && !monitor->IsDocked() && monitor->isVisible())
        painter.drawPixmap(frame.mapFromGlobal(monitor->mapToGlobal(QPoint(0, 0))), monitor->grab());
    if (popup)
        painter.drawPixmap(frame.mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
    painter.end();
    EXPECT_TRUE(image.save(QString(VISTREL_SCREENSHOT_DIR) + "/" + QString::fromStdString(name) + ".png")) << name;
}

QAction* ActionNamed(QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

void ChooseAction(QMenu& menu, QAction* action)
{
    menu.setActiveAction(action);
    QTest::keyClick(&menu, Qt::Key_Return);
}

TEST(MainMenus, FileButtonOpensItsMenuAndNewMakesASlideshow)
{
    ProgramHome home;
    const int code = RunProgramInProcess({}, [](vistrel::CMainFrame& frame) {
        ASSERT_NE(frame.ToolBar(), nullptr);
        QCoreApplication::processEvents();
        const int before = CountSlideshows();
        ASSERT_GE(before, 1);
        bool shown = false;
        vistrel::testing::WhenMenuOpens([&](QMenu& menu) {
            shown = true;
            QStringList texts;
            for (QAction* action : menu.actions())
                if (!action->isSeparator())
                    texts << action->text();
            EXPECT_TRUE(texts.contains("New slideshow")) << texts.join(", ").toStdString();
            EXPECT_TRUE(texts.contains("Load slideshow...")) << texts.join(", ").toStdString();
            // The command filter keeps e-mail and the exports the program
            // carries out.
            EXPECT_TRUE(texts.contains("E-mail slideshow...")) << texts.join(", ").toStdString();
            EXPECT_TRUE(texts.contains("Video as Windows Media...")) << texts.join(", ").toStdString();
            QAction* newShow = ActionNamed(menu, "New slideshow");
            ASSERT_NE(newShow, nullptr);
            EXPECT_TRUE(newShow->isEnabled());
            QAction* export_ = ActionNamed(menu, "Video as ORVEL video...");
            ASSERT_NE(export_, nullptr);
            EXPECT_TRUE(export_->isEnabled());
            // The web publishing area opens in the web browser.
            QAction* publishing = ActionNamed(menu, "Web publishing area...");
            ASSERT_NE(publishing, nullptr);
            EXPECT_TRUE(publishing->isEnabled());
            SaveScreenshot(frame, "mainwindow-file-menu", &menu);
            ChooseAction(menu, newShow);
        });
        const QRect button = frame.ToolBar()->ButtonScreenRect(0);
        QWidget* target = QApplication::widgetAt(button.center());
        if (!target || target->window() != &frame)
            target = frame.childAt(frame.mapFromGlobal(button.center()));
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFromGlobal(button.center()));
        EXPECT_TRUE(shown) << "the File menu did not open";
        EXPECT_EQ(CountSlideshows(), before + 1);
    });
    EXPECT_EQ(code, 0);
}

// Drops `path` onto the middle of the view as the file manager does.
bool DropFile(QWidget& view, const std::string& path)
{
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(QString::fromStdString(path)) });
    const QPoint centre = view.rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(centre), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &drop);
    return drop.isAccepted();
}

TEST(MainMenus, CtrlZOnTheArrangerUndoesADroppedSoundAndCtrlYRedoesIt)
{
    ProgramHome home;
    const std::string wave = (home.Path() / "Tone.wav").string();
    ASSERT_EQ(vistrel::testing::RunProgram(
                  { "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wave, "synth", "2", "sine", "440" }),
              0);
    const int code = RunProgramInProcess({}, [&](vistrel::CMainFrame& frame) {
        QCoreApplication::processEvents();
        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        auto* view = static_cast<QWidget*>(project->view);
        ASSERT_NE(view, nullptr);
        const int before = CountObjects(project);
        ASSERT_TRUE(DropFile(*view, wave));
        QCoreApplication::processEvents();
        ASSERT_EQ(CountObjects(project), before + 1);
        EXPECT_TRUE(vistrel::QueryMainCommandState(32968).enabled)
            << project->undoCount << " copies, at " << project->redoCount;

        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(CountObjects(project), before) << "Ctrl+Z on the arranger";
        EXPECT_FALSE(vistrel::QueryMainCommandState(32968).enabled);

        QTest::keyClick(&frame, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(CountObjects(project), before + 1) << "Ctrl+Y on the main window";
        // The slideshow is left without asking to save it.
        project->changeCounter = 0;
    });
    EXPECT_EQ(code, 0);
}

TEST(MainMenus, ViewMenuAndWindowsFollowTheLayoutCommands)
{
    ProgramHome home;
    const int code = RunProgramInProcess({}, [](vistrel::CMainFrame& frame) {
        QCoreApplication::processEvents();
        vistrel::CGraphics* monitor = vistrel::VideoMonitor();
        ASSERT_NE(monitor, nullptr);
        ASSERT_TRUE(monitor->IsDocked());
        const QRect button = frame.ToolBar()->ButtonScreenRect(0);
        struct Step {
            const char* name;
            uint32_t command;
            bool fullSize;
            bool monitorShown;
            bool docked;
        };
        const Step steps[] = {
            { "full-size", 33587, true, true, false },
            { "full-size-monitor-hidden", 59399, true, false, false },
            { "full-size-monitor-again", 59399, true, true, false },
            { "standard", 33587, false, true, true },
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            EXPECT_TRUE(vistrel::RouteMainCommand(frame, step.command, 0));
            QCoreApplication::processEvents();
            EXPECT_EQ(vistrel::WindowLayout().layout != vistrel::kStandardLayout, step.fullSize);
            EXPECT_EQ(monitor->isVisible(), step.monitorShown);
            EXPECT_EQ(monitor->IsDocked(), step.docked);
            bool shown = false;
            vistrel::testing::WhenMenuOpens([&](QMenu& menu) {
                shown = true;
                QAction* fullSize = ActionNamed(menu, "Full-size Arranger");
                QAction* video = ActionNamed(menu, "Video monitor");
                ASSERT_NE(fullSize, nullptr);
                ASSERT_NE(video, nullptr);
                EXPECT_EQ(fullSize->isChecked(), step.fullSize);
                EXPECT_EQ(video->isChecked(), step.monitorShown);
                SaveScreenshot(frame, std::string("mainwindow-view-menu-") + step.name, &menu);
                menu.close();
            });
            frame.ShowToolMenu(343, button, false);
            EXPECT_TRUE(shown);
        }
    });
    EXPECT_EQ(code, 0);
}

}  // namespace
